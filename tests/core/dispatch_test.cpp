/*
 * Tests for the command dispatcher: which guard refuses a menu command and what it logs, the
 * checks on the list directory and the connection, refused nested and concurrent commands, menus
 * built from the settings, and the once-a-minute tick. The fixture replaces every command handler
 * with a recorder, so `ran` shows exactly which commands got past dispatch. Menu item IDs are
 * found by building a real menu and searching it by item text.
 */
#include <gtest/gtest.h>

#include "tests/support/plugin_environment.hpp"
#include "platform/fake/fake_http_client.hpp"
#include "platform/files.hpp"
#include "platform/menu.hpp"
#include "platform/message_pump.hpp"
#include "plugin/app/command_table.hpp"
#include "plugin/app/dispatch.hpp"
#include "plugin/app/periodic.hpp"
#include "plugin/core/block_list_lock.hpp"
#include "plugin/core/http_request.hpp"
#include "plugin/core/menus.hpp"
#include "plugin/core/text.hpp"
#include "sparrel/messages.hpp"

namespace sparrel {
namespace {

class DispatchTest : public ::testing::Test {
 protected:
  // Logging is on so every test can read its guard lines back through LogText.
  DispatchTest() {
    CurrentSettings().logging = "True";
    // A non-empty list-server host counts as a known directory.
    // UnknownDirectoryNeedsAConnectionFirst clears it to reach the connection check.
    CurrentSettings().directory.spip = "list.example";  // the directory is known
    // PluginContext starts without a BlockListLock, so the fixture creates one for the guard and
    // tick tests to take and release.
    BlockLists().lock = std::make_unique<BlockListLock>("SparrelTest");
    Handlers() = CommandHandlers{};
    for (std::size_t i = 0; i < static_cast<std::size_t>(Command::Count); ++i)
      Handlers().run[i] = [this, i] {
        ran.push_back(static_cast<Command>(i));
        return result;
      };
  }
  ~DispatchTest() override {
    BlockLists().lock.reset();
    Handlers() = CommandHandlers{};
  }
  // Builds the mail list's menu and answers the ID of the item with `text`.
  int IdOf(std::string_view text, int type = kMailListMenu) {
    // A fresh menu is built on every call, so the ID reflects the settings as they are at that
    // moment.
    const auto menu = platform::NewMenu();
    BuildMenu(menu, type, &DispatchCommand);
    return FindId(menu, text);
  }
  // Searches depth first into popups. It returns 0 when no item has that text, so a failed search
  // in a popup moves on to the next item, and tests treat 0 as "absent".
  static int FindId(platform::MenuHandle menu, std::string_view text) {
    for (const auto& item : platform::MenuItems(menu)) {
      if (item.text == text) return item.commandId;
      if (item.popup)
        if (int id = FindId(item.popup, text)) return id;
    }
    return 0;
  }
  std::string LogText() const { return platform::ReadFile(env.PluginFolder() + "Sparrel.log").value_or(""); }

