#pragma once
// The texts of the production station (pic32boot-cli station), in the program's language.

namespace cli::texts {

// The word that starts each device's line: the device is good, or it is to be set aside.
inline constexpr char kStationPass[] = "ГОДЕН";
inline constexpr char kStationFail[] = "БРАК";
// In a device's line when its port has no USB serial number (a pseudo-terminal, an RS485 adapter).
inline constexpr char kStationNoSerial[] = "—";

// At the start: the firmware and its SHA-256, then how it was checked.
inline constexpr char kStationFirmware[] = "Станция: прошивка ";
inline constexpr char kStationDigestWord[] = ", SHA-256 ";
inline constexpr char kStationDigestFromOption[] = " (совпадает с --expect-sha256)";
// The .sha256 file's path follows, then ")".
inline constexpr char kStationDigestFromFile[] = " (совпадает с файлом ";
inline constexpr char kStationDigestUnchecked[] =
    " (не проверена: нет ни --expect-sha256, ни файла .sha256 рядом с прошивкой)";
inline constexpr char kStationJobUpload[] = "Задание: загрузка прошивки.";
inline constexpr char kStationJobService[] =
    "Задание: обслуживание — сохранение настроек, загрузка прошивки, запись настроек с проверкой.";
// The ports follow.
inline constexpr char kStationPorts[] = "Порты: ";
inline constexpr char kStationAutoPorts[] =
    "Порты: любой порт USB 04D8:000A, как только он появится.";
inline constexpr char kStationHowToEnd[] =
    "Ctrl-C или SIGTERM заканчивает работу станции после МК, которые сейчас в работе.";

// A port's own lines.
inline constexpr char kStationWaiting[] = "Ожидаю подключения МК.";
// Said once, right after the verdict, for a device still there: the next one is taken only after
// it (the upload itself asks to wait 10 seconds before unplugging).
inline constexpr char kStationStillConnected[] =
    "МК ещё подключён: следующий МК на этом порту будет взят, когда этот отключат.";
inline constexpr char kStationDeviceGone[] = "МК отключён.";

// Running totals and the last line: "МК 4: годных 3, брак 1, выход 75.0 %, медиана 12.3 с".
inline constexpr char kStationTotalsFinal[] = "Итого: ";
inline constexpr char kStationDevices[] = "МК ";
inline constexpr char kStationPassed[] = "годных ";
inline constexpr char kStationFailed[] = "брак ";
inline constexpr char kStationYield[] = "выход ";
inline constexpr char kStationMedian[] = "медиана ";
inline constexpr char kStationNone[] = "—";

// The firmware's SHA-256 is not the one expected: the file, its SHA-256, the one expected and
// where that came from follow in turn.
inline constexpr char kStationDigestMismatch[] = "SHA-256 файла прошивки ";
inline constexpr char kStationDigestMismatchIs[] = " — ";
inline constexpr char kStationDigestMismatchExpected[] = ", а ожидается ";
inline constexpr char kStationDigestMismatchEnd[] =
    ". Станция остановлена: в МК ничего не отправлено.";
inline constexpr char kStationDigestFromOptionName[] = "--expect-sha256";
// The .sha256 file holds no line for the firmware: the file, then the firmware's name.
inline constexpr char kStationDigestNoLine[] = "В файле ";
inline constexpr char kStationDigestNoLineFor[] = " нет строки с SHA-256 для файла ";
// --expect-sha256 and the .sha256 file disagree: the file, the option's value, the file's value.
inline constexpr char kStationDigestsDisagree[] = "--expect-sha256 и файл ";
inline constexpr char kStationDigestsDisagreeMiddle[] = " называют разные SHA-256: ";
inline constexpr char kStationDigestsDisagreeAnd[] = " и ";
// The firmware is no .rom that fits any device: boot::RomLengthProblem says why.

// --power-cycle: the command follows.
inline constexpr char kStationPowerCycle[] = "Переключаю питание МК: ";
// The command failed: how (kStationPowerCycleCode and the code, or kStationPowerCycleSignal and
// the signal, or kStationPowerCycleNotRun and the reason) and its last line of output follow.
inline constexpr char kStationPowerCycleFailed[] = "Команда переключения питания не выполнена (";
inline constexpr char kStationPowerCycleCode[] = "код ";
inline constexpr char kStationPowerCycleSignal[] = "сигнал ";
inline constexpr char kStationPowerCycleNotRun[] = "не запущена: ";

}  // namespace cli::texts
