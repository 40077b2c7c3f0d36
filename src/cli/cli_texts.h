#pragma once
// The command line's own texts about the device, its files and its steps (UTF-8), in the
// program's language. Usage errors and help are in English, as the option parser's own are.

namespace cli::texts {

// After the waiting text on a terminal: how to end the wait.
inline constexpr char kCtrlCHint[] = " (Ctrl-C — отмена)";
// Printed after a confirmation that --yes answered.
inline constexpr char kAnsweredYesByOption[] = "Ответ: да (--yes).";
inline constexpr char kYesNoPrompt[] = "Ответьте y (да) или n (нет): ";

// The port used, before the step starts: "Порт COM3 (/dev/ttyACM0)", or "Порт /dev/pts/3" for a
// path outside the port map.
inline constexpr char kPortPrefix[] = "Порт ";
// After kPortPrefix and the path: the port's device is not there (yet): a device being
// power-cycled appears later.
inline constexpr char kPortAbsentSuffix[] = " пока не найден — ожидаю подключения МК.";
// After kPortPrefix and the path: the port exists but another program holds it.
inline constexpr char kPortBusySuffix[] = " занят другой программой — ожидаю, пока он освободится.";
// The port's device exists but this user may not open it; the path and the reason follow.
inline constexpr char kPortNoAccess[] = "Нет доступа к порту ";
inline constexpr char kPortNoAccessHint[] =
    "Пользователь должен входить в группу dialout (sudo usermod -aG dialout $USER, затем войти "
    "заново).";
// The ini file with the port bindings exists but cannot be read; its path follows.
inline constexpr char kIniUnreadable[] = "Не могу прочитать привязки портов из файла ";

// What an interrupt (Ctrl-C) left unfinished.
inline constexpr char kInterruptedBeforeWriting[] =
    "Прервано до начала записи: в МК ничего не записано.";
inline constexpr char kInterruptedUpload[] =
    "Прервано во время загрузки: прошивка в МК неполная. Загрузите прошивку снова.";
inline constexpr char kInterruptedBackup[] = "Прервано: настройки не считаны, файл не создан.";
inline constexpr char kInterruptedTooLate[] =
    "Ctrl-C пришёл, когда шаг уже нельзя было прервать: шаг выполнен до конца.";
// The user said No to the restore's question.
inline constexpr char kRestoreDeclined[] = "Запись настроек отменена: в МК ничего не записано.";
// A backup folder that cannot be made or written into; its path follows.
inline constexpr char kCannotUseFolder[] = "Не могу записывать в папку ";

}  // namespace cli::texts
