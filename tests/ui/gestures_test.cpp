// Mouse gestures and hot keys against a model of the mail client's windows:
// the main window with the usual path down to the message view, whose
// procedure opens the context menu on a right-button release as the
// system's default procedure does.
#include "plugin/ui/gestures.hpp"

#include <gtest/gtest.h>

#include <tuple>

#include "platform/desktop_windows.hpp"
#include "platform/message_pump.hpp"
#include "platform/profile.hpp"
#include "plugin/core/block_list_lock.hpp"
#include "plugin/core/process_state.hpp"
#include "plugin/ui/plugin_forms.hpp"
#include "plugin/ui/settings/settings_dialog.hpp"
#include "platform/fake/scripted_form_host.hpp"
#include "tests/support/plugin_environment.hpp"
#include "tests/support/text_in_order.hpp"

namespace sparrel {
namespace {

using platform::MessageKind;
using platform::WindowHandle;
using platform::WindowMessage;

// The mail client's windows; `withPath` false puts the message view under
// other windows, so that only the enumeration finds it.
struct HostWindows {
  // With `withPath` the view sits under main, two AfxMDIFrame42s and a #32770. Otherwise it sits
  // under Splitter and Pane, beside an empty AfxMDIFrame42s.
  explicit HostWindows(bool withPath = true, const char* viewClass = "VelaEditWindowClass") {
    main = platform::CreateDesktopWindow("Kestrix2MainFrame", 0);
    WindowHandle parent = main;
    if (withPath) {
      for (const char* c : {"AfxMDIFrame42s", "AfxMDIFrame42s", "#32770"}) parent = platform::CreateDesktopWindow(c, parent);
    } else {
      platform::CreateDesktopWindow("AfxMDIFrame42s", main);
      parent = platform::CreateDesktopWindow("Pane", platform::CreateDesktopWindow("Splitter", main));
    }
    view = platform::CreateDesktopWindow(viewClass, parent, [this](const WindowMessage& m) {
      // A release that reaches the view asks for the menu. Each ContextMenu counts one opened
      // menu, so `menusOpened` shows whether the hook let the release through.
      if (m.kind == MessageKind::RButtonUp) platform::SendWindowMessage({m.window, MessageKind::ContextMenu, 0, 0});
      if (m.kind == MessageKind::ContextMenu) ++menusOpened;
    });
    // Main is put in front because hot keys only fire while the mail client is in front.
    platform::SetForegroundWindow(main);
  }
  ~HostWindows() {
    // Clears the foreground first, so a later test does not start with a destroyed handle in
    // front.
    platform::SetForegroundWindow(0);
    platform::DestroyDesktopWindow(main);
  }
  // The view procedure captures `this`; a copy would leave that procedure counting into the
  // original object.
  HostWindows(const HostWindows&) = delete;
  HostWindows& operator=(const HostWindows&) = delete;

  void Post(MessageKind kind, int x = 0, int y = 0) {
    // The position goes into the message's last field as two signed words. Pumping at once means
    // the hook and the view procedure have both run when Post returns.
    platform::PostWindowMessage({view, kind, 0, platform::PackPosition(x, y)});
    platform::PumpMessages();
  }
  void Drag(int x0, int y0, int x1, int y1) {
    // Only the down and up points are sent, with no moves between them, so the direction comes
    // from these two points alone.
    Post(MessageKind::RButtonDown, x0, y0);
    Post(MessageKind::RButtonUp, x1, y1);
  }

  WindowHandle main = 0, view = 0;
  int menusOpened = 0;
};

class GestureTest : public ::testing::Test {
 protected:
  // Turns logging on and replaces each command handler with one that records what ran. The
  // destructor removes the hook, ends any menu suppression and clears the handler pointer, so no
  // state points into a destroyed fixture.
  GestureTest() {
    State().settings.logging = "True";
    for (std::size_t i = 0; i < handlers.run.size(); ++i) {
      handlers.run[i] = [this, i] {
        // `handlers.run` is indexed by Command, so index i is cast back to the command it belongs
        // to.
        ran.push_back(static_cast<Command>(i));
        return 0;
      };
    }
    handlers.bayesCheck = [this](int mode) {
      judgedWithMode.push_back(mode);
      return 0;
    };
    SetGestureCommandHandlers(&handlers);
  }
  ~GestureTest() override {
    RemoveGestureHook();
    EndContextMenuSuppression();
    SetGestureCommandHandlers(nullptr);
  }
  std::string LogText() { return env.PluginFile("Sparrel.log"); }
  const std::vector<std::string>& HostCommands() { return env.host.host().hostCommands; }

