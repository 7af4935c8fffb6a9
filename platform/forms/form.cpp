/*
 * Turns user actions, named by control, into changes of the control models. Each action goes
 * through Reach, which finds the control, checks its kind, and checks that the window, the control
 * and its ancestors are shown and enabled. When a check fails, the action answers the reason
 * instead of acting; otherwise it calls the setter or the event handler. ChoosePage, DoubleClick
 * and PressEscape build on Choose, SelectCell and Click, so they pass the same checks.
 */
#include "platform/forms/form.hpp"

#include <algorithm>
#include <stdexcept>

namespace platform::forms {

Form::Form(std::string name, std::string caption, int w, int h)
    : width(w), height(h), root_(Kind::Form, std::move(name), std::move(caption)) {}

const Control& Form::At(std::string_view name) const {
  const Control* c = Find(name);
  // A missing control throws logic_error, which names both the form and the control.
  if (!c) throw std::logic_error("form " + root_.name + " has no control " + std::string(name));
  return *c;
}

Control& Form::At(std::string_view name) { return const_cast<Control&>(static_cast<const Form&>(*this).At(name)); }

// The checks run in this order and the first failure is answered. `control` is set as soon as the
// control is found, even when a later check refuses it.
std::string Form::Reach(std::string_view name, Control*& control, std::initializer_list<Kind> kinds) {
  control = Find(name);
  if (!control) return "no control named " + std::string(name);
  if (std::find(kinds.begin(), kinds.end(), control->kind) == kinds.end()) {
    return std::string(name) + " is a " + KindName(control->kind) + ", which cannot do that";
  }
  if (!visible) return "the window is not shown";
  if (!control->Showing()) return std::string(name) + " is not shown";
  if (!control->Usable()) return std::string(name) + " is disabled";
  return {};
}

std::string Form::Click(std::string_view name) {
  Control* c = nullptr;
  if (auto refused = Reach(name, c, {Kind::Button, Kind::LinkLabel, Kind::CheckBox}); !refused.empty()) return refused;
  // A check box toggles through SetChecked and so fires onChange, not onClick. A button with no
  // onClick still answers "".
  if (c->kind == Kind::CheckBox) {
    c->SetChecked(!c->checked);
  } else if (c->onClick) {
    c->onClick();
  }
  return {};
}

std::string Form::Check(std::string_view name, bool checked) {
  Control* c = nullptr;
  if (auto refused = Reach(name, c, {Kind::CheckBox}); !refused.empty()) return refused;
  c->SetChecked(checked);
  return {};
}

std::string Form::Choose(std::string_view name, int index) {
  Control* c = nullptr;
  if (auto refused = Reach(name, c, {Kind::RadioGroup, Kind::ComboList, Kind::PageControl}); !refused.empty()) {
    return refused;
  }
  // For a page control the count is its children; otherwise it is its items. With 3 items, index 3
  // is refused.
  const int count = c->kind == Kind::PageControl ? static_cast<int>(c->children().size())
                                                 : static_cast<int>(c->items.size());
  if (index < 0 || index >= count) return std::string(name) + " has no item " + std::to_string(index);
  // A hidden page has no tab to click, so it cannot be chosen.
  if (c->kind == Kind::PageControl && !c->children()[static_cast<std::size_t>(index)]->visible) {
    return "that page is not shown";
  }
  c->SetItemIndex(index);
  return {};
}

// Finds the page's position among its page control's children and chooses it through Choose.
std::string Form::ChoosePage(std::string_view pageName) {
  Control* page = Find(pageName);
  if (!page || page->kind != Kind::Page) return "no page named " + std::string(pageName);
  Control* pages = page->parent();
  const auto& siblings = pages->children();
  const auto at = std::find_if(siblings.begin(), siblings.end(), [&](const auto& p) { return p.get() == page; });
  // The page control itself may be on a page that is not active yet: choose the outer pages first.
  for (Control* outer = pages->parent(); outer; outer = outer->parent()) {
    if (outer->kind == Kind::Page && outer->parent()->ActivePage() != outer) {
      if (auto refused = ChoosePage(outer->name); !refused.empty()) return refused;
    }
  }
  // The page's index among all its siblings, hidden ones included, which is what itemIndex counts.
  return Choose(pages->name, static_cast<int>(at - siblings.begin()));
}

std::string Form::Type(std::string_view name, std::string text) {
  Control* c = nullptr;
  if (auto refused = Reach(name, c, {Kind::Edit}); !refused.empty()) return refused;
  if (c->readOnly) return std::string(name) + " is read-only";
  // onExit runs after every typing, even when the text was unchanged and SetText fired nothing, as
  // leaving the field would.
  c->SetText(std::move(text));
  if (c->onExit) c->onExit();
  return {};
}

std::string Form::SelectCell(std::string_view name, int row, int col) {
  Control* c = nullptr;
  if (auto refused = Reach(name, c, {Kind::StringGrid}); !refused.empty()) return refused;
  // Only cells outside the fixed rows and columns can be selected. onChange fires even when the
  // same cell is selected again.
  if (row < c->grid.fixedRows || row >= c->grid.Rows() || col < c->grid.fixedCols || col >= c->grid.Cols()) {
    return "no cell " + std::to_string(row) + "," + std::to_string(col) + " to select in " + std::string(name);
  }
  c->grid.row = row;
  c->grid.col = col;
  if (c->onChange) c->onChange();
  return {};
}

std::string Form::DoubleClick(std::string_view name, int row, int col) {
  if (auto refused = SelectCell(name, row, col); !refused.empty()) return refused;
  // SelectCell has already found and checked this control, so At cannot throw here.
  Control& c = At(name);
  if (c.onDoubleClick) c.onDoubleClick();
  return {};
}

std::string Form::PressEscape() {
  // The window must name its cancel button.
  if (cancelButton.empty()) return "the window has no cancel button";
  return Click(cancelButton);
}

void Form::CloseBySystem() {
  if (onCloseQuery) {
    onCloseQuery();
  } else {
    // Without a handler, closing only hides the form.
    visible = false;
  }
}

}  // namespace platform::forms
