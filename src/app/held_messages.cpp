#include "held_messages.h"

#include <QString>
#include <QtGlobal>
#include <string>
#include <vector>

namespace app {
namespace {

struct Held {
  QtMsgType type;
  std::string category;
  QString text;
};

QtMessageHandler previous = nullptr;
std::vector<Held> held;

// Hands what is held to Qt's output, through the handler installed before.
void Release() {
  const QtMessageHandler holding = qInstallMessageHandler(previous);
  for (const Held& message : held) {
    const QMessageLogContext context(nullptr, 0, nullptr, message.category.c_str());
    qt_message_output(message.type, context, message.text);
  }
  held.clear();
  qInstallMessageHandler(holding);
}

void Hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    // The program ends here: what led to it is shown first.
    Release();
    qInstallMessageHandler(previous);
    qt_message_output(type, context, text);
    return;
  }
  held.push_back({type, context.category ? context.category : "", text});
}

}  // namespace

HeldMessages::HeldMessages() {
  previous = qInstallMessageHandler(Hold);
}

HeldMessages::~HeldMessages() {
  if (drop_) held.clear();
  Release();
  qInstallMessageHandler(previous);
}

}  // namespace app
