// The manual port choice of the main window (bRS232Click) and the baud-rate choice of the link,
// through the scripted user and through the real dialogs.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>

#include "DL_RS232_SetBR.h"
#include "DL_RS232_SetNum.h"
#include "form_rig.h"
#include "modal_driver.h"
#include "port_table.h"
#include "qt_user_interface.h"

namespace apptest {
namespace {

// Free COM1, COM4 and COM12, the stored port 4.
class PortChoice : public ::testing::Test {
 protected:
  // With nullptr the tests read scripted answers and records from rig.ui; PortChoiceInDialogs
  // passes its real Qt interface instead.
  explicit PortChoice(platform::UserInterface* userInterface = nullptr) : rig(userInterface) {}
  // Ports 1, 4 and 12 are made present and Port=4 is stored (CRLF line ends) before Start, so the
  // form comes up with PortNumber 4.
  void SetUp() override {
    for (int n : {1, 4, 12}) rig.AddPort(n);
    rig.WriteIni("[RS232]\r\nPort=4\r\n");
    form = &rig.Start();
    ASSERT_EQ(rig.context.link->PortNumber, 4);
  }
  platform::MemoryLine& Line(int n) { return rig.serial.Line(platform::DefaultPortPath(n)); }

  FormRig rig;
  app::TMainForm* form = nullptr;
};

// The same, with the real dialogs and message boxes.
class PortChoiceInDialogs : public PortChoice {
 protected:
  PortChoiceInDialogs() : PortChoice(&qtUi) {}
  // Used only once SetUp starts the window, after it has been made.
  app::QtUserInterface qtUi;
};

// Entries are listed in port-number order, so the expected selection index 1 is COM4, the stored
// port.
TEST_F(PortChoice, OffersTheFreePortsInOrderWithTheCurrentOneSelected) {
  form->bRS232->click();
  EXPECT_EQ(rig.ui.lastPortEntries,
            (std::vector<std::string>{"COM1 (/dev/ttyACM0)", "COM4 (/dev/ttyACM3)",
                                      "COM12 (/dev/ttyUSB3)"}));
  EXPECT_EQ(rig.ui.lastPortSelected, 1);
}

TEST_F(PortChoice, ChosenPortIsTakenOpenedAndClosedAgain) {
  rig.ui.portChoices.push_back(2);
  form->bRS232->click();
  EXPECT_EQ(rig.context.link->PortNumber, 12);
  EXPECT_FALSE(rig.context.link->PortOpen);
  EXPECT_FALSE(rig.serial.IsOpen());
  ASSERT_FALSE(Line(12).events.empty());
  EXPECT_EQ(Line(12).events.front(), "open");
  EXPECT_EQ(Line(12).events.back(), "close");
  ASSERT_TRUE(rig.Close());
  EXPECT_EQ(rig.IniValue("RS232", "Port"), "12");
}

// std::nullopt is a cancelled choice. Events recorded before the click are skipped through
// eventsBefore, so only the reopen and close of port 4 after the click are checked; port 12 is
// never touched.
TEST_F(PortChoice, CancelKeepsThePortNumberAndLeavesThePortClosed) {
  const size_t eventsBefore = Line(4).events.size();
  rig.ui.portChoices.push_back(std::nullopt);
  form->bRS232->click();
  EXPECT_EQ(rig.context.link->PortNumber, 4);
  EXPECT_FALSE(rig.serial.IsOpen());
  // Reopened on the same number and closed again.
  ASSERT_GT(Line(4).events.size(), eventsBefore);
  EXPECT_EQ(Line(4).events[eventsBefore], "open");
  EXPECT_EQ(Line(4).events.back(), "close");
  EXPECT_TRUE(Line(12).events.empty());
}

// The real dialog is driven from its own loop: the callback reads the combo entries and the
// preselected index, then picks index 2 and presses OK.
TEST_F(PortChoiceInDialogs, ChoiceOfCom12) {
  std::vector<std::string> shown;
  int preselected = -2;
  WhenModal<app::TDL_RS232_SetNumDlg>([&](app::TDL_RS232_SetNumDlg* dialog) {
    for (int i = 0; i < dialog->PCB->count(); ++i) {
      shown.push_back(dialog->PCB->itemText(i).toStdString());
    }
    preselected = dialog->PCB->currentIndex();
    dialog->PCB->setCurrentIndex(2);
    dialog->OKBtn->click();
  });
  form->bRS232->click();
  EXPECT_EQ(shown, (std::vector<std::string>{"COM1 (/dev/ttyACM0)", "COM4 (/dev/ttyACM3)",
                                             "COM12 (/dev/ttyUSB3)"}));
  EXPECT_EQ(preselected, 1);
  EXPECT_EQ(rig.context.link->PortNumber, 12);
  EXPECT_FALSE(rig.serial.IsOpen());
}

// With no line present the error is the only outcome; the expected -2 in lastPortSelected shows
// that no port dialog recorded a selection.
TEST_F(PortChoice, NoFreePortShowsTheErrorAndNoDialog) {
  for (int n : {1, 4, 12}) Line(n).present = false;
  form->bRS232->click();
  EXPECT_EQ(rig.ui.errors, std::vector<std::string>{"Нет свободного COM-порта!"});
  EXPECT_EQ(rig.ui.lastPortSelected, -2);
  EXPECT_FALSE(rig.serial.IsOpen());
}

TEST_F(PortChoiceInDialogs, RefusedBaudRateIsUndoneAndReported) {
  rig.context.link->SetActive(true);
  ASSERT_TRUE(rig.serial.IsOpen());
  Line(4).refusedBaudRates.insert(921600);
  uint32_t offered = 0;
  std::string errorText;
  WhenModal<app::TDL_RS232_SetBRDlg>([&](app::TDL_RS232_SetBRDlg* dialog) {
    offered = static_cast<uint32_t>(dialog->BSE->value());
    dialog->BSE->setValue(921600);
    WhenModal<QMessageBox>([&](QMessageBox* box) {
      errorText = box->text().toStdString();
      box->buttons().front()->click();
    });
    dialog->OKBtn->click();
  });
  rig.context.link->ChooseBaudDialog();
  EXPECT_EQ(offered, 19200u);
  EXPECT_EQ(rig.context.link->BaudRate, 19200u);
  EXPECT_EQ(Line(4).settings.baudRate, 19200u);
  EXPECT_EQ(errorText, "RS232. Не могу установить нужную скорость обмена.");
}

// The scripted baud answer is a double, 57600.0. It is accepted, so the link and the line both
// hold 57600 and no error is recorded.
TEST_F(PortChoice, AcceptedBaudRateIsSet) {
  rig.context.link->SetActive(true);
  rig.ui.baudChoices.push_back(57600.0);
  rig.context.link->ChooseBaudDialog();
  EXPECT_EQ(rig.context.link->BaudRate, 57600u);
  EXPECT_EQ(Line(4).settings.baudRate, 57600u);
  EXPECT_TRUE(rig.ui.errors.empty());
}

}  // namespace
}  // namespace apptest
