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
// The open port refused the baud rate chosen in the dialog.
inline constexpr char kCannotSetBaud[] = "RS232. Не могу установить нужную скорость обмена.";
// Caption of the port-number menu entry.
inline constexpr char kMenuPortNumber[] = "Номер СОМ-порта";

}  // namespace dl
