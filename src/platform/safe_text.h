#pragma once
// Texts that come from outside the program (a USB device's manufacturer, description and serial
// number, a process's command name) made safe to show, on a terminal or in a window: a control
// character or a byte that is not UTF-8 would otherwise reach a terminal raw, where an escape
// sequence can move the cursor, rewrite lines already printed or change the terminal's settings,
// and a bidirectional override would reorder the rest of a window's line.

#include <string>

namespace platform {

// `text` with every control character (C0, DEL, C1), Unicode format character (bidirectional
// overrides, zero-width marks), line or paragraph separator written as an escape: "\x1B" for a
// byte below 0x80, "\u202E" for a longer character. A byte that is not part of valid UTF-8 is
// written as "\xFF", and a backslash as "\\", so that an escape in the result always stands for
// what was there. Everything else, Cyrillic included, is kept as it is.
std::string SafeText(const std::string& text);

}  // namespace platform
