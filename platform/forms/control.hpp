// A control of a form model: what a window's control holds (caption, state,
// items) and the events the plug-in's handlers hang on it. The plug-in reads
// and changes only these models; the front ends (tests, the terminal, the
// picture, real windows) render them and turn the user's actions into the
// events of form.hpp. Texts are CP932, as the plug-in holds them; names are
// ASCII and unique within a form.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Browser;
}

namespace platform::forms {

enum class Kind {
  Form,
  PageControl,  // its children are Pages; itemIndex is the active page
  Page,         // `visible` is whether its tab shows
  Group,
  CheckBox,
  RadioGroup,  // items, itemIndex
  ComboList,   // a drop-down list: items, itemIndex
  Edit,        // text; masked for passwords, readOnly for display fields
  Label,
  LinkLabel,  // a label that acts when clicked
  Button,
  StringGrid,
  ProgressBar,
  StatusBar,  // items: the texts of its panels
  Browser,    // an embedded browser: `browser` shows the document
};

const char* KindName(Kind kind);

struct GridCells {
  std::vector<std::vector<std::string>> rows;  // rows[r][c]
  int fixedRows = 0, fixedCols = 0;
  int row = -1, col = -1;  // the selected cell
  int Rows() const { return static_cast<int>(rows.size()); }
  int Cols() const { return rows.empty() ? 0 : static_cast<int>(rows.front().size()); }
};

class Control {
 public:
  using Handler = std::function<void()>;

  Control(Kind kind, std::string name, std::string caption = {});
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  const Kind kind;
  const std::string name;
  std::string caption;
  bool enabled = true;
  bool visible = true;
  int helpContext = 0;

  bool checked = false;            // CheckBox
  int itemIndex = -1;              // RadioGroup, ComboList, PageControl
  std::vector<std::string> items;  // RadioGroup, ComboList
  std::string text;                // Edit
  bool masked = false, readOnly = false;
  int position = 0, maximum = 100;  // ProgressBar
  GridCells grid;                   // StringGrid
  int columns = 1;                  // Group, RadioGroup: columns its check boxes or items are laid out in
  Browser* browser = nullptr;       // Browser: owned by the form's code, which outlives the control's use

  // Events. onChange: a check box toggled, an item or page chosen, an edit's
  // text changed. onExit: the focus left an edit. onClick: a button or link
  // pressed. onDoubleClick: a grid cell double-clicked.
  Handler onClick, onChange, onExit, onDoubleClick;

  // Programmatic changes fire onChange when the value changes, as the
  // desktop's controls do; handlers that must stay quiet while a form fills
  // itself check a flag of their own. Plain assignments to the fields fire nothing.
  void SetChecked(bool value);
  void SetItemIndex(int index);
  void SetText(std::string value);

  // Children in drawing order.
  Control& Add(Kind kind, std::string name, std::string caption = {});
  // Removes every child (a list of check boxes made afresh).
  void ClearChildren() { children_.clear(); }
  const std::vector<std::unique_ptr<Control>>& children() const { return children_; }
  Control* parent() const { return parent_; }
  Control* Find(std::string_view name);
  const Control* Find(std::string_view name) const;
  // Visible with every parent visible and, inside a page control, on its active page.
  bool Showing() const;
  // Enabled with every parent enabled: whether the user can act on it.
  bool Usable() const;
  // The text of the chosen item, or "" when none.
  std::string ChosenItem() const;
  // The active page of a page control, or nullptr.
  Control* ActivePage() const;

 private:
  std::vector<std::unique_ptr<Control>> children_;
  Control* parent_ = nullptr;
};

// Walks `root` and its descendants depth-first in drawing order.
void ForEachControl(const Control& root, const std::function<void(const Control&, int depth)>& visit);

}  // namespace platform::forms
