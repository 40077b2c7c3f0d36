#include "step_record.h"

#include <QDir>
#include <cerrno>
#include <chrono>
#include <exception>

#include "file_io.h"
#include "forwarding_ui.h"
#include "service_record.h"
#include "usb_serial_at.h"

namespace app {
namespace {

constexpr char kProgram[] = "pic32boot";

// The installed user interface, with the file chosen in a dialog noted, and the identification
// of the device that has just answered.
class NotingUi : public platform::ForwardingUi {
 public:
  NotingUi(platform::UserInterface& target, const dl::TDL_RS& link, StepNotes& notes)
      : ForwardingUi(target), link_(link), notes_(notes) {}

  std::optional<std::string> ChooseFile(platform::FileKind kind) override {
    if (!notes_.device) notes_.device = boot::IdentificationInReply(link_.RxBuffer());
    std::optional<std::string> file = ForwardingUi::ChooseFile(kind);
    if (file) notes_.chosenFile = *file;
    return file;
  }

  platform::UserFile ReadChosenFile(const std::string& path, uint64_t maxBytes) override {
    platform::UserFile file = ForwardingUi::ReadChosenFile(path, maxBytes);
    if (file.Read() && path == notes_.chosenFile)
      notes_.chosenDigest = platform::DigestOf(file.bytes);
    return file;
  }

 private:
  const dl::TDL_RS& link_;
  StepNotes& notes_;
};

// Outcome and exit status as the command line words them, for one record across both programs.
struct Ending {
  const char* outcome;
  int status;
};

Ending EndingOf(boot::Outcome outcome) {
  switch (outcome) {
    case boot::Outcome::Done:
      return {"done", 0};
    case boot::Outcome::Refused:
      return {"file refused", 3};
    case boot::Outcome::Cancelled:
    case boot::Outcome::NotStarted:
      return {"cancelled", 130};
    case boot::Outcome::Failed:
      break;
  }
  return {"failed", 1};
}

void AppendLine(AppContext& context, platform::ServiceRecordEntry& entry, const StepNotes& notes,
                const Ending& ending) {
  const dl::TDL_RS& link = *context.link;
  entry.portNumber = link.PortNumber;
  entry.portPath = link.PortPath(link.PortNumber);
  if (context.usb) entry.usbSerial = platform::UsbSerialAt(*context.usb, entry.portPath);
  if (notes.device) {
    entry.deviceType = notes.device->DeviceType;
    entry.deviceVersion = notes.device->DeviceVersion;
  }
  entry.backupWritten = notes.backupWritten;
  if (entry.command == "restore") {
    entry.fileRestored = notes.chosenFile;
  } else {
    entry.firmwareFile = notes.chosenFile;
    entry.firmwareDigest = notes.chosenDigest;
  }
  entry.outcome = ending.outcome;
  entry.exitStatus = ending.status;
  const QString folder = QString::fromStdString(context.place.userDataDir);
  QDir().mkpath(folder);
  const std::string path =
      QDir(folder).filePath(QString::fromLatin1(platform::kServiceRecordName)).toStdString();
  if (!platform::AppendRecordLine(path, platform::RecordObject(entry))) {
    platform::ErrorBox(platform::RecordNotWrittenText(path, errno));
  }
}

}  // namespace

void RunRecordedStep(AppContext& context, const char* command,
                     const std::function<boot::Outcome(StepNotes&)>& step) {
  platform::ServiceRecordEntry entry;
  entry.time = QDateTime::currentDateTime();
  entry.program = kProgram;
  entry.version = platform::ProgramVersion();
  entry.command = command;
  const auto start = std::chrono::steady_clock::now();
  StepNotes notes;
  Ending ending{"failed", 1};
  const auto finish = [&] {
    entry.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    AppendLine(context, entry, notes, ending);
  };
  try {
    NotingUi noting(platform::CurrentUi(), *context.link, notes);
    const platform::UiScope scope(noting);
    const boot::Outcome outcome = step(notes);
    // The device check failed or the user said No: nothing was opened or sent.
    if (outcome == boot::Outcome::NotStarted) return;
    ending = EndingOf(outcome);
  } catch (const boot::FileError&) {
    ending = {"file refused", 3};
    finish();
    throw;
  } catch (const std::exception&) {
    finish();
    throw;
  }
  finish();
}

}  // namespace app
