/*
 * Adds the plug-in's items to the host's menus. BuildMenu first drops the earlier registrations of
 * that menu type, then picks the items for the type. MenuBuilder registers each item's help text
 * with the host and records the returned id against a Command in RegisteredCommands before
 * appending the item, so the dispatcher can map a clicked id back to its command. Popup returns a
 * builder for the new submenu, so a chain continued after Popup fills the submenu, not the parent.
 * Some items appear only when Bayes is on or a SpamCop registration exists.
 */
#include "plugin/core/menus.hpp"

#include <string>
#include <string_view>

#include "platform/menu.hpp"
#include "plugin/core/commands.hpp"
#include "plugin/core/process_state.hpp"
#include "plugin/host/kestrix_api.hpp"
#include "sparrel/messages.hpp"

namespace sparrel {
namespace {

// Appends to one menu, registering each item with the host first.
class MenuBuilder {
 public:
  // Holds only the menu handle, the menu type and the dispatcher; a copy appends to the same menu.
  MenuBuilder(platform::MenuHandle menu, int type, KXCommandProc dispatch)
      : menu_(menu), type_(type), dispatch_(dispatch) {}

  MenuBuilder& Separator() {
    platform::AppendSeparator(menu_);
    return *this;
  }
  MenuBuilder& Item(std::string_view text, std::string_view help, Command command) {
    const std::string h(help);
    // The id comes from the host and is stored under this builder's menu type, which is how
    // ClearMenu can later drop it.
    const int id = Api().KXA_RegisterCommand(h.c_str(), type_, dispatch_);
    RegisteredCommands().Add(type_, id, command);
    platform::AppendMenuItem(menu_, std::string(text), id);
    return *this;
  }
  MenuBuilder& Grayed(std::string_view text) {
    // Appended with id 0 and never registered, so the item maps to no command.
    platform::AppendMenuItem(menu_, std::string(text), 0, true);
    return *this;
  }
  // The returned builder targets the new popup; the parent builder is unchanged and must be kept
  // to add more items to the parent.
  MenuBuilder Popup(std::string_view text) {
    const auto popup = platform::NewPopupMenu();
    platform::AppendPopup(menu_, popup, std::string(text));
    return MenuBuilder(popup, type_, dispatch_);
  }

