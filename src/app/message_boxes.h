#pragma once
// The three message boxes of the program: error, information and confirmation. Each is modal and
// runs the event loop inside until the user has closed it.

class QString;
class QWidget;

namespace app {

enum class BoxKind { Error, Information, Confirm };

// What a confirmation box gives when it ended without Yes or No (the Windows "Cancel" code). With
// Qt's boxes this does not happen: closing from the title bar presses the Esc button, No.
constexpr int kAnswerOther = 2;

// Error: error icon, title "Error", one button "OK". Information: the same with the information
// icon and the title "Information". Confirm: question icon, title "Confirm", buttons "&Yes"
// (the default) and "&No" (also Esc). Returns platform::kAnswerYes or kAnswerNo for a
// confirmation (closing the box counts as No), and 1 for the other boxes.
int ShowMessageBox(QWidget* parent, BoxKind kind, const QString& text);

}  // namespace app
