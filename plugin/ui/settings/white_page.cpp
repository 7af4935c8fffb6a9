/*
 * Builds the white-list page: a tab control with a mail tab and an IP tab, each holding a grid, an
 * address field and buttons. Each button, and a double-click on a grid, calls a white-list command
 * on FilterLists() and then redraws both grids with ShowLists. The address books are read under an
 * AddressBookWork guard. On the first progress step it hides the dialog buttons and disables the
 * mail-list buttons, and it restores them when the guard leaves its scope. Store does nothing,
 * because the lists are not part of the settings record.
 */
#include "plugin/ui/settings/white_page.hpp"

#include "platform/forms/form_host.hpp"
#include "plugin/filter/filter_lists.hpp"
#include "plugin/filter/white_list_commands.hpp"
#include "sparrel/messages.hpp"

namespace sparrel {
namespace {

using platform::forms::Control;
using platform::forms::Kind;

constexpr const char* kMailGrid = "MailWhiteGrid";
constexpr const char* kIpGrid = "IpWhiteGrid";
constexpr const char* kMailField = "MailWhiteAddress";
constexpr const char* kIpField = "IpWhiteAddress";
constexpr const char* kProgress = "AddressBookProgress";
// The buttons that change the mail list, disabled while the address books are read.
constexpr const char* kMailListButtons[] = {"MailWhiteAdd", "MailWhiteSort", "AddressBookAdd"};

// Any kind other than Mail maps to the IP grid.
const char* GridOf(WhiteListKind kind) { return kind == WhiteListKind::Mail ? kMailGrid : kIpGrid; }

// The first row and the first column stay fixed, and the first row serves as the header.
Control& AddGrid(Control& tab, const char* name) {
  Control& grid = tab.Add(Kind::StringGrid, name);
  grid.grid.fixedRows = 1;
  grid.grid.fixedCols = 1;
  return grid;
}

void ShowList(Control& grid, const WhiteList& list) {
  auto& cells = grid.grid;
  // The rows are rebuilt from the list on every call. The selected row is then clamped into the
  // grid: row 5 of a list that shrank to 5 rows becomes 4.
  cells.rows.clear();
  for (std::size_t r = 0; r < list.RowCount(); ++r) {
    const auto row = list.Cells(r);
    cells.rows.emplace_back(row.begin(), row.end());
  }
  if (cells.row >= cells.Rows()) cells.row = cells.Rows() - 1;
  // The grid's visibility follows the list's own visible flag.
  grid.visible = list.visible;
}

// While the address books are read: the dialog's own buttons hidden, the
// list buttons disabled and the progress bar shown; all back afterwards,
// also when the reading fails.
class AddressBookWork {
 public:
  AddressBookWork(Control& page, PageContext& context) : page_(page), context_(context) {}
  AddressBookWork(const AddressBookWork&) = delete;
  AddressBookWork& operator=(const AddressBookWork&) = delete;
  // When Step never ran nothing was changed, so nothing is restored.
  ~AddressBookWork() {
    if (!started_) return;
    SetBusy(false);
    context_.SetDialogButtonsVisible(true);
  }
  // The first call switches the page into the busy state. Every call sets the bar and reports the
  // window to the form host as changed.
  void Step(int position, int maximum) {
    if (!started_) {
      started_ = true;
      context_.SetDialogButtonsVisible(false);
      SetBusy(true);
    }
    Control& bar = *page_.Find(kProgress);
    bar.maximum = maximum;
    bar.position = position;
    platform::forms::formHost().Changed(context_.form());
  }

