#pragma once
// The texts the bootloader steps show to the user, byte for byte (UTF-8).

namespace boot::texts {

// The waiting text while the user reconnects the device's power; shown only once the device has
// left an Identify unanswered, and followed by kDeviceAnswered when it answers (our own text).
inline constexpr char kReconnectPower[] = "Переподключите питание МК";
inline constexpr char kDeviceAnswered[] = "МК на связи.";
// Said before the first write of an upload or a restore (our own text).
inline constexpr char kKeepPowerOn[] = "Не отключайте питание МК до конца записи.";

// Results of ProgramBlock that are failures, in the order they are tested.
inline constexpr char kLowPower1[] = "Низкое питание устройства(1).";
inline constexpr char kEraseFailed[] = "Ошибка стирания памяти программ.";
inline constexpr char kAddressing1[] = "Ошибка адресации (1).";
inline constexpr char kAddressing2[] = "Ошибка адресации (2).";
inline constexpr char kWriteFailed[] = "Сбой при записи.";
inline constexpr char kLowPower2[] = "Низкое питание устройства(2).";

// Device check.
// The port named stands for no device path: its binding in the ini file was not taken (our own
// text). "Порт COM3" goes before it.
inline constexpr char kPortPrefix[] = "Порт ";
inline constexpr char kPortNotBound[] =
    " не используется: его привязка в разделе [Ports] ini-файла не принята.";

// Upload.
inline constexpr char kCheckingVersion[] = "Определение версии МК...";
inline constexpr char kTypeMismatch[] = "Тип МК не совпадает с версией ПО.";
inline constexpr char kUploading[] = "Загрузка прошивки...";
inline constexpr char kUploadDone[] =
    "Загрузка окончена. Производится сброс настроек. Через 10 секуд отключите МК от компьютера.";

// Backup.
inline constexpr char kReadingSettings[] = "Чтение настроек...";
inline constexpr char kSettingsSaved[] = "Настройки сохранены в файл ";
// A backup that cannot be written (our own text): the name, kIntoFolder with the folder, and the
// reason follow.
inline constexpr char kCannotWriteFile[] = "Не могу записать файл ";
inline constexpr char kIntoFolder[] = " в папку ";
// A backup folder that others could tamper with (our own text): the reason follows.
inline constexpr char kCannotSaveSettings[] = "Не могу сохранить настройки: ";

// Restore.
inline constexpr char kRestoreConfirm[] =
    "Отключите МК от USB. Подождите 5 секунд, вновь подключите и через 10 секунд нажмите кнопку "
    "\"Yes\".";
inline constexpr char kDeviceVersionMismatch[] =
    "Версия настроек не совпадает с версией устройства!";
inline constexpr char kFatVersionMismatch[] = "Версия настроек не совпадает с версией прошивки!";
inline constexpr char kReadingFat[] = "Чтение FAT...";
inline constexpr char kWritingSettings[] = "Запись настроек...";
inline constexpr char kSettingsWritten[] = "Настройки записаны в МК";
// The file lists entries, the device's table none (our own text).
inline constexpr char kDeviceTableEmpty[] =
    "Настройки не записаны: в таблице настроек МК нет ни одной записи.";
// A settings file that holds less than the restore would send, or a table the device could not
// take (our own text).
inline constexpr char kSettingsFileDamaged[] =
    "Файл настроек повреждён или не подходит к устройству.";
// A read-back that had no byte to compare (our own text).
inline constexpr char kNothingToVerify[] = "Проверять нечего: ни один байт настроек не записан.";

// After a failed step: the file with the last frames on the wire, or why it could not be written.
inline constexpr char kTraceWritten[] = "Последние кадры обмена записаны в файл ";
inline constexpr char kTraceNotWritten[] = "Не могу записать файл кадров обмена ";

// A .rom file shorter than its trailer fits no device (our own text).
inline constexpr char kFirmwareTooShort[] =
    "Файл прошивки повреждён: он короче 7 байт окончания (DeviceType, DeviceVersion, "
    "BaseAddress).";
// A .rom file of another length than whole 4096-byte blocks and the trailer: kFirmwareLength, its
// length, then kFirmwareNoBlock, or kFirmwareNotWholeBlocks, the nearest right length below,
// kFirmwareOr, the one above and ".".
inline constexpr char kFirmwareLength[] = "Файл прошивки повреждён или обрезан: его длина ";
inline constexpr char kFirmwareNoBlock[] =
    ", в нём нет ни одного целого блока по 4096 байт перед 7 байтами окончания; длина файла "
    "прошивки — не меньше 4103.";
inline constexpr char kFirmwareNotWholeBlocks[] =
    ", а должна быть целым числом блоков по 4096 байт и 7 байт окончания: например, ";
inline constexpr char kFirmwareOr[] = " или ";

// What the device holds after a step stopped while it wrote the firmware (the window's state line,
// the visit's and the station's).
inline constexpr char kStateFirmwareIncomplete[] =
    "Состояние МК: прошивка неполная — загрузите прошивку снова.";

}  // namespace boot::texts
