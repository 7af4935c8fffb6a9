/*
 * Keeps the tree of form controls: each control owns its children through unique_ptr and points
 * back to its parent. The setters fire onChange only when a value really changes. Find searches a
 * subtree depth-first by name. Showing and Usable walk up the parent chain, so a hidden or
 * disabled ancestor, or a page that is not its page control's active page, hides or disables
 * everything below it.
 */
#include "platform/forms/control.hpp"

#include <stdexcept>

namespace platform::forms {

// "?" comes back only for a value outside the listed kinds.
const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::Form: return "form";
    case Kind::PageControl: return "pages";
    case Kind::Page: return "page";
    case Kind::Group: return "group";
    case Kind::CheckBox: return "check";
    case Kind::RadioGroup: return "radio";
    case Kind::ComboList: return "list";
    case Kind::Edit: return "edit";
    case Kind::Label: return "label";
    case Kind::LinkLabel: return "link";
    case Kind::Button: return "button";
    case Kind::StringGrid: return "grid";
    case Kind::ProgressBar: return "progress";
    case Kind::StatusBar: return "status";
    case Kind::Browser: return "browser";
  }
  return "?";
}

Control::Control(Kind k, std::string n, std::string c) : kind(k), name(std::move(n)), caption(std::move(c)) {}

// An equal value returns early and fires nothing. The handler runs after the field is set, so it
// sees the new value.
void Control::SetChecked(bool value) {
  if (checked == value) return;
  checked = value;
  if (onChange) onChange();
}

void Control::SetItemIndex(int index) {
  if (itemIndex == index) return;
  itemIndex = index;
  if (onChange) onChange();
}

void Control::SetText(std::string value) {
  if (text == value) return;
  text = std::move(value);
  if (onChange) onChange();
}

// Duplicates are looked for only in this control's subtree, and empty names are not checked, so
// any number of unnamed controls may share a form. The returned reference stays valid as children_
// grows, because each child lives in its own allocation.
Control& Control::Add(Kind k, std::string n, std::string c) {
  if (!n.empty() && Find(n)) throw std::logic_error("two controls named " + n);
  auto child = std::make_unique<Control>(k, std::move(n), std::move(c));
  child->parent_ = this;
  children_.push_back(std::move(child));
  return *children_.back();
}

// Pre-order: this control first, then its children in order; the first match wins.
const Control* Control::Find(std::string_view wanted) const {
  if (name == wanted) return this;
  for (const auto& child : children_) {
    if (const Control* found = child->Find(wanted)) return found;
  }
  return nullptr;
}

Control* Control::Find(std::string_view wanted) {
  // The const search's result points into this non-const tree.
  return const_cast<Control*>(static_cast<const Control&>(*this).Find(wanted));
}

Control* Control::ActivePage() const {
  // The index counts all of the page control's children, hidden pages included.
  if (kind != Kind::PageControl || itemIndex < 0 || itemIndex >= static_cast<int>(children_.size())) return nullptr;
  return children_[static_cast<std::size_t>(itemIndex)].get();
}

bool Control::Showing() const {
  for (const Control* c = this; c; c = c->parent_) {
    if (!c->visible) return false;
    // A page that is not its page control's active page is not showing even when visible, and
    // neither is anything on it.
    if (c->kind == Kind::Page && c->parent_ && c->parent_->ActivePage() != c) return false;
  }
  return true;
}

// Every enabled flag up the chain is checked first, then Showing.
bool Control::Usable() const {
  for (const Control* c = this; c; c = c->parent_) {
    if (!c->enabled) return false;
  }
  return Showing();
}

std::string Control::ChosenItem() const {
  if (itemIndex < 0 || itemIndex >= static_cast<int>(items.size())) return {};
  return items[static_cast<std::size_t>(itemIndex)];
}

void ForEachControl(const Control& root, const std::function<void(const Control&, int)>& visit) {
  // Held in a std::function so the lambda can call itself; it captures `walk` by reference for
  // that.
  const std::function<void(const Control&, int)> walk = [&](const Control& c, int depth) {
    visit(c, depth);
    for (const auto& child : c.children()) walk(*child, depth + 1);
  };
  walk(root, 0);
}

}  // namespace platform::forms
