#pragma once
// Texts that come from outside the program (file and folder names, a USB device's manufacturer,
// description and serial number, a process's command name) made safe to print on a terminal or to
// put into JSON: a control character or a byte that is not UTF-8 would otherwise reach the terminal
// raw, where an escape sequence can move the cursor, rewrite lines already printed, set the
// clipboard (OSC 52) or change the terminal's settings, and a newline splits what a script reads
// as one line.

#include <QString>
#include <string>

namespace platform {

// `text` with every control character (C0, DEL, C1), Unicode format character (bidirectional
// overrides, zero-width marks), line or paragraph separator written as an escape: "\x1B" for a
// byte below 0x80, "\u202E" for a longer character. A byte that is not part of valid UTF-8 is
// written as "\xFF", and a backslash as "\\", so that an escape in the result always stands for
// what was there. Everything else, Cyrillic included, is kept as it is.
std::string TerminalSafe(const std::string& text);

// The same escapes for everything but the backslash, which is kept: for a whole message that may
// hold a name escaped already by TerminalSafe, so that its escapes are not escaped twice.
std::string EscapeControls(const std::string& text);

// Whether `text` is valid UTF-8 (no overlong form, surrogate or code point beyond U+10FFFF).
bool IsUtf8(const std::string& text);

// A name as a JSON string: the text itself when it is valid UTF-8 (JSON escapes its control
// characters); else its TerminalSafe form, so that no byte of it is lost or replaced by U+FFFD.
QString JsonText(const std::string& text);

}  // namespace platform
