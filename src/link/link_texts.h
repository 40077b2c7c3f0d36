#pragma once
// The texts the device link shows to the user or puts into its errors, byte for byte.

namespace dl {

// ProbePorts at construction and OpenPort, when no port can be opened.
inline constexpr char kNoFreePort[] = "Нет свободного COM-порта!";
// No first reply byte before the deadline, or a length byte too small.
inline constexpr char kNoLink[] =
    "RS232. Нет связи. Проверьте правильность соединения PC и устройства.";
// A later reply byte missed the between-bytes time-out.
inline constexpr char kByteGap[] = "RS232. Ошибка задержки приема внутри блока.";
// Followed by "(0)" for a bad checksum, "(4)"/"(2)" for an all-zero header.
inline constexpr char kExchangeError[] = "RS232. Ошибка обмена.";
// The reply's command byte was 255.
inline constexpr char kBusy[] =
    "Устройство занято. Возможно, оно находится в режиме местного управления.";
// QueryDevice asks this on a bus line before it sends.
inline constexpr char kConfirmSingleDevice[] =
    "ТОЛЬКО ОДНО устройство, подключенное к СОМ-порту, должно быть включено. Это действительно "
    "так?";
// The open port refused the baud rate chosen in the dialog, or the loader's rate.
inline constexpr char kCannotSetBaud[] = "RS232. Не могу установить нужную скорость обмена.";

// The firmware loaders at addresses 240 and 241.
// No file of that name; %s stands for the name.
inline constexpr char kCannotFindFile[] = "Не могу найти файл %s.";
// Progress text while waiting for the loader: on an RS485 line with echo (line mode 2) ...
inline constexpr char kSwitchOnOnlyTheDevice[] = "Включите ТОЛЬКО нужное устройство...";
// ... and on the other lines.
inline constexpr char kSwitchOnTheDevice[] = "Включите устройство...";
// Progress text once the loader has answered.
inline constexpr char kIdentifyingMcu[] = "Определение типа микроконтроллера...";
// The type code (or variant) is not the expected one, or the loader has no geometry for it.
inline constexpr char kWrongMcu[] = "В устройстве неверный микроконтроллер.";
// The image is larger than the microcontroller takes.
inline constexpr char kProgramTooLong[] = "Что-то длинновата программка-то.";
// Progress text during the erase (240).
inline constexpr char kErasingDevice[] = "Очистка устройства...";
// Progress text while the blocks are sent.
inline constexpr char kLoadingProgram[] = "Загрузка программы...";
// Information box at the end of a completed upload.
inline constexpr char kLoadDone[] = "Загрузка окончена.";
// Caption of the port-number menu entry.
inline constexpr char kMenuPortNumber[] = "Номер СОМ-порта";
// After a failed step, the file with the last frames on the wire (frame_trace.h) follows; or, when
// it could not be written, its name, the folder and the reason.
inline constexpr char kTraceWritten[] = "Последние кадры обмена записаны в файл ";
inline constexpr char kTraceNotWritten[] = "Не могу записать файл кадров обмена ";

}  // namespace dl