 private:
  void SetBusy(bool busy) {
    // MailWhiteRemove is not among these buttons, so it stays enabled while the books are read.
    for (const char* name : kMailListButtons) page_.Find(name)->enabled = !busy;
    page_.Find(kProgress)->visible = busy;
  }
  Control& page_;
  PageContext& context_;
  bool started_ = false;
};

}  // namespace

void WhitePage::Build(Control& page, PageContext& context) {
  context_ = &context;
  page_ = &page;
  Control& tabs = page.Add(Kind::PageControl, "WhitePages");
  // The mail tab is in front at the first show.
  tabs.itemIndex = 0;

  Control& mail = tabs.Add(Kind::Page, "WhiteMailTab", std::string(msg::kPgWhiteMailTab));
  // A double-click on a row removes it, as the remove button does.
  AddGrid(mail, kMailGrid).onDoubleClick = [this] { RemoveSelected(WhiteListKind::Mail); };
  mail.Add(Kind::Edit, kMailField);
  mail.Add(Kind::Button, "MailWhiteAdd", std::string(msg::kPgWhiteAdd)).onClick = [this] { AddMailAddress(); };
  mail.Add(Kind::Button, "MailWhiteSort", std::string(msg::kPgWhiteSort)).onClick = [this] { Sort(); };
  mail.Add(Kind::Button, "AddressBookAdd", std::string(msg::kPgWhiteAddressBook)).onClick = [this] {
    AddAddressBook();
  };
  mail.Add(Kind::Button, "MailWhiteRemove", std::string(msg::kPgWhiteRemoveMail)).onClick = [this] {
    RemoveSelected(WhiteListKind::Mail);
  };
  // The progress bar stays hidden until an address-book read starts.
  mail.Add(Kind::ProgressBar, kProgress).visible = false;

  Control& ip = tabs.Add(Kind::Page, "WhiteIpTab", std::string(msg::kPgWhiteIpTab));
  AddGrid(ip, kIpGrid).onDoubleClick = [this] { RemoveSelected(WhiteListKind::Ip); };
  ip.Add(Kind::Edit, kIpField);
  ip.Add(Kind::Button, "IpWhiteAdd", std::string(msg::kPgWhiteAdd)).onClick = [this] { AddIpAddress(); };
  ip.Add(Kind::Button, "IpWhiteRemove", std::string(msg::kPgWhiteRemoveIp)).onClick = [this] {
    RemoveSelected(WhiteListKind::Ip);
  };
}

void WhitePage::Fill(const Settings& /*settings*/) { ShowLists(); }

void WhitePage::ShowLists() {
  ShowList(*page_->Find(kMailGrid), FilterLists().mailWhiteList);
  ShowList(*page_->Find(kIpGrid), FilterLists().ipWhiteList);
}

void WhitePage::AddMailAddress() {
  Control& field = *page_->Find(kMailField);
  // The field is cleared only when the command returns 0; on any other result the text stays. Both
  // grids are redrawn either way.
  if (AddMailAddressManually(field.text) == 0) field.SetText({});
  ShowLists();
}

void WhitePage::AddIpAddress() {
  Control& field = *page_->Find(kIpField);
  if (AddIpAddressManually(field.text) == 0) field.SetText({});
  ShowLists();
}

void WhitePage::AddAddressBook() {
  {
    // The inner scope ends the guard before ShowLists, so the buttons and the progress bar are
    // restored first. The guard also restores them when the command throws.
    AddressBookWork work(*page_, *context_);
    AddAddressBookToWhiteList([&work](int position, int maximum) { work.Step(position, maximum); });
  }
  ShowLists();
}

void WhitePage::Sort() {
  SortMailWhiteList();
  ShowLists();
}

// Only a data row can be removed; the header row and an unselected grid do nothing.
void WhitePage::RemoveSelected(WhiteListKind kind) {
  // The grid row is passed on as the list row, because ShowList copies the list's rows one to one.
  const int row = page_->Find(GridOf(kind))->grid.row;
  if (row < 1) return;
  RemoveWhiteListRow(kind, static_cast<std::size_t>(row));
  ShowLists();
}

std::unique_ptr<SettingsPage> MakeWhitePage() { return std::make_unique<WhitePage>(); }

}  // namespace sparrel
