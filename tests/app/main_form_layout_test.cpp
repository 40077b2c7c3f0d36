// The main window as designed: its controls with their texts and fonts, each inside the window or
// its group box and none over another, the keyboard order, and its file dialogs.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>

#include "form_rig.h"
#include "logo_widget.h"
#include "open_dialogs.h"

namespace apptest {
namespace {

// One designed control: its object name, its parent group box (empty for the window itself), the
// text it shows, and whether its font is bold.
struct ControlCase {
  const char* name;
  const char* parent;  // "" for the window itself
  std::string text;
  bool bold;
};

// Gives a button's or check box's text, a label's text, a group box's title, or the memo's plain
// text; any other widget (the logo) gives an empty string.
std::string TextOf(const QWidget* w) {
  if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text().toStdString();
  if (auto* l = qobject_cast<const QLabel*>(w)) return l->text().toStdString();
  if (auto* g = qobject_cast<const QGroupBox*>(w)) return g->title().toStdString();
  if (auto* m = qobject_cast<const QPlainTextEdit*>(w)) return m->toPlainText().toStdString();
  return {};
}

// The window is built but never shown, so FormShow does not run during these checks.
class MainFormControl : public ::testing::TestWithParam<ControlCase> {
 protected:
  FormRig rig;
  // Declared after `rig`, so the context it takes already exists.
  app::TMainForm form{rig.context};
};

TEST_P(MainFormControl, ShowsItsTextInItsFontWhereItBelongs) {
  const ControlCase& c = GetParam();
  auto* control = form.findChild<QWidget*>(c.name);
  ASSERT_NE(control, nullptr);
  // A control placed directly on the window gets an empty parent name, to match the "" in
  // kControls.
  const QString parentName =
      control->parentWidget() == &form ? QString() : control->parentWidget()->objectName();
  EXPECT_EQ(parentName.toStdString(), c.parent);
  EXPECT_EQ(TextOf(control), c.text);
  EXPECT_EQ(control->font().bold(), c.bold);
}

// The full set of designed controls; EveryControlIsOneOfTheDesignedOnes compares the window
// against it, so a new control needs an entry here.
const ControlCase kControls[] = {
    {"cbAuto", "", "Искать МК автоматически", true},
    {"bRS232", "", "Выбрать СОМ-порт вручную", true},
    {"GroupBox1", "", "Шаг 1", true},
    {"Label2", "GroupBox1",
     "Для последующего восстановления настроек, сделанных пользователем в текущей версии, "
     "или для переноса текущих настроек в более новые версии считайте текущие настройки МК.",
     false},
    {"bGetParams", "GroupBox1", "Считать настройки из МК", true},
    {"GroupBox2", "", "Шаг 2", true},
    {"Label3", "GroupBox2", "Загрузите новую прошивку в МК.", false},
    {"bLoadProg", "GroupBox2", "Загрузить прошивку", true},
    {"GroupBox4", "", "Шаг 3", true},
    {"Label1", "GroupBox4", "Запишите ранее сохраненные настройки в МК", false},
    {"bSetParams", "GroupBox4", "Записать настройки в МК", true},
    {"Image1", "", "", false},
    {"Memo", "", "Memo", false},
};

INSTANTIATE_TEST_SUITE_P(Controls, MainFormControl, ::testing::ValuesIn(kControls),
                         [](const ::testing::TestParamInfo<ControlCase>& info) {
                           return info.param.name;
                         });

// The controls placed on `parent` (the window or a group box): its child widgets that are no
// windows of their own (the file dialogs are).
std::vector<QWidget*> ControlsOn(const QWidget* parent) {
  std::vector<QWidget*> controls;
  // Only direct children are taken; controls inside a group box are collected when the group box
  // is the parent.
  for (QWidget* w : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    // isWindow leaves out the file dialogs, which are child windows rather than placed controls.
    if (!w->isWindow()) controls.push_back(w);
  }
  return controls;
}

// What a control shows, in its parent's coordinates: a label its text (a label's box may reach
// into the empty margin of the button under it), any other control its whole box.
QRect Shown(const QWidget* w) {
  // The word-wrapped text is laid out in the label's box with the label's alignment, then clipped
  // to that box.
  if (auto* label = qobject_cast<const QLabel*>(w)) {
    return QFontMetrics(label->font())
        .boundingRect(label->geometry(), static_cast<int>(label->alignment()) | Qt::TextWordWrap,
                      label->text())
        .intersected(label->geometry());
  }
  return w->geometry();
}

// Only the window and its three group boxes are searched for controls.
std::vector<const QWidget*> Containers(const app::TMainForm& form) {
  return {&form, form.GroupBox1, form.GroupBox2, form.GroupBox4};
}

TEST(MainFormLayout, EveryControlIsOneOfTheDesignedOnes) {
  FormRig rig;
  app::TMainForm form(rig.context);
  std::vector<std::string> found;
  for (const QWidget* parent : Containers(form)) {
    for (const QWidget* w : ControlsOn(parent)) found.push_back(w->objectName().toStdString());
  }
  std::vector<std::string> designed;
  for (const ControlCase& c : kControls) designed.push_back(c.name);
  // Both lists are sorted, so their order does not matter, but a duplicate or missing name still
  // makes them differ.
  std::sort(found.begin(), found.end());
  std::sort(designed.begin(), designed.end());
  EXPECT_EQ(found, designed);
}

TEST(MainFormLayout, EveryControlFitsInsideTheWindowOrItsGroupBox) {
  FormRig rig;
  app::TMainForm form(rig.context);
  for (const QWidget* parent : Containers(form)) {
    for (const QWidget* w : ControlsOn(parent)) {
      EXPECT_FALSE(w->geometry().isEmpty()) << w->objectName().toStdString();
      // Child geometry is in the parent's coordinates, and rect() starts at 0,0, so this checks
      // that the control lies inside its parent.
      EXPECT_TRUE(parent->rect().contains(w->geometry()))
          << w->objectName().toStdString() << " outside " << parent->objectName().toStdString();
    }
  }
  // The controls inside a group box begin under its title.
  for (const QWidget* box : {form.GroupBox1, form.GroupBox2, form.GroupBox4}) {
    for (const QWidget* w : ControlsOn(box)) {
      // A control must start at least one line height of the box's font down, which keeps it below
      // the group box title.
      EXPECT_GE(w->y(), QFontMetrics(box->font()).height()) << w->objectName().toStdString();
    }
  }
}

TEST(MainFormLayout, NoTwoVisibleControlsOverlap) {
  FormRig rig;
  app::TMainForm form(rig.context);
  for (const QWidget* parent : Containers(form)) {
    std::vector<QWidget*> shown;
    for (QWidget* w : ControlsOn(parent)) {
      // isHidden is used because the window is never shown, so isVisible would be false for every
      // control; the memo is hidden from the start and is left out.
      if (!w->isHidden()) shown.push_back(w);
    }
    for (size_t i = 0; i < shown.size(); ++i) {
      // Each unordered pair of shown controls is compared once.
      for (size_t j = i + 1; j < shown.size(); ++j) {
        EXPECT_FALSE(Shown(shown[i]).intersects(Shown(shown[j])))
            << shown[i]->objectName().toStdString() << " and "
            << shown[j]->objectName().toStdString();
      }
    }
  }
}

// The check above sees a control put on top of another or out of the window.
TEST(MainFormLayout, AControlMovedOntoAnotherOrOutOfTheWindowIsSeen) {
  FormRig rig;
  app::TMainForm form(rig.context);
  EXPECT_FALSE(Shown(form.bRS232).intersects(Shown(form.cbAuto)));
  form.bRS232->move(form.cbAuto->pos());
  EXPECT_TRUE(Shown(form.bRS232).intersects(Shown(form.cbAuto)));
  form.bSetParams->move(form.Label1->pos());
  EXPECT_TRUE(Shown(form.bSetParams).intersects(Shown(form.Label1)));
  // Moves the group box so that all but 10 pixels of it lie past the window's right edge.
  form.GroupBox4->move(form.width() - 10, form.GroupBox4->y());
  EXPECT_FALSE(form.rect().contains(form.GroupBox4->geometry()));
}

TEST(MainForm, WindowAsDesigned) {
  FormRig rig;
  app::TMainForm form(rig.context);
  EXPECT_EQ(form.size(), QSize(810, 249));
  EXPECT_EQ(form.minimumSize(), form.maximumSize());
  // The two trailing spaces are part of the expected title.
  EXPECT_EQ(form.windowTitle().toStdString(), "BootLoader for PIC32  ");
  const Qt::WindowFlags flags = form.windowFlags();
  EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_FALSE(form.cbAuto->isChecked());
  EXPECT_FALSE(form.cbAuto->isHidden());
  EXPECT_TRUE(form.Memo->isHidden());
  EXPECT_EQ(form.Memo->lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_FALSE(form.AutoSearch);
  // The 64-byte header starts as all zero bytes.
  EXPECT_EQ(form.FatHeader, (std::array<uint8_t, 64>{}));
  EXPECT_EQ(
      form.SettingsVersion + form.DeviceVersion + form.SettingsFatVersion + form.DeviceFatVersion,
      0);
}

TEST(MainForm, LabelsAreCentredAndWordWrapped) {
  FormRig rig;
  app::TMainForm form(rig.context);
  for (QLabel* label : {form.Label1, form.Label2, form.Label3}) {
    EXPECT_EQ(label->alignment(), Qt::AlignCenter) << label->objectName().toStdString();
    EXPECT_TRUE(label->wordWrap()) << label->objectName().toStdString();
  }
}

TEST(MainForm, EveryTextFitsItsControl) {
  FormRig rig;
  app::TMainForm form(rig.context);
  // A 1000-pixel-high box at the label's width leaves room for all the wrapped lines, so the
  // height measured is the height the text needs.
  for (QLabel* label : {form.Label1, form.Label2, form.Label3}) {
    const QRect needed = QFontMetrics(label->font())
                             .boundingRect(QRect(0, 0, label->width(), 1000),
                                           Qt::AlignCenter | Qt::TextWordWrap, label->text());
    EXPECT_LE(needed.height(), label->height()) << label->objectName().toStdString();
  }
  for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{
           form.bRS232, form.bGetParams, form.bLoadProg, form.bSetParams, form.cbAuto}) {
    const QFontMetrics metrics(button->font());
    // Room for the check box's square or the button's margins.
    EXPECT_LE(metrics.horizontalAdvance(button->text()) + 24, button->width())
        << button->objectName().toStdString();
    EXPECT_LE(metrics.height(), button->height()) << button->objectName().toStdString();
  }
}

TEST(MainForm, KeyboardOrder) {
  FormRig rig;
  app::TMainForm form(rig.context);
  const std::vector<QWidget*> expected{form.bRS232,     form.Memo,      form.cbAuto,
                                       form.bGetParams, form.bLoadProg, form.bSetParams};
  std::vector<QWidget*> order;
  // Walks the focus chain from bRS232 and records only the expected controls. It stops when the
  // chain comes back to the start, or after 20 entries so a broken chain cannot loop forever.
  QWidget* w = form.bRS232;
  do {
    if (std::find(expected.begin(), expected.end(), w) != expected.end()) order.push_back(w);
    w = w->nextInFocusChain();
  } while (w != form.bRS232 && order.size() < 20);
  EXPECT_EQ(order, expected);
}

TEST(MainForm, LogoIsDrawnOnATransparentGround) {
  FormRig rig;
  app::TMainForm form(rig.context);
  // The logo is drawn onto a fully transparent image, and non-transparent pixels are counted. It
  // must cover more than a tenth of the area and less than nine tenths: on 100 × 50 pixels,
  // between 501 and 4499 painted. Its top-left corner must stay transparent.
  QImage image(form.Image1->size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  form.Image1->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  int painted = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) painted += qAlpha(image.pixel(x, y)) != 0;
  }
  EXPECT_GT(painted, image.width() * image.height() / 10);
  EXPECT_LT(painted, image.width() * image.height() * 9 / 10);
  EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
}

TEST(MainForm, OpenDialogsTakeOneExistingFileOfTheirKind) {
  FormRig rig;
  app::TMainForm form(rig.context);
  struct Case {
    QFileDialog* dialog;
    const char* filter;
  };
  // Each dialog shows only its own filter, opens one existing file read-only, has a size grip, and
  // belongs to the main window.
  for (const Case& c : {Case{form.OpenDialog1, "Файлы прошивок (*.rom)"},
                        Case{form.OpenDialog2, "Файлы настроек (*.brev)"}}) {
    EXPECT_EQ(c.dialog->nameFilters(), QStringList{QString::fromUtf8(c.filter)});
    EXPECT_EQ(c.dialog->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(c.dialog->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_TRUE(c.dialog->testOption(QFileDialog::ReadOnly));
    EXPECT_TRUE(c.dialog->isSizeGripEnabled());
    EXPECT_EQ(c.dialog->parentWidget(), &form);
  }
}

// A filter in the form "text|patterns", with patterns separated by ";", and the Qt filter it must
// become.
struct FilterCase {
  const char* original;
  const char* qt;
};

class NameFilter : public ::testing::TestWithParam<FilterCase> {};

// When there is a "|", its pattern list replaces the parenthesised part with the patterns
// separated by spaces, as in "Images|*.png;*.bmp" becoming "Images (*.png *.bmp)"; a filter with
// no "|" is kept as it is.
TEST_P(NameFilter, TakesTheQtForm) {
  EXPECT_EQ(app::QtNameFilter(QString::fromUtf8(GetParam().original)).toStdString(), GetParam().qt);
}

INSTANTIATE_TEST_SUITE_P(
    Filters, NameFilter,
    ::testing::Values(FilterCase{"Файлы прошивок (*.rom)|*.rom", "Файлы прошивок (*.rom)"},
                      FilterCase{"Файлы настроек (*.brev)|*.brev", "Файлы настроек (*.brev)"},
                      FilterCase{"Images|*.png;*.bmp", "Images (*.png *.bmp)"},
                      FilterCase{"Docs (*.txt)|*.txt;*.md", "Docs (*.txt *.md)"},
                      FilterCase{"All (*)", "All (*)"}));

}  // namespace
}  // namespace apptest
