/*
 * Builds and drives the destination form. Candidates become check boxes, the typed address is kept
 * in lower case, and OK or Escape saves the position and closes the form. During an abuse run,
 * Close calls ComposeReport, which joins the addresses, lets the user pick a template from the
 * mailbox's #Tml folder and composes the mail. It then resets the run's flags and captured texts
 * whatever happened.
 */
#include "plugin/report/destination_form.hpp"

#include <algorithm>

#include "platform/files.hpp"
#include "platform/forms/form_host.hpp"
#include "platform/services.hpp"
#include "plugin/core/host_ops.hpp"
#include "plugin/core/log.hpp"
#include "plugin/core/process_state.hpp"
#include "plugin/core/text.hpp"
#include "plugin/report/report_compose.hpp"
#include "plugin/report/report_state.hpp"
#include "plugin/report/report_template.hpp"
#include "sparrel/messages.hpp"

namespace sparrel {
namespace {

using platform::forms::Control;
using platform::forms::Kind;

constexpr const char* kSection = "Form2";
constexpr std::size_t kOneColumnMost = 6;

// The templates of the current mailbox: data folder + its folder + "#Tml".
std::string TemplateFolder() {
  std::string mailbox = KxaCurrentMailFolder();
  std::replace(mailbox.begin(), mailbox.end(), '\\', platform::kSeparator);
  return State().hostDataFolder + mailbox + "#Tml";
}

}  // namespace

DestinationForm::DestinationForm() : form_(kDestFormName, std::string(msg::kDestCaption), 347, 204) {
  form_.root().Add(Kind::Group, kDestCandidates, std::string(msg::kDestCaption));
  Control& edit = form_.root().Add(Kind::Edit, kDestAddress, std::string(msg::kDestEditLabel));
  // Addresses are typed in lower case.
  edit.onChange = [&edit] {
    const std::string lower = ToLowerAscii(edit.text);
    // Assigns only when the text actually changes, so input that is already lower case is left as
    // typed.
    if (lower != edit.text) edit.text = lower;
  };
  // The handler keeps `this`, which is why the form cannot be copied.
  form_.root().Add(Kind::Button, kDestOkButton, std::string(msg::kDestOk)).onClick = [this] { PressOk(); };
  form_.cancelButton = kDestOkButton;
  // No border icons: the form closes by OK or Escape only.
  form_.onCloseQuery = [] {};
}

void DestinationForm::SetCandidates(const std::vector<std::string>& candidates) {
  Control& group = form_.At(kDestCandidates);
  group.ClearChildren();
  int n = 0;
  for (const std::string& candidate : candidates) group.Add(Kind::CheckBox, "Candidate" + std::to_string(++n), candidate);
  // Seven or more candidates take two columns; six or fewer take one.
  group.columns = candidates.size() > kOneColumnMost ? 2 : 1;
}

std::vector<std::string> DestinationForm::CheckedCandidates() const {
  std::vector<std::string> checked;
  for (const auto& box : form_.At(kDestCandidates).children())
    if (box->checked) checked.push_back(box->caption);
  return checked;
}

std::string DestinationForm::TypedAddress() const { return form_.At(kDestAddress).text; }

void DestinationForm::Clear() {
  form_.At(kDestAddress).text.clear();
  form_.At(kDestCandidates).ClearChildren();
  form_.At(kDestCandidates).columns = 1;
}

void DestinationForm::RestorePlacement() {
  // Reset first so that height, width and centred keep nothing from an earlier showing.
  placement = {};
  placement.top = ReadPlacementValue(kSection, "Top");
  placement.left = ReadPlacementValue(kSection, "Left");
  if (placement.top != 0) Log(" [Web Form2 Show]Top " + std::to_string(placement.top));
  // Only Left decides whether this is the first opening: a stored Top with Left 0 still centres
  // the form.
  if (placement.left != 0) {
    Log(" [Web Form2 Show]Left " + std::to_string(placement.left));
  } else {
    placement.centred = true;
    Log(" [Web Form2 Show]First Open");
  }
}

void DestinationForm::ShowModeless() {
  form_.visible = true;
  platform::forms::formHost().Show(form_);
}

void DestinationForm::Release() {
  form_.visible = false;
  Log(" [Form2]Destroy");
}

void DestinationForm::PressOk() {
  // Writes only Top and Left from the member, before the close composes anything.
  WritePlacement(kSection, placement, false);
  Close();
}

void DestinationForm::Close() {
  if (closing_) return;
  struct Closing {
    bool& flag;
    ~Closing() { flag = false; }
  } closing{closing_ = true};
  form_.visible = false;
  if (Reports().web.abuseMode) ComposeReport();
}

void DestinationForm::ComposeReport() {
  auto& reports = Reports();
  const auto& s = CurrentSettings();
  const bool quiet = s.spamSendCheck == "On";
  Log(" [Abuse]Start");
  stayOnTop = false;
  // The edit is read and then emptied, and each checked candidate is appended after a comma. For
  // example, "a@x" with "b@y" checked gives "a@x,b@y".
  std::string to = TypedAddress();
  form_.At(kDestAddress).text.clear();
  for (const std::string& candidate : CheckedCandidates()) to += "," + candidate;
  if (!etcMode && !quiet) {
    platform::ui().ShowMessageBox(std::string(msg::kDestSendTo1) + to + std::string(msg::kDestSendTo2) + "\r\n\r\n" +
                                      std::string(msg::kDestChooseTemplate),
                                  "Sparrel", platform::Icon::Information, platform::Buttons::Ok);
  }
  platform::forms::FileChoice choice;
  choice.filter = std::string(msg::kDestTemplateFilter);
  choice.folder = TemplateFolder();
  const auto file = platform::forms::formHost().OpenFile(choice);
  // The web window closes whether or not a template was chosen.
  reports.web.Close();
  if (file && !file->empty()) {
    if (!quiet) {
      platform::ui().Beep(platform::Sound::Error);
      platform::ui().ShowMessageBox(std::string(msg::kDestCompose), "Sparrel", platform::Icon::Information,
                                    platform::Buttons::Ok);
      Log(" [Abuse]Template OK");
    }
    if (const auto text = platform::ReadFile(*file)) {
      const ReportTemplate tml = ParseTemplate(*text);
      if (etcMode) {
        Log(" [Abuse]EtcSend");
        // In etc mode, a template's To line replaces the whole joined list.
        if (tml.to) to = *tml.to;
      }
      const std::string body = TemplateBodyText(tml, reports.fields, [](const std::string& line) {
        return KxaISO_2022_JP(line, 0);
      });
      composing = true;
      KxaComposeMail(to, ReportMailBody(body, reports.fields), "", tml.subject, 0);
    } else {
      Log(" [Abuse]Template Read Error " + *file);
    }
  }
  Log(" [Abuse]End...");
  // Every path ends here. The run's flags, header text and message text are cleared, while
  // KxaComposeMail's callback empties the other fields.
  composing = false;
  reports.web.abuseMode = false;
  etcMode = false;
  reports.fields.headerText.clear();
  reports.fields.messageText.clear();
}

}  // namespace sparrel
