// TForm2, the destination form: the candidates of an abuse lookup as check
// boxes, an address the user types, and OK. Its close composes the report
// mail from a template the user picks (when a report run is under way).
#pragma once
#include <string>
#include <vector>

#include "platform/forms/form.hpp"
#include "plugin/report/placement.hpp"

namespace sparrel {

inline constexpr const char* kDestFormName = "Form2";
inline constexpr const char* kDestCandidates = "RadioGroup1";
inline constexpr const char* kDestAddress = "LabeledEdit1";
inline constexpr const char* kDestOkButton = "Button1";

class DestinationForm {
 public:
  DestinationForm();
  DestinationForm(const DestinationForm&) = delete;
  DestinationForm& operator=(const DestinationForm&) = delete;

  platform::forms::Form& form() { return form_; }
  const platform::forms::Form& form() const { return form_; }

  bool etcMode = false;    // the close was started by the report through a template
  bool composing = false;  // a report compose window is being opened
  bool stayOnTop = false;
  WindowPlacement placement;

  // The candidates as check boxes, in the order given; two columns above six.
  void SetCandidates(const std::vector<std::string>& candidates);
  std::vector<std::string> CheckedCandidates() const;
  std::string TypedAddress() const;
  // Empties the address edit and the candidate list.
  void Clear();

  // Before each showing: "Top" and "Left" of section "Form2".
  void RestorePlacement();
  void ShowModeless();
  // OK (also Escape): the placement is saved, then the form closes.
  void PressOk();
  // The close: with a report run under way, the report mail is composed.
  void Close();
  bool Closing() const { return closing_; }
  // The plug-in's end: hidden, logged.
  void Release();

 private:
  void ComposeReport();

  platform::forms::Form form_;
  bool closing_ = false;
};

}  // namespace sparrel