  test::PluginEnvironment env;
  std::vector<Command> ran;
  int result = 0;
};

// Each guard flag is set alone for one dispatch and then cleared, so each refusal comes from a
// single guard. Only the final dispatch, with every guard clear, reaches the handler.
TEST_F(DispatchTest, GuardsRefuseInOrderAndLogTheirLines) {
  const int id = IdOf(msg::kMenuRejudge);
  ASSERT_NE(id, 0);
  State().flags.startupInProgress = true;
  RunDispatch(id);
  State().flags.startupInProgress = false;
  BlockLists().lock->Take();
  RunDispatch(id);
  BlockLists().lock->Release();
  State().flags.retrievalInProgress = true;
  RunDispatch(id);
  State().flags.retrievalInProgress = false;
  State().flags.commandRunning = true;
  RunDispatch(id);
  State().flags.commandRunning = false;
  EXPECT_TRUE(ran.empty());
  const std::string log = LogText();
  const auto a = log.find(" [CmdProc]Not Start..."), b = log.find(" [CmdProc]Busy..."),
             c = log.find(" [CmdProc]Busy2..."), d = log.find(" [CmdProc]Busy3...");
  // The npos check on d plus a < b < c < d also proves a, b and c were found, because npos is the
  // largest size_t.
  ASSERT_NE(d, std::string::npos);
  EXPECT_TRUE(a < b && b < c && c < d);
  RunDispatch(id);
  EXPECT_EQ(ran, std::vector<Command>{Command::Rejudge});
  EXPECT_NE(LogText().find(" [CmdProc]Judgement Spam"), std::string::npos);
}

TEST_F(DispatchTest, CommandChosenWhileAnotherPumpsMessagesIsRefused) {
  const auto menu = platform::NewMenu();
  BuildMenu(menu, kMailListMenu, &DispatchCommand);
  const int many = FindId(menu, msg::kMenuSpamLearnMany);
  const int rejudge = FindId(menu, msg::kMenuRejudge);
  // The replaced handler records nothing itself. Any entry in `ran` would have to come from the
  // nested rejudge, which must be refused with Busy3 while this command is running.
  Handlers()[Command::SpamLearnMany] = [&] {
    platform::PostEvent([&] { RunDispatch(rejudge); });
    platform::PumpMessages();
    return 0;
  };
  RunDispatch(many);
  EXPECT_TRUE(ran.empty());
  EXPECT_NE(LogText().find(" [CmdProc]Busy3..."), std::string::npos);
  // After the outer command returns, the running flag is cleared again.
  EXPECT_FALSE(State().flags.commandRunning);
  EXPECT_EQ(env.ui.boxes.at(0).caption, msg::kCaptionSpamLearnMany);
}

TEST_F(DispatchTest, RegisterSpamWhileSendingLogsBusy) {
  const int id = IdOf(msg::kMenuRegisterSpamList);
  State().flags.serverSendBusy = true;
  RunDispatch(id);
  EXPECT_TRUE(ran.empty());
  EXPECT_NE(LogText().find(" [ComdProc]SpamRegist Busy..."), std::string::npos);
  EXPECT_NE(LogText().find(" [CmdProc]End..."), std::string::npos);
}

TEST_F(DispatchTest, UnknownDirectoryNeedsAConnectionFirst) {
  // The list-server host was emptied (a changed list size); the rest of the directory does not count.
  CurrentSettings().directory.spip.clear();
  CurrentSettings().directory.spamCheckHost = "check.example";
  env.network.connected = false;
  int downloads = 0;
  // The comma operator counts the call and still returns 0.
  Handlers().downloadBlockList = [&] { return ++downloads, 0; };
  RunDispatch(IdOf(msg::kMenuRejudge));
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(env.ui.boxes.at(0).text, msg::kConnectFirst);
  env.network.connected = true;
  RunDispatch(IdOf(msg::kMenuRejudge));
  EXPECT_EQ(downloads, 1);
  EXPECT_EQ(ran.size(), 1u);
  EXPECT_FALSE(State().flags.versionCheckRequested);
}

// A command chosen while the settings dialog's download waits for its reply:
// no second request, so no failed version check that ends the service.
TEST_F(DispatchTest, ACommandWhileARequestWaitsIsRefused) {
  CurrentSettings().directory.spip.clear();
  env.network.connected = true;
  int downloads = 0;
  Handlers().downloadBlockList = [&] { return ++downloads, 0; };
  platform::FakeHttpClient::Record http;
  http.answer = [&](const std::string&) {
    // Id 1 need not name any command: the refusal must happen during the pending request. The test
    // then checks that no download starts and that the service is not marked unavailable.
    RunDispatch(1);  // the guards come before the command is looked up
    return platform::FakeHttpClient::Body("OK");
  };
  HttpClient().UseClient(std::make_unique<platform::FakeHttpClient>(http));
  HttpClient().Get("http://list.invalid/kxlist/Sparrel.dif");
  HttpClient().UseClient(platform::NewHttpClient());  // the record above goes with this test
  EXPECT_EQ(downloads, 0);
  EXPECT_FALSE(State().flags.serviceUnavailable);
  EXPECT_NE(LogText().find(" [CmdProc]Busy..."), std::string::npos);
}

TEST_F(DispatchTest, FolderSendersAreNotTakenFromTopOrTrashFolders) {
  const int id = IdOf(msg::kMenuFolderWhite, kFolderTreeMenu);
  auto& host = env.host.host();
  // The mailbox's top folder and then the trash are both refused, with no log line written. Only a
  // folder resolved inside the current mailbox runs the command.
  ASSERT_TRUE(host.SetCurrentFolder("Main.mb\\"));  // shown as "[Main]"
  RunDispatch(id);
  ASSERT_TRUE(host.SetCurrentFolder("trash"));
  RunDispatch(id);
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(LogText().find("White List Add(Folder)"), std::string::npos);
  ASSERT_TRUE(env.host.store().ResolveFolder("Friends", host.currentMailbox, false, true));
  ASSERT_TRUE(host.SetCurrentFolder("Friends"));
  RunDispatch(id);
  EXPECT_EQ(ran, std::vector<Command>{Command::FolderWhite});
}

TEST_F(DispatchTest, UnlearningAJapaneseMailExplainsWhy) {
  // Every recorded handler returns 100 here, and dispatch turns that return code into the box
  // saying the Japanese mail is excluded.
  result = 100;
  RunDispatch(IdOf(msg::kMenuSpamUnlearn));
  EXPECT_EQ(env.ui.boxes.at(0).text, msg::kJapaneseMailExcluded);
}

TEST_F(DispatchTest, MenusFollowTheSettings) {
  const auto menu = platform::NewMenu();
  BuildMenu(menu, kMailListMenu, &DispatchCommand);
  EXPECT_NE(FindId(menu, msg::kMenuTestJudge), 0);
  // Without an account the SpamCop item is gray and has no command.
  bool grayed = false;
  // `grayed` keeps the verdict for the last matching SpamCop item found in the report popup.
  for (const auto& popup : platform::MenuItems(menu))
    if (popup.text == msg::kMenuReportPopup)
      for (const auto& item : platform::MenuItems(popup.popup))
        if (item.text == msg::kMenuSpamCop) grayed = item.grayed && item.commandId == 0;
  EXPECT_TRUE(grayed);

  // Turning Bayes off removes every learning and judging item, and a registered SpamCop account
  // gives that item a command ID.
  CurrentSettings().bayes.bayesOn = "False";
  CurrentSettings().spamCopReg = "yes";
  const auto again = platform::NewMenu();
  BuildMenu(again, kMailListMenu, &DispatchCommand);
  EXPECT_EQ(FindId(again, msg::kMenuTestJudge), 0);
  EXPECT_EQ(FindId(again, msg::kMenuSpamLearn), 0);
  EXPECT_EQ(FindId(again, msg::kMenuAutoLearn), 0);
  EXPECT_NE(FindId(again, msg::kMenuSpamCop), 0);
}

TEST_F(DispatchTest, TickGuardsAndStuckLockRelease) {
  State().flags.startupInProgress = true;
  // A tick during startup does nothing, returns 0 and logs its refusal.
  EXPECT_EQ(OnEveryMinute(), 0);
  State().flags.startupInProgress = false;
  EXPECT_NE(LogText().find(" [EveryMinute]Not Start..."), std::string::npos);
  // The first tick leaves a held lock alone; the second tick releases it.
  BlockLists().lock->Take();
  OnEveryMinute();
  EXPECT_TRUE(BlockLists().lock->Held());
  OnEveryMinute();
  EXPECT_FALSE(BlockLists().lock->Held());
  State().flags.retrievalInProgress = true;
  EXPECT_EQ(OnEveryMinute(), 1);
}

}  // namespace
}  // namespace sparrel
