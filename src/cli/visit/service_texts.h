#pragma once
// The texts of a service visit (pic32boot-cli service), in the program's language.

namespace cli::texts {

// "Шаг 2 из 3: загрузка прошивки": the heading of each step of the visit.
inline constexpr char kVisitStepPrefix[] = "Шаг ";
inline constexpr char kVisitStepOf[] = " из 3: ";
inline constexpr char kVisitBackupName[] = "сохранение настроек МК в файл";
inline constexpr char kVisitUploadName[] = "загрузка прошивки";
inline constexpr char kVisitRestoreName[] = "запись настроек в МК с проверкой";

// The backup a visit works with; its path follows.
inline constexpr char kVisitBackupFile[] = "Резервная копия настроек: ";
inline constexpr char kVisitDone[] =
    "Обслуживание закончено: в МК новая прошивка и его прежние настройки (проверено).";
// The same when the read-back had no byte to compare (our own text): nothing was verified.
inline constexpr char kVisitDoneUnchecked[] =
    "Обслуживание закончено: в МК новая прошивка и его прежние настройки (проверять было нечего).";

// "Обслуживание остановлено на шаге 2 из 3 (загрузка прошивки)."
inline constexpr char kVisitStoppedAt[] = "Обслуживание остановлено на шаге ";
inline constexpr char kVisitStoppedOf[] = " из 3 (";
inline constexpr char kVisitStoppedEnd[] = ").";

// What a stopped visit left in the device.
inline constexpr char kVisitStateUntouched[] = "Состояние МК: прошивка и настройки не изменены.";
// The firmware partly written: boot::texts::kStateFirmwareIncomplete.
inline constexpr char kVisitStateFactorySettings[] =
    "Состояние МК: новая прошивка с заводскими настройками — запишите настройки из резервной "
    "копии.";
// Step 3 stopped after it had written settings, or they did not read back as written (our own).
inline constexpr char kVisitStateSettingsIncomplete[] =
    "Состояние МК: новая прошивка, настройки из резервной копии записаны не полностью или с "
    "ошибкой — запишите их снова.";
// Followed by the command on a line of its own.
inline constexpr char kVisitFinishWith[] = "Чтобы закончить обслуживание, выполните:";
inline constexpr char kVisitRepeatWith[] = "Чтобы повторить обслуживание, выполните:";
inline constexpr char kVisitOtherFirmware[] =
    "Эта прошивка не подходит к МК: возьмите файл прошивки для его типа и версии.";

// The firmware does not fit the device: what each says it is.
inline constexpr char kVisitDeviceIs[] = "МК: DeviceType ";
inline constexpr char kVisitFirmwareIs[] = "; файл прошивки: DeviceType ";
inline constexpr char kVisitVersionWord[] = ", DeviceVersion ";
// --backup of another version than the firmware: file, its version, the firmware's version.
inline constexpr char kVisitBackupVersion[] = "Резервная копия ";
inline constexpr char kVisitBackupVersionMiddle[] = " снята с МК версии ";
inline constexpr char kVisitBackupVersionEnd[] = ", а прошивка — для версии ";

// The new firmware keeps its settings in another layout than the backup's (our own texts): the
// layout version of the device, then of the backup, follow.
inline constexpr char kVisitLayoutChanged[] = "Новая прошивка хранит настройки в таблице версии ";
inline constexpr char kVisitLayoutBackup[] = ", а резервная копия ";
inline constexpr char kVisitLayoutBackupIs[] = " снята с таблицы версии ";
inline constexpr char kVisitLayoutEnd[] = ": записать её в МК нельзя.";
inline constexpr char kVisitLayoutState[] =
    "Состояние МК: новая прошивка с заводскими настройками. Введите настройки заново или "
    "передайте резервную копию производителю устройства для переноса в новую таблицу.";
// The backup on the disk no longer holds what step 1 read (our own texts).
inline constexpr char kVisitBackupChanged[] = "Файл резервной копии ";
inline constexpr char kVisitBackupChangedEnd[] =
    " изменён или удалён после шага 1; в МК записываются настройки, считанные на шаге 1.";
inline constexpr char kVisitBackupCopy[] = "Настройки шага 1 сохранены заново: ";
inline constexpr char kVisitBackupCopyFailed[] =
    "Настройки шага 1 не удалось сохранить заново в файл (";
// Another device answered on the port: its USB serial number, then the visit's device's.
inline constexpr char kVisitOtherDevice[] = "На порту другой МК: серийный номер USB ";
inline constexpr char kVisitOtherDeviceMiddle[] = ", а у МК этого обслуживания — ";
inline constexpr char kVisitOtherDeviceEnd[] = ". В этот МК ничего не записано.";

// The folder of the backup could not be flushed to the disk; the folder and reason follow.

}  // namespace cli::texts
