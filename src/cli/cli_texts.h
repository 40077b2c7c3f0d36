#pragma once
// The command line's own texts about the device, its files and its steps (UTF-8), in the
// program's language. Usage errors and help are in English, as the option parser's own are.

namespace cli::texts {

// After the waiting text on a terminal: how to end the wait.
inline constexpr char kCtrlCHint[] = " (Ctrl-C — отмена)";
// What is damaged in a settings file; the reason (a report's words) follows.
inline constexpr char kDamageReason[] = "Повреждение: ";
// Printed after a confirmation that --yes answered.
inline constexpr char kAnsweredYesByOption[] = "Ответ: да (--yes).";
inline constexpr char kYesNoPrompt[] = "Ответьте y (да) или n (нет): ";

// --port auto with no port of the device's USB id: the ports found (kAutoPortsFound and the list,
// or kAutoNoPorts) and what to do follow.
inline constexpr char kAutoNoDevice[] =
    "МК не найден: нет последовательного порта с USB-идентификатором 04D8:000A. ";
inline constexpr char kAutoPortsFound[] = "Найдены порты: ";
inline constexpr char kAutoNoPorts[] = "Последовательных портов не найдено.";
inline constexpr char kAutoWhatToDo[] =
    "Подключите МК к компьютеру и повторите команду или дайте --wait СЕКУНДЫ, чтобы дождаться его "
    "подключения.";

// The port used, before the step starts: boot::texts::kPortPrefix, then "COM3 (/dev/ttyACM0)", or
// "/dev/pts/3" for a path outside the port map.
// After kPortPrefix and the path: the port's device is not there (yet): a device being
// power-cycled appears later.
inline constexpr char kPortAbsentSuffix[] = " пока не найден — ожидаю подключения МК.";
// After kPortPrefix and the path: the port exists but another program holds it.
inline constexpr char kPortBusySuffix[] = " занят другой программой — ожидаю, пока он освободится.";
// After kPortPrefix and the path: the programs that hold the port (HoldersText) follow, then
// kPortBusyWaiting.
inline constexpr char kPortBusyBy[] = " занят другой программой: ";
inline constexpr char kPortBusyWaiting[] = " — ожидаю, пока он освободится.";
// The port's device exists but this user may not open it; the path and the reason follow.
inline constexpr char kPortNoAccess[] = "Нет доступа к порту ";
inline constexpr char kPortNoAccessHint[] =
    "Пользователь должен входить в группу dialout (sudo usermod -aG dialout $USER, затем войти "
    "заново), или доступ к МК даёт правило udev /etc/udev/rules.d/70-pic32boot.rules (см. "
    "README).";
// --port auto --wait: no port with the device's USB id at the start; the step waits for one.
inline constexpr char kDeviceNotPluggedIn[] =
    "МК (USB id 04D8:000A) пока не подключён — ожидаю подключения.";
// --port auto: the device came back under another path during the wait; the path follows.
inline constexpr char kDeviceMovedTo[] = "МК появился на порту ";
// --wait: the device did not answer in time; the seconds follow, then kWaitExpiredEnd.
inline constexpr char kWaitExpired[] = "Устройство не ответило за ";
inline constexpr char kWaitExpiredEnd[] =
    " с (--wait). Проверьте соединение и питание и повторите.";
// The ini file with the port bindings exists but cannot be read; its path follows.
inline constexpr char kIniUnreadable[] = "Не могу прочитать привязки портов из файла ";

// What an interrupt (Ctrl-C) left unfinished.
inline constexpr char kInterruptedBeforeWriting[] =
    "Прервано до начала записи: в МК ничего не записано.";
inline constexpr char kInterruptedUpload[] =
    "Прервано во время загрузки: прошивка в МК неполная. Загрузите прошивку снова.";
inline constexpr char kInterruptedBackup[] = "Прервано: настройки не считаны, файл не создан.";
// The restore stopped between two entries: the numbers written follow, then kInterruptedRestoreEnd.
inline constexpr char kInterruptedRestore[] = "Прервано во время записи настроек: записаны записи ";
inline constexpr char kInterruptedRestoreEnd[] =
    ", остальные остались прежними. Запишите настройки снова.";
// The loaders: the program in the device is incomplete.
inline constexpr char kInterruptedLoader[] =
    "Прервано во время загрузки: программа в устройстве неполная. Загрузите её снова.";
inline constexpr char kInterruptedBeforeLoading[] =
    "Прервано до начала загрузки: в устройстве ничего не записано.";
// The information step: nothing is written in any case.
inline constexpr char kInterruptedInfo[] = "Прервано: в МК ничего не записано.";
inline constexpr char kInterruptedTooLate[] =
    "Ctrl-C пришёл, когда шаг уже нельзя было прервать: шаг выполнен до конца.";
// The user said No to the restore's question.
inline constexpr char kRestoreDeclined[] = "Запись настроек отменена: в МК ничего не записано.";
// Whose a backup is, by the service record (restore FILE, service --backup FILE). After the
// sentence that names the file and both serial numbers (platform::OtherDeviceText):
inline constexpr char kBackupOfOtherDeviceRefused[] =
    " В МК ничего не записано. Чтобы всё же записать её, добавьте --other-device.";
inline constexpr char kBackupOfOtherDeviceWritten[] = " Записывается, как задано --other-device.";
// The backup could not be placed: it is written, and this is said.
inline constexpr char kBackupNotInRecord[] =
    "Резервной копии нет в журнале обслуживания: чей это файл, не проверено.";
inline constexpr char kBackupRecordUnreadable[] =
    "Журнал обслуживания не прочитан: чей это файл, не проверено.";
inline constexpr char kBackupSerialNotRecorded[] =
    "В журнале обслуживания у резервной копии нет серийного номера МК: чей это файл, не проверено.";
inline constexpr char kDeviceSerialUnknown[] =
    "У порта МК нет серийного номера USB: чья это резервная копия, не проверено.";
// A backup folder that cannot be made or written into; its path follows.
inline constexpr char kCannotUseFolder[] = "Не могу записывать в папку ";
// After a file or folder under ~/.local/share/pic32boot: there is no home folder to put it in.
inline constexpr char kNoHomeFolder[] =
    ": не задана домашняя папка (переменная HOME не задана или не абсолютный путь). Задайте HOME "
    "или XDG_DATA_HOME, а для резервной копии можно указать папку в --dir.";

}  // namespace cli::texts
