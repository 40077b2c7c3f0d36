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

}  // namespace app::texts