  test::PluginEnvironment env;
  CommandHandlers handlers;
  std::vector<Command> ran;
  std::vector<int> judgedWithMode;
};

// The first matching rule wins, in the order down, right, left, up, and each needs more than 40
// pixels. (100, 41) is Down even though the x move is larger, (100, 40) falls through to Right,
// and a move of exactly 40 gives None.
TEST(GestureDirection, FirstRuleOfDownRightLeftUpForMoreThan40Pixels) {
  using D = GestureDirection;
  const std::tuple<int, int, D> cases[] = {
      {100, 41, D::Down},  {100, 40, D::Right}, {41, -100, D::Right}, {-41, -100, D::Left}, {0, -41, D::Up},
      {40, 0, D::None},    {-40, 0, D::None},   {0, 40, D::None},     {0, -40, D::None},    {40, -40, D::None},
  };
  for (const auto& [dx, dy, expected] : cases)
    EXPECT_EQ(DirectionOf(200, 200, 200 + dx, 200 + dy), expected) << dx << "," << dy;
}

TEST(GesturePositions, WordsOfThePositionAreSignedClientCoordinates) {
  // The two extreme words, -32768 and 32767, must come back with their signs.
  for (const auto& [x, y] : {std::pair{-1, -32768}, std::pair{32767, 0}, std::pair{-60, 300}}) {
    const auto packed = platform::PackPosition(x, y);
    EXPECT_EQ(platform::PositionX(packed), x);
    EXPECT_EQ(platform::PositionY(packed), y);
  }
}

// Each case runs with a new set of windows and a newly installed hook. Table index 25 or -1 runs
// nothing but still swallows the menu; a drag of exactly 40 is no gesture, so the menu opens.
TEST_F(GestureTest, DragsRunTheirDirectionsCommandAndSwallowOnlyThatMenu) {
  struct Case {
    const char* name;
    int x0, y0, x1, y1;
    int mDown;
    std::vector<std::string> commands;
    int menus;
  };
  const Case cases[] = {
      {"41 down and 100 right", 100, 100, 200, 141, 10, {"SetRead"}, 0},
      {"exactly 40 down", 100, 100, 100, 140, 10, {}, 1},
      {"stored index 25", 100, 100, 100, 200, 25, {}, 0},
      {"stored index -1", 100, 100, 100, 200, -1, {}, 0},
      // Left of the window: x is negative, not a long drag right (the right gesture is "Delete").
      {"out to the left", 5, 100, -60, 100, 10, {"ReplyAll"}, 0},
      {"out over the top", 100, 5, 100, -60, 10, {"Forward"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto& s = State().settings;
    // With mDown 10 a drag down runs SetRead. mLeft 4 and mTop 5 give the commands of the two
    // drags that leave the window, and mRight 9 gives Delete.
    s.mDown = c.mDown, s.mRight = 9, s.mLeft = 4, s.mTop = 5;
    HostWindows windows;
    ASSERT_TRUE(InstallGestureHook());
    env.host.host().hostCommands.clear();
    windows.Drag(c.x0, c.y0, c.x1, c.y1);
    EXPECT_EQ(HostCommands(), c.commands);
    EXPECT_EQ(windows.menusOpened, c.menus);
    // Removed per case, so a menu swallowed in one case does not carry its suppression over to the
    // next set of windows.
    RemoveGestureHook();
    EndContextMenuSuppression();
  }
  EXPECT_TRUE(test::InOrder(LogText(), {" [MouseGestureHook]RBUTTON_DOWN", " [MouseGestureHook]RBUTTON_UP",
                                            " [MouseGestureHook]MDOWN", " [MouseGesture]Start", " [Command]SetRead Start",
                                            " [Command]OK", " [MouseGesture]SetRead OK!"}));
}

// A gesture leaves the suppression active and no menu opens. Any other message for the view ends
// it, and a two-pixel drag is then a plain click that opens the menu.
TEST_F(GestureTest, TheNextMessageForTheViewEndsTheSuppression) {
  State().settings.mDown = 10;
  HostWindows windows;
  InstallGestureHook();
  windows.Drag(10, 10, 10, 100);
  EXPECT_TRUE(ContextMenuSuppressionActive());
  EXPECT_EQ(windows.menusOpened, 0);
  windows.Post(MessageKind::Other);
  EXPECT_FALSE(ContextMenuSuppressionActive());
  windows.Drag(10, 10, 12, 12);  // a click: the menu opens again
  EXPECT_EQ(windows.menusOpened, 1);
}

// While a send is busy the hook ignores the gesture and lets the menu open. A command that pumps
// messages and drags again meets the hook's own re-entry check. RunGestureCommand refuses when the
// flag is set or when this process holds the block list's lock.
TEST_F(GestureTest, ABusyPlugInIgnoresTheGestureAndTheMenuOpens) {
  State().settings.mDown = 10;
  HostWindows windows;
  InstallGestureHook();
  State().flags.serverSendBusy = true;
  windows.Drag(10, 10, 10, 100);
  State().flags.serverSendBusy = false;
  EXPECT_TRUE(HostCommands().empty());
  EXPECT_EQ(windows.menusOpened, 1);
  EXPECT_NE(LogText().find(" [MouseGestureHook]Busy(SpamRegUse)"), std::string::npos);

  // A command that pumps messages meets the next gesture while it runs.
  handlers[Command::RegisterSpam] = [&] {
    windows.Drag(10, 10, 10, 100);
    return 0;
  };
  // Index 0 runs RegisterSpam, the handler above, which drags again while it is still running.
  State().settings.mDown = 0;
  windows.Drag(10, 10, 10, 100);
  EXPECT_NE(LogText().find(" [MouseGestureHook]Busy(MGBool)"), std::string::npos);
  EXPECT_TRUE(HostCommands().empty());

  State().flags.serverSendBusy = true;
  EXPECT_FALSE(RunGestureCommand(10));
  EXPECT_NE(LogText().find(" [MouseGesture]Busy(SpamRegUse)"), std::string::npos);
  State().flags.serverSendBusy = false;

  // The block list's lock held by this process (a download or a rebuild).
  BlockLists().lock = std::make_unique<BlockListLock>("SparrelTest-GestureBusy");
  BlockLists().lock->Take();
  const int menus = windows.menusOpened;
  State().settings.mDown = 10;
  windows.Drag(10, 10, 10, 100);
  EXPECT_FALSE(RunGestureCommand(10));
  // Released before the checks, so the lock is not left held for later tests.
  BlockLists().lock.reset();
  EXPECT_TRUE(HostCommands().empty());
  EXPECT_EQ(windows.menusOpened, menus + 1);
  EXPECT_TRUE(test::InOrder(LogText(), {" [MouseGestureHook]Busy(MutexLock)", " [MouseGesture]Busy(GetLock)"}));
}

// Right-button messages sent to a window other than the view run nothing and write no RBUTTON line
// to the log.
TEST_F(GestureTest, MessagesForOtherWindowsAreOnlyPassedOn) {
  State().settings.mDown = 10;
  HostWindows windows;
  InstallGestureHook();
  const WindowHandle other = platform::CreateDesktopWindow("Other", windows.main);
  platform::PostWindowMessage({other, MessageKind::RButtonDown, 0, platform::PackPosition(0, 0)});
  platform::PostWindowMessage({other, MessageKind::RButtonUp, 0, platform::PackPosition(0, 300)});
  platform::PumpMessages();
  EXPECT_TRUE(HostCommands().empty());
  EXPECT_EQ(LogText().find("RBUTTON"), std::string::npos);
}

// When the usual path is missing, InstallGestureHook returns false but still records the view
// found by the enumeration, and the log shows each step of the search. When no class matches, the
// target is 0.
TEST_F(GestureTest, WithoutTheUsualPathTheEnumerationFindsTheView) {
  {
    HostWindows windows(false, "XVelaEditWindowClass2");
    EXPECT_FALSE(InstallGestureHook());
    EXPECT_EQ(GestureTarget(), windows.view);
    EXPECT_TRUE(test::InOrder(LogText(), {" [WindowHandle]Main " + std::to_string(windows.main),
                                              " [WindowHandle]Sub1 ", " [WindowHandle]Sub2 0",
                                              " [WindowHandle]ClassName AfxMDIFrame42s",
                                              " [WindowHandle]ClassName XVelaEditWindowClass2",
                                              " [WindowHandle]VelaWindow " + std::to_string(windows.view)}));
  }
  HostWindows noView(false, "SomethingElse");
  EXPECT_FALSE(InstallGestureHook());
  EXPECT_EQ(GestureTarget(), 0u);
  EXPECT_NE(LogText().find(" [WindowHandle]VelaWindow 0"), std::string::npos);
}

// The five calls run two plugin commands and one Bayes check with mode 0. They also run two host
// commands and minimise the main window. No CmdWhiteLearn line is written.
TEST_F(GestureTest, TableEntriesRunPlugInCommandsHostCommandsAndTheMinimise) {
  HostWindows windows;
  InstallGestureHook();
  EXPECT_TRUE(RunGestureCommand(0));
  EXPECT_TRUE(RunGestureCommand(17));
  EXPECT_TRUE(RunGestureCommand(22));
  EXPECT_TRUE(RunGestureCommand(1));
  EXPECT_TRUE(RunGestureCommand(20));
  EXPECT_EQ(ran, (std::vector<Command>{Command::RegisterSpam, Command::CleanLearn}));
  EXPECT_EQ(judgedWithMode, std::vector<int>{0});
  EXPECT_EQ(HostCommands(), (std::vector<std::string>{"SetRead", "FilterSelected"}));
  EXPECT_TRUE(platform::WindowMinimised(windows.main));
  EXPECT_TRUE(test::InOrder(LogText(), {" [MouseGesture]SpamReg OK!", " [MouseGesture]CmdBayesCheck OK!",
                                            " [MouseGesture]FilterSelected OK!", " [MouseGesture]Kestrix! Minimiz OK!"}));
  EXPECT_EQ(LogText().find("CmdWhiteLearn"), std::string::npos);
}

// Slot 2 bound to Shift+Ctrl+E runs HeaderCheck. With another program in front the key is still
// held by the registration, but nothing runs. After UnregisterSystemHotKey the key is no longer
// held.
TEST_F(GestureTest, HotKeysFireOnlyWithTheMailClientInFront) {
  HostWindows windows;
  RegisterSystemHotKey(2, "Shift+Ctrl+E");
  platform::SetForegroundWindow(0);  // another program is in front
  EXPECT_TRUE(platform::PressHotKey(platform::kHotKeyControl | platform::kHotKeyShift, 'E'));
  platform::PumpMessages();
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(platform::ForegroundWindow(), 0u);

  platform::SetForegroundWindow(windows.main);
  platform::PressHotKey(platform::kHotKeyControl | platform::kHotKeyShift, 'E');
  platform::PumpMessages();
  EXPECT_EQ(ran, std::vector<Command>{Command::HeaderCheck});
  EXPECT_NE(LogText().find(" [HotKey]CmdCheck OK!"), std::string::npos);

  UnregisterSystemHotKey(2);
  EXPECT_FALSE(platform::PressHotKey(platform::kHotKeyControl | platform::kHotKeyShift, 'E'));
}

TEST(HotKeyText, KeysWithoutModifierAreTakenWithAlt) {
  const std::pair<const char*, const char*> cases[] = {
      {"Q", "Alt+Q"}, {"Alt+W", "Alt+W"}, {"ctrl+shift+e", "Shift+Ctrl+E"}, {"F5", "Alt+F5"}, {"Alt+", "Alt+"}};
  for (const auto& [typed, expected] : cases) EXPECT_EQ(HotKeyTextWithAlt(typed), expected) << typed;
  // Fixes the shortcut values the platform returns for two Alt keys.
  EXPECT_EQ(platform::TextToShortCut("Alt+Q"), 32849);
  EXPECT_EQ(platform::TextToShortCut("Alt+T"), 32852);
}

class HotKeySlotTest : public GestureTest {
 protected:
  // The settings dialog is shown through this scripted host, so saving and other dialog requests
  // go to `host`.
  HotKeySlotTest() { platform::forms::SetFormHost(&host); }
  ~HotKeySlotTest() override { platform::forms::SetFormHost(nullptr); }
  std::string Ini() const { return env.PluginFolder() + "Sparrel.ini"; }
  bool Press(unsigned modifiers, unsigned key) {
    // Returns whether a registration held the key. The pump makes the command run before Press
    // returns.
    const bool held = platform::PressHotKey(modifiers, key);
    platform::PumpMessages();
    return held;
  }
  platform::forms::ScriptedFormHost host;
};

// In the profile, "0" marks a slot in use and "-1" a deleted one, as the Apply test shows. Slots
// AA and AC are restored into their own edits and registered, and their use controls are disabled
// while UseHotKey stays enabled.
TEST_F(HotKeySlotTest, StoredKeysAreRestoredIntoTheirOwnSlotsAndRegistered) {
  HostWindows windows;
  ASSERT_TRUE(platform::WriteFileAtomic(
      Ini(), "[Set]\r\nFirstBoot=No\r\nUseHotKeyAA=0\r\nHotKeyAAA=Shift+Ctrl+E\r\nUseHotKeyAC=0\r\nHotKeyAAC=Alt+Y\r\n"));
  SettingsModel().Show();
  auto& f = SettingsModel().form();
  EXPECT_EQ(f.At("HotKeyAAA").text, "Shift+Ctrl+E");
  EXPECT_FALSE(f.At("UseHotKeyAA").enabled);
  EXPECT_EQ(f.At("HotKeyAAC").text, "Alt+Y");
  EXPECT_TRUE(f.At("UseHotKey").enabled);
  EXPECT_TRUE(Press(platform::kHotKeyControl | platform::kHotKeyShift, 'E'));
  EXPECT_TRUE(Press(platform::kHotKeyAlt, 'Y'));
  EXPECT_FALSE(Press(platform::kHotKeyAlt, 'Q'));  // slot 1 is not registered
  EXPECT_EQ(ran, (std::vector<Command>{Command::HeaderCheck, Command::Abuse}));
}

// Typing K and clicking UseHotKeyA turns the text into Alt+K and registers it. Apply writes "0"
// and the key to the profile. HotKeyDelete2 followed by Apply writes "-1" and frees the key.
TEST_F(HotKeySlotTest, RegistrationAndDeletionAreSavedByTheApplyButton) {
  HostWindows windows;
  SettingsModel().Show();
  auto& f = SettingsModel().form();
  ASSERT_EQ(f.ChoosePage(kPageOther), "");
  ASSERT_EQ(f.Type("HotKeyA", "K"), "");
  ASSERT_EQ(f.Click("UseHotKeyA"), "");
  EXPECT_EQ(f.At("HotKeyA").text, "Alt+K");
  ASSERT_EQ(f.Click(kApplyButton), "");
  auto ini = platform::Profile::Load(Ini());
  EXPECT_EQ(ini.Get("Set", "UseHotKeyA", ""), "0");
  EXPECT_EQ(ini.Get("Set", "HotKeyA", ""), "Alt+K");
  EXPECT_TRUE(Press(platform::kHotKeyAlt, 'K'));
  EXPECT_EQ(ran, std::vector<Command>{Command::AutoLearn});

  ASSERT_EQ(f.Click("HotKeyDelete2"), "");
  ASSERT_EQ(f.Click(kApplyButton), "");
  EXPECT_EQ(platform::Profile::Load(Ini()).Get("Set", "UseHotKeyA", ""), "-1");
  EXPECT_FALSE(Press(platform::kHotKeyAlt, 'K'));
}

// Checking MouseG after the fill shows one box about the restart. It does not install the hook,
// and it leaves MDown enabled.
TEST_F(HotKeySlotTest, TheGestureCheckBoxAnnouncesTheRestartAndLeavesTheHookAlone) {
  SettingsModel().Show();
  auto& f = SettingsModel().form();
  ASSERT_TRUE(env.ui.boxes.empty());  // filling the dialog says nothing
  ASSERT_EQ(f.Check("MouseG", true), "");
  ASSERT_EQ(env.ui.boxes.size(), 1u);
  EXPECT_EQ(env.ui.boxes[0].text, std::string(msg::kDlgMouseGRestart));
  EXPECT_FALSE(GestureHookInstalled());
  EXPECT_TRUE(f.At("MDown").enabled);
}

}  // namespace
}  // namespace sparrel
