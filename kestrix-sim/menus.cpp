/*
 * Builds the mail client's four menus from the UTF-8 tables, converted to CP932, and walks them to
 * print or search them. The constructor fills menus_[0] with one pop-up for each kMenuBar entry
 * and menus 1 to 3 from kContextMenus, drawing item IDs from one counter and recording every ID it
 * hands out in hostIds_. Print and Find both go through Walk, which builds each item's UTF-8 path.
 */
#include "kestrix-sim/menus.hpp"

#include <functional>

#include "platform/text_codec.hpp"

namespace kestrix {
namespace {

using platform::MenuItem;

// The implicit constructor from a text lets a bare string in kMenuBar stand for an item with id 0.
struct HostItem {
  HostItem(const char* t, int i = 0) : text(t), id(i) {}  // a bare text gets a numbered id
  const char* text;
  int id;  // 0: numbered from 101
};

struct HostPopup {
  const char* text;
  std::vector<HostItem> items;
};

// Texts in UTF-8; the menus hold them in CP932 as the mail client would.
const std::vector<HostPopup> kMenuBar = {
    {"ファイル(&F)", {"メールの受信(&R)", "メールの送信(&S)", "終了(&X)"}},
    {"編集(&E)", {{"コピー(&C)", kEditCopy}, {"すべて選択(&A)", kEditSelectAll}}},
    {"表示(&V)", {"ツールバー(&T)", "ステータスバー(&S)"}},
    {"メール(&M)", {"返信(&R)", "転送(&F)", "削除(&D)"}},
    {"ツール(&T)", {"振り分けの設定(&F)", "オプション(&O)"}},
    {"ヘルプ(&H)", {"バージョン情報(&A)"}},
};
// Entry N - 1 fills menu type N, so the constructor's loop over types 1 to 3 needs exactly these
// three entries.
const std::vector<std::vector<const char*>> kContextMenus = {
    {"開く(&O)", "返信(&R)", "削除(&D)"},
    {"新しいフォルダ(&N)", "フォルダの削除(&D)"},
    {"コピー(&C)", "すべて選択(&A)"},
};

std::string Cp932(const char* utf8) { return platform::Utf8ToCp932(utf8); }

// Depth-first and pre-order: a pop-up is visited before its own items, and every path starts at
// the top level of `menu`.
void Walk(platform::MenuHandle menu, int depth, const std::string& path,
          const std::function<void(const MenuItem&, int, const std::string&)>& visit) {
  for (const auto& item : platform::MenuItems(menu)) {
    const std::string itemPath = path.empty() ? platform::Cp932ToUtf8(item.text) : path + " > " + platform::Cp932ToUtf8(item.text);
    visit(item, depth, itemPath);
    if (item.kind == MenuItem::Kind::Popup) Walk(item.popup, depth + 1, itemPath, visit);
  }
}

}  // namespace

// Works in two passes. First, every "(&X)" group is erased and the search resumes at the same
// offset, so adjacent groups go too; "(&&)" is not a group and is only stepped over. Then a lone
// '&' is dropped and "&&" becomes one '&'. For example, "A&&B(&C)" becomes "A&&B" after the first
// pass and "A&B" after the second.
std::string WithoutAccelerator(const std::string& text) {
  std::string s = text;
  // "(&X)" at any place, X any single byte.
  for (std::size_t pos = s.find("(&"); pos != std::string::npos; pos = s.find("(&", pos)) {
    if (pos + 3 < s.size() && s[pos + 2] != '&' && s[pos + 3] == ')')
      s.erase(pos, 4);
    else
      pos += 2;
  }
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '&') {
      out += s[i];
      // Never take the second byte of a CP932 character for a '&'.
      const unsigned char c = static_cast<unsigned char>(s[i]);
      if (((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) && i + 1 < s.size()) out += s[++i];
    } else if (i + 1 < s.size() && s[i + 1] == '&') {
      out += '&';
      ++i;
    }
  }
  return out;
}

