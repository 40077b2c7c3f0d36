#pragma once
// A yes/no question asked on the user's terminal: the controlling terminal (/dev/tty), or
// standard input when that is a terminal. Answers: y, yes, д, да (Yes); n, no, н, нет (No).

#include <optional>
#include <string>

namespace cli {

// True when there is a terminal to ask on.
bool TerminalAvailable();

// Writes `question` and a prompt to the terminal and reads answers until one is understood.
// Nothing when there is no terminal, at the end of its input, or when `wakeFd` becomes readable
// (an interrupt) while it waits.
std::optional<bool> AskOnTerminal(const std::string& question, int wakeFd);

// Yes or No for an answer typed by the user (surrounding blanks and letter case ignored), nothing
// for anything else.
std::optional<bool> ParseAnswer(const std::string& line);

}  // namespace cli
