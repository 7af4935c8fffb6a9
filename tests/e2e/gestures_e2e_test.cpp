#include <gtest/gtest.h>

#include <fstream>

#include "sim_session.hpp"
#include "tests/support/text_in_order.hpp"

namespace sparrel {
namespace {

// The plug-in's process-wide lists are left for the process's end, and the
// unload makes them unreachable: a leak check at exit would fail every
// session, whatever the gestures do.
constexpr const char* kNoLeakCheckAtUnload = "ASAN_OPTIONS=detect_leaks=0 ";

// A person drags in the message view and presses a hot key, with the
// gestures switched on and a header-check key of their own stored.
TEST(GesturesThroughHost, AGestureAndAHotKeyRunTheirCommands) {
  test::SimSession sim;
  sim.environment = kNoLeakCheckAtUnload;
  sim.PrepareStartedPlugin(
      "[Set]\r\nMouseG=On\r\nMDown=10\r\nMRight=20\r\nUseHotKeyAA=0\r\nHotKeyAAA=Shift+Ctrl+E\r\n"
      "[Debug]\r\nLogging=True\r\n");
  const std::string script = sim.Data() + "/script.txt";
  std::ofstream(script, std::ios::binary) << "drag 100 100 130 160\n"  // down: mark as read
                                             "drag 100 100 120 110\n"  // a click: the menu opens
                                             "hotkey Shift+Ctrl+E --background\n"
                                             "hotkey Shift+Ctrl+E\n"
                                             "drag 300 50 -20 50\n"    // out of the window to the left: maximise the view
                                             "drag 100 100 300 100\n";  // right: minimise
  // The hot key runs the header investigation: its question is answered No,
  // so no web window opens.
  const std::string answers = sim.Data() + "/answers.txt";
  std::ofstream(answers, std::ios::binary) << "no\n";
  int status = -1;
  const std::string out = sim.Run("--answers " + answers + " script " + script, &status);
  EXPECT_EQ(status, 0) << out;
  // Results (stdout) and what the mail client did (stderr) each in order.
  EXPECT_TRUE(test::InOrder(out, {"drag\tno menu", "drag\tmenu opened", "hotkey\tShift+Ctrl+E\theld",
                                  "hotkey\tShift+Ctrl+E\theld", "drag\tno menu", "drag\tno menu"}));
  EXPECT_TRUE(test::InOrder(out, {"[command] SetRead: the selected mails were marked as read",
                                  "[command] MaximizeView", "[window] the main window was minimised"}));
  const std::string log = sim.PluginText("Sparrel.log");
  EXPECT_TRUE(test::InOrder(log, {" [Start]MouseG Start\r\n", " [MouseGestureHook]MDOWN", " [Command]SetRead Start",
                                  " [MouseGesture]SetRead OK!", " [HotKey]CmdCheck OK!", " [MouseGestureHook]MLEFT",
                                  " [MouseGesture]MaximizeView OK!",
                                  " [MouseGestureHook]MRIGHT", " [MouseGesture]Kestrix! Minimiz OK!"}))
      << log;
  // The key pressed with another program in front ran nothing.
  EXPECT_EQ(log.find(" [HotKey]CmdCheck OK!"), log.rfind(" [HotKey]CmdCheck OK!"));
}

TEST(GesturesThroughHost, OffThePathTheViewIsFoundByItsClassName) {
  test::SimSession sim;
  sim.environment = kNoLeakCheckAtUnload;
  sim.PrepareStartedPlugin("[Set]\r\nMouseG=On\r\nMDown=10\r\n[Debug]\r\nLogging=True\r\n");
  int status = -1;
  const std::string out = sim.Run("--no-view-path drag 0 0 0 100", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("[command] SetRead"), std::string::npos) << out;
  const std::string log = sim.PluginText("Sparrel.log");
  EXPECT_NE(log.find(" [Start]MouseG Start(Another View)"), std::string::npos) << log;
  EXPECT_NE(log.find(" [WindowHandle]ClassName VelaEditWindowClass"), std::string::npos);
}

}  // namespace
}  // namespace sparrel