// The counter starts at 100 and is pre-incremented, so the first numbered item gets 101. Items
// with a fixed id (Copy, Select All) do not advance it. The menu bar's eleven numbered items take
// 101 to 111, and the context menus continue with 112 to 114, 115 and 116, and 117 and 118.
HostMenus::HostMenus() {
  int id = 100;
  menus_[0] = platform::NewMenu();
  for (const auto& popup : kMenuBar) {
    const auto sub = platform::NewPopupMenu();
    for (const HostItem& item : popup.items) {
      const int itemId = item.id ? item.id : ++id;
      hostIds_.insert(itemId);
      // Copy waits for a selection in the message view.
      platform::AppendMenuItem(sub, Cp932(item.text), itemId, itemId == kEditCopy);
    }
    platform::AppendPopup(menus_[0], sub, Cp932(popup.text));
  }
  for (int type = 1; type < kMenuTypes; ++type) {
    menus_[type] = platform::NewPopupMenu();
    for (const char* item : kContextMenus[static_cast<std::size_t>(type - 1)]) {
      hostIds_.insert(++id);
      platform::AppendMenuItem(menus_[type], Cp932(item), id);
    }
  }
}

HostMenus::~HostMenus() {
  for (auto menu : menus_) platform::FreeMenu(menu);
}

const char* HostMenus::TypeName(int type) {
  switch (type) {
    case 0: return "main menu bar";
    case 1: return "mail list context menu";
    case 2: return "folder tree context menu";
    case 3: return "message view context menu";
    default: return "?";
  }
}

// Indents two spaces per depth, and Walk starts at depth 1. uiState is asked only for positive
// command IDs when it is set. An item is marked grayed by its own flag or by the kUiDisabled bit,
// and IDs the constructor did not hand out print as [#ID].
std::string HostMenus::Print(const std::function<int(int)>& uiState) const {
  std::string out;
  for (int type = 0; type < kMenuTypes; ++type) {
    out += "menu " + std::to_string(type) + " (" + TypeName(type) + ")\n";
    Walk(menus_[type], 1, "", [&](const MenuItem& item, int depth, const std::string&) {
      std::string line(static_cast<std::size_t>(depth) * 2, ' ');
      switch (item.kind) {
        case MenuItem::Kind::Separator: line += "----"; break;
        case MenuItem::Kind::Popup: line += platform::Cp932ToUtf8(item.text) + " >"; break;
        case MenuItem::Kind::Command:
          line += platform::Cp932ToUtf8(item.text);
          const int state = item.commandId > 0 && uiState ? uiState(item.commandId) : 0;
          if (item.grayed || (state & kUiDisabled)) line += " (grayed)";
          if (state & kUiChecked) line += " (checked)";
          line += IsHostCommand(item.commandId) ? "  [host]"
                  : item.commandId > 0           ? "  [#" + std::to_string(item.commandId) + "]"
                                                 : "";
          break;
      }
      out += line + "\n";
    });
  }
  return out;
}

// An item matches exactly when its CP932 text equals the query. Otherwise it matches loosely when
// its text without accelerators equals the query as given or without accelerators, so "コピー" finds
// "コピー(&C)". All exact matches, in menu order across the types, come before all loose ones. An
// onlyType below 0 searches every menu.
std::vector<MenuMatch> HostMenus::Find(const std::string& utf8Text, int onlyType) const {
  const std::string wanted = platform::Utf8ToCp932(utf8Text);
  const std::string bare = WithoutAccelerator(wanted);
  std::vector<MenuMatch> exact, loose;
  for (int type = 0; type < kMenuTypes; ++type) {
    if (onlyType >= 0 && type != onlyType) continue;
    Walk(menus_[type], 1, "", [&](const MenuItem& item, int, const std::string& path) {
      if (item.kind != MenuItem::Kind::Command) return;
      if (item.text == wanted) exact.push_back({type, item, path});
      else if (const std::string plain = WithoutAccelerator(item.text); plain == wanted || plain == bare)
        loose.push_back({type, item, path});
    });
  }
  exact.insert(exact.end(), loose.begin(), loose.end());
  return exact;
}

}  // namespace kestrix
