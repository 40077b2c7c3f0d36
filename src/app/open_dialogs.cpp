#include "open_dialogs.h"

#include <QFileDialog>

namespace app {

QString QtNameFilter(const QString& filter) {
  const qsizetype bar = filter.indexOf(QLatin1Char('|'));
  if (bar < 0) return filter;
  const QString description = filter.left(bar).trimmed();
  const QString patterns = filter.mid(bar + 1).replace(QLatin1Char(';'), QLatin1Char(' '));
  // The description normally names its patterns already, as Qt expects them.
  if (description.endsWith(QLatin1Char(')'))) return description;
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
