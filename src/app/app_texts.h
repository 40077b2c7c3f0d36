#pragma once
// The window's own texts, byte for byte as the tool's users know them (UTF-8). "СОМ" in the port
// captions is written in Cyrillic letters, as the original windows have it.

namespace app::texts {

// Main window.
inline constexpr char kDesignedTitle[] = "BootLoader for PIC32  ";
inline constexpr char kTitle[] = "BootLoader for PIC32  (Версия 31.07.19)";
inline constexpr char kFontFamily[] = "MS Sans Serif";
inline constexpr char kAutoSearch[] = "Искать МК автоматически";
inline constexpr char kChoosePortDesigned[] = "Выбрать СОМ-порт вручную";
inline constexpr char kChoosePort[] = "Выбрать СОМ-порт";
inline constexpr char kStep1[] = "Шаг 1";
inline constexpr char kStep1Text[] =
    "Для последующего восстановления настроек, сделанных пользователем в текущей версии, или для "
    "переноса текущих настроек в более новые версии считайте текущие настройки МК.";
inline constexpr char kGetParams[] = "Считать настройки из МК";
inline constexpr char kStep2[] = "Шаг 2";
inline constexpr char kStep2Text[] = "Загрузите новую прошивку в МК.";
inline constexpr char kLoadProg[] = "Загрузить прошивку";
inline constexpr char kStep3[] = "Шаг 3";
inline constexpr char kStep3Text[] = "Запишите ранее сохраненные настройки в МК";
inline constexpr char kSetParams[] = "Записать настройки в МК";
inline constexpr char kMemo[] = "Memo";
// Open-file filters in the "description|pattern" form of the original dialogs.
inline constexpr char kFirmwareFilter[] = "Файлы прошивок (*.rom)|*.rom";
inline constexpr char kSettingsFilter[] = "Файлы настроек (*.brev)|*.brev";

// Ini file: section and key names.
inline constexpr char kCommonSection[] = "Common";
inline constexpr char kAutoKey[] = "Auto";
inline constexpr char kMainWindowSection[] = "MainWindow";

// Progress window and message boxes.
inline constexpr char kProgressTitle[] = "Progress...";
inline constexpr char kProgressLabel[] = "Прогресс";
inline constexpr char kErrorTitle[] = "Error";
inline constexpr char kInformationTitle[] = "Information";
inline constexpr char kConfirmTitle[] = "Confirm";
inline constexpr char kYes[] = "&Yes";
inline constexpr char kNo[] = "&No";

// Dialog buttons.
inline constexpr char kOk[] = "OK";
inline constexpr char kCancel[] = "Cancel";
inline constexpr char kHelp[] = "Help";

// Port dialogs.
inline constexpr char kPortNumberTitle[] = "Выбор номера порта";
inline constexpr char kPortNumberLabel[] = "Выберите последовательный порт";
inline constexpr char kBaudRateTitle[] = "Выбор скорости обмена СОМ-порта";
inline constexpr char kBaudRateLabel[] = "Скорость обмена, бод";
inline constexpr char kLineMode0[] = "RS232";
inline constexpr char kLineMode1[] = "RS422 (RS485 без эха запроса)";
inline constexpr char kLineMode2[] = "RS485 с эхом запроса";

// Our own texts, not part of the original tool.
inline constexpr char kLineTypeTitle[] = "Тип линии";
inline constexpr char kLineTypeLabel[] = "Тип линии связи";
inline constexpr char kHelpTitle[] = "Справка";
inline constexpr char kBaudRateHelp[] =
    "Укажите скорость обмена, на которой работает устройство: введите число или меняйте его "
    "стрелками с шагом 10 бод. Допустимы значения от 110 до 921600 бод. Если открытый порт "
    "не примет выбранную скорость, останется прежняя и будет показано сообщение об ошибке.";

// What the wait for the device sees of its port, on a line under the waiting text: the port,
// then one of these, then the seconds waited: "COM1 (/dev/ttyACM0): порт открыт, МК не отвечает.
// Ожидание 12 с."
inline constexpr char kWaitPortSilent[] = "порт открыт, МК не отвечает";
inline constexpr char kWaitPortAbsent[] = "порт не найден: МК не подключён";
// Who the wait is for when it looks for the device's own USB port and none is plugged in yet.
inline constexpr char kWaitDeviceUsbPort[] = "МК (USB id 04D8:000A)";
inline constexpr char kWaitPortHeld[] = "порт занят другой программой";
// The programs that hold the port follow: "minicom (pid 1234)".
inline constexpr char kWaitPortHeldBy[] = "порт занят другой программой: ";
inline constexpr char kWaitPortNoAccess[] = "нет доступа к порту (нужна группа dialout)";
inline constexpr char kWaitSeconds[] = ". Ожидание ";
inline constexpr char kWaitSecondsEnd[] = " с.";

// Step 3's question for a backup read from another device, after the sentence that names the
// file and both serial numbers (platform::OtherDeviceText).
inline constexpr char kWriteOtherDevicesBackup[] = " Записать её всё же?";

// After a failed upload or restore, a line under the message: what the device holds now and what
// to do next.
inline constexpr char kStateNothingWritten[] =
    "Состояние МК: не изменено, в МК ничего не записано.";
inline constexpr char kNextRetry[] = " Проверьте связь с МК и повторите.";
inline constexpr char kNextOtherFile[] = " Выберите подходящий файл.";
// The firmware partly written: boot::texts::kStateFirmwareIncomplete.
inline constexpr char kStateFirmwareUnfinished[] =
    "Состояние МК: прошивка записана, но загрузка не завершена — загрузите прошивку снова.";
inline constexpr char kStateSettingsIncomplete[] =
    "Состояние МК: настройки записаны не полностью — запишите настройки снова.";
inline constexpr char kStateSettingsDiffer[] =
    "Состояние МК: настройки в МК не совпадают с файлом — запишите настройки снова.";
inline constexpr char kStateSettingsUnchecked[] =
    "Состояние МК: настройки записаны, но не проверены — проверьте связь с МК и запишите "
    "настройки снова.";

}  // namespace app::texts
