/*
 * Shows the filter's rejected-TLD list as tick boxes and writes the ticks back into that list, not
 * into the settings record. Fill grows the box group to the number of entries and never removes
 * boxes; boxes beyond the list are hidden. The two buttons tick or clear every box in the group,
 * hidden ones included.
 */
#include "plugin/ui/settings/tld_page.hpp"

#include "plugin/filter/filter_lists.hpp"
#include "sparrel/messages.hpp"

namespace sparrel {

using platform::forms::Control;
using platform::forms::Kind;

void TldPage::Build(Control& page, PageContext& /*context*/) {
  page.Add(Kind::Label, "TldHint", std::string(msg::kPgTldHint));
  list_ = &page.Add(Kind::Group, "TldList");
  page.Add(Kind::Button, "TldSelectAll", std::string(msg::kPgTldSelectAll)).onClick = [this] { TickAll(true); };
  page.Add(Kind::Button, "TldClearAll", std::string(msg::kPgTldClearAll)).onClick = [this] { TickAll(false); };
}

// The entries come from the plug-in's resource, which the start-up reads
// after the dialog is created: the boxes are made at the first show.
void TldPage::Fill(const Settings& /*settings*/) {
  const RejectedTldList& tlds = FilterLists().rejectedTldList;
  const auto& entries = tlds.Entries();
  // Only boxes past the current count are created, so a later show of the same list adds none. For
  // example, 3 boxes and 5 entries create Tld3 and Tld4.
  for (std::size_t i = list_->children().size(); i < entries.size(); ++i)
    list_->Add(Kind::CheckBox, BoxName(i), entries[i]);
  const auto& boxes = list_->children();
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    boxes[i]->visible = i < entries.size();
    if (i < entries.size()) boxes[i]->caption = entries[i];
    boxes[i]->checked = tlds.Ticked(i);
  }
}

void TldPage::Store(Settings& /*settings*/) const {
  RejectedTldList& tlds = FilterLists().rejectedTldList;
  const auto& boxes = list_->children();
  // The loop stops at the shorter of boxes and entries, so boxes beyond the list are never stored.
  for (std::size_t i = 0; i < boxes.size() && i < tlds.Size(); ++i) tlds.SetTicked(i, boxes[i]->checked);
}

void TldPage::TickAll(bool on) {
  for (const auto& box : list_->children()) box->checked = on;
}

std::unique_ptr<SettingsPage> MakeTldPage() { return std::make_unique<TldPage>(); }

}  // namespace sparrel
