// A form (a window) as a model: its root control, its size and the actions a
// user can take on it. Front ends and tests call the actions by control name;
// each one refuses a control the user could not reach (missing, hidden or
// disabled) with a text that says why, and otherwise fires the control's event.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "platform/forms/control.hpp"

namespace platform::forms {

class Form {
 public:
  Form(std::string name, std::string caption, int width, int height);
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  Control& root() { return root_; }
  const Control& root() const { return root_; }
  const std::string& name() const { return root_.name; }
  Control* Find(std::string_view name) { return root_.Find(name); }
  const Control* Find(std::string_view name) const { return root_.Find(name); }
  // Find for controls the form's own code built: a missing one is a fault of that code.
  Control& At(std::string_view name);
  const Control& At(std::string_view name) const;

  int width, height;        // client area in pixels
  bool visible = false;     // shown on the desktop
  std::string cancelButton;  // the button that Esc presses
  std::string statusText;    // a status line of the window, if it has one

  // The system asks to close the window (its close box, Alt+F4, shutdown):
  // onCloseQuery runs; the form decides itself what closing means.
  Control::Handler onCloseQuery;

  // User actions. Each answers "" when done, else why it was refused.
  std::string Click(std::string_view control);                 // Button, LinkLabel; a CheckBox toggles
  std::string Check(std::string_view control, bool checked);   // CheckBox
  std::string Choose(std::string_view control, int index);     // RadioGroup, ComboList, PageControl
  std::string ChoosePage(std::string_view pageName);           // the page's page control chooses it
  std::string Type(std::string_view control, std::string text);  // Edit: change, then leave (onExit)
  std::string SelectCell(std::string_view control, int row, int col);
  std::string DoubleClick(std::string_view control, int row, int col);
  std::string PressEscape();
  void CloseBySystem();

 private:
  std::string Reach(std::string_view name, Control*& control, std::initializer_list<Kind> kinds);
  Control root_;
};

}  // namespace platform::forms