 private:
  platform::MenuHandle menu_;
  int type_;
  KXCommandProc dispatch_;
};

void BuildMainMenu(platform::MenuHandle menu, KXCommandProc dispatch) {
  // Positions 4 and 3 of the host's main menu; if either submenu is missing, its items are skipped
  // silently.
  if (auto stats = platform::SubMenuAt(menu, 4))
    MenuBuilder(stats, kMainMenu, dispatch).Separator().Item(msg::kMenuStatistics, msg::kHelpStatistics, Command::Statistics);
  if (auto tools = platform::SubMenuAt(menu, 3))
    MenuBuilder(tools, kMainMenu, dispatch)
        .Separator()
        .Item(msg::kMenuRegisterSpamMain, msg::kHelpRegisterSpamAddress, Command::RegisterSpam)
        .Item(msg::kMenuSituationCheckMain, msg::kHelpSituationCheck, Command::SituationCheck);
}

// Only the separator goes on `list`; every item after Popup lands in the learn submenu.
void BuildLearnPopup(MenuBuilder& list) {
  list.Separator()
      .Popup(msg::kMenuLearnPopup)
      .Item(msg::kMenuSpamLearn, msg::kHelpSpamLearn, Command::SpamLearn)
      .Item(msg::kMenuCleanLearn, msg::kHelpCleanLearn, Command::CleanLearn)
      .Separator()
      .Item(msg::kMenuSpamUnlearn, msg::kHelpSpamUnlearn, Command::SpamUnlearn)
      .Item(msg::kMenuCleanUnlearn, msg::kHelpCleanUnlearn, Command::CleanUnlearn)
      .Separator()
      .Item(msg::kMenuSpamLearnMany, msg::kHelpSpamLearnMany, Command::SpamLearnMany)
      .Item(msg::kMenuCleanLearnMany, msg::kHelpCleanLearnMany, Command::CleanLearnMany)
      .Separator()
      .Item(msg::kMenuExtractUrls, msg::kHelpExtractUrls, Command::ExtractUrls);
}

void BuildMailListMenu(platform::MenuHandle menu, KXCommandProc dispatch) {
  // Read once; with Bayes off, the test-judge item, the learn popup and the auto-learn item are
  // all left out.
  const bool bayes = CurrentSettings().BayesOn();
  MenuBuilder list(menu, kMailListMenu, dispatch);
  list.Separator().Item(msg::kMenuRejudge, msg::kHelpRejudge, Command::Rejudge);
  if (bayes) {
    list.Item(msg::kMenuTestJudge, msg::kHelpTestJudge, Command::TestJudge);
    BuildLearnPopup(list);
  }
  list.Separator()
      .Popup(msg::kMenuWhitePopup)
      .Item(msg::kMenuWhiteTo, msg::kHelpWhiteTo, Command::WhiteTo)
      .Item(msg::kMenuWhiteFrom, msg::kHelpWhiteFrom, Command::WhiteFrom)
      .Separator()
      .Item(msg::kMenuWhiteIp, msg::kHelpWhiteIp, Command::WhiteIp);
  list.Separator().Item(msg::kMenuRegisterSpamList, msg::kHelpRegisterSpamMail, Command::RegisterSpam);
  if (bayes) list.Item(msg::kMenuAutoLearn, msg::kHelpAutoLearn, Command::AutoLearn);
  list.Separator()
      .Popup(msg::kMenuInvestigatePopup)
      .Item(msg::kMenuHeaderCheck, msg::kHelpHeaderCheck, Command::HeaderCheck)
      .Separator()
      .Item(msg::kMenuSituationCheckList, msg::kHelpSituationCheck, Command::SituationCheck);
  // Kept in a named builder because the SpamCop item is chosen after the chain ends.
  auto report = list.Popup(msg::kMenuReportPopup);
  report.Item(msg::kMenuAbuse, msg::kHelpAbuse, Command::Abuse)
      .Separator()
      .Item(msg::kMenuSendEtc, msg::kHelpSendEtc, Command::SendEtc)
      .Separator();
  // Without a SpamCop account the item is there, gray, and does nothing.
  if (CurrentSettings().spamCopReg.empty())
    report.Grayed(msg::kMenuSpamCop);
  else
    report.Item(msg::kMenuSpamCop, msg::kHelpSpamCop, Command::SpamCop);
}

}  // namespace

void BuildMenu(KXHANDLE menu, int menuType, KXCommandProc dispatch) {
  // Clearing first keeps a rebuilt menu from leaving stale ids behind; an unknown type only
  // clears.
  RegisteredCommands().ClearMenu(menuType);
  const auto handle = static_cast<platform::MenuHandle>(menu);
  switch (menuType) {
    case kMainMenu: BuildMainMenu(handle, dispatch); break;
    case kMailListMenu: BuildMailListMenu(handle, dispatch); break;
    case kFolderTreeMenu:
      MenuBuilder(handle, menuType, dispatch).Separator().Item(msg::kMenuFolderWhite, msg::kHelpFolderWhite, Command::FolderWhite);
      break;
    case kMessageViewMenu:
      MenuBuilder(handle, menuType, dispatch)
          .Separator()
          .Item(msg::kMenuWebCheck, msg::kHelpWebCheck, Command::WebCheck)
          .Item(msg::kMenuSituationCheckView, msg::kHelpSituationCheck, Command::SituationCheck)
          .Item(msg::kMenuRegisterSpamView, msg::kHelpRegisterSpamView, Command::RegisterSpam);
      break;
    default: break;
  }
}

}  // namespace sparrel
