#include "open_dialogs.h"

#include <QFileDialog>

namespace app {

QString QtNameFilter(const QString& filter) {
  const qsizetype bar = filter.indexOf(QLatin1Char('|'));
  if (bar < 0) return filter;
  QString description = filter.left(bar).trimmed();
  const QString patterns = filter.mid(bar + 1).replace(QLatin1Char(';'), QLatin1Char(' '));
  // The description usually names its patterns already, "Files (*.rom)"; Qt takes the patterns
  // from the parentheses, so they are replaced with the ones after the bar.
  if (description.endsWith(QLatin1Char(')'))) {
    const qsizetype open = description.lastIndexOf(QLatin1Char('('));
    if (open >= 0) description = description.left(open).trimmed();
  }
  return description + QStringLiteral(" (") + patterns + QLatin1Char(')');
}

QFileDialog* MakeOpenDialog(QWidget* parent, const char* filter) {
  auto* dialog = new QFileDialog(parent);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setOption(QFileDialog::ReadOnly, true);
  dialog->setNameFilter(QtNameFilter(QString::fromUtf8(filter)));
  dialog->setSizeGripEnabled(true);
  return dialog;
}

}  // namespace app
