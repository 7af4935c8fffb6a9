/*
 * Tests for the process-wide clipboard and for window menus. The clipboard tests cover owners,
 * format data, text and a failed allocation; the menu test covers a menu bar attached to a window.
 * The fixture's destructor closes the clipboard until it is no longer open, then empties it, so
 * each clipboard test starts closed and empty whatever it left behind. Clipboard calls follow one
 * order: open, then set or read, then close. The menu test builds a pop-up, hangs it on a bar,
 * attaches the bar, and destroys the window before freeing the bar.
 */
#include <gtest/gtest.h>

#include "platform/clipboard.hpp"
#include "platform/desktop_windows.hpp"
#include "platform/menu.hpp"

namespace {

using namespace platform;

// The clipboard is one per process: every test leaves it closed and empty.
class Clipboard : public ::testing::Test {
 protected:
  // Closing in a loop first means that an open left behind by a failed assertion cannot block the
  // OpenClipboard that empties the data.
  ~Clipboard() override {
    while (ClipboardOpen()) CloseClipboard();
    OpenClipboard();
    EmptyClipboard();
    CloseClipboard();
  }
};

// Setting and emptying fail while the clipboard is closed. A second owner is refused while the
// first holds it. When the same owner opens again, one close is enough, because the next
// CloseClipboard returns false.
TEST_F(Clipboard, OneOwnerAtATimeAndDataOnlyWhileOpen) {
  EXPECT_FALSE(EmptyClipboard());
  EXPECT_FALSE(SetClipboardText("x"));
  EXPECT_TRUE(ClipboardFormats().empty());
  ASSERT_TRUE(OpenClipboard(0x501));
  EXPECT_FALSE(OpenClipboard(0x502));
  EXPECT_TRUE(OpenClipboard(0x501));
  EXPECT_TRUE(CloseClipboard());
  EXPECT_FALSE(CloseClipboard());
  EXPECT_TRUE(OpenClipboard(0x502));
  EXPECT_TRUE(CloseClipboard());
}

TEST_F(Clipboard, KeepsEveryFormatsBytesAndTextWithItsNul) {
  ASSERT_TRUE(OpenClipboard());
  ASSERT_TRUE(SetClipboardText("\x83\x65\x83\x58\x83\x67 text"));  // CP932 bytes pass unchanged
  const std::string binary("a\0b\xff", 4);
  auto block = AllocateGlobalBlock(binary.size());
  ASSERT_TRUE(block);
  EXPECT_EQ(block->bytes, std::vector<char>(4, '\0'));  // zero-initialised
  std::copy(binary.begin(), binary.end(), block->bytes.begin());
  ASSERT_TRUE(SetClipboardData(49200, std::move(*block)));
  // Formats are listed in the order they were set.
  EXPECT_EQ(ClipboardFormats(), (std::vector<ClipboardFormat>{kClipboardText, 49200}));
  // Text data comes back with its terminating NUL, one byte longer than the text; ClipboardText
  // gives the text without it.
  EXPECT_EQ(ClipboardData(kClipboardText), std::string("\x83\x65\x83\x58\x83\x67 text") + '\0');
  EXPECT_EQ(ClipboardText(), "\x83\x65\x83\x58\x83\x67 text");
  EXPECT_EQ(ClipboardData(49200), binary);
  ASSERT_TRUE(EmptyClipboard());
  EXPECT_FALSE(ClipboardText());
  EXPECT_FALSE(ClipboardHasFormat(49200));
  CloseClipboard();
}

TEST_F(Clipboard, AFailedAllocationSetsNothing) {
  ASSERT_TRUE(OpenClipboard());
  SetClipboardText("kept");
  // This arms a single failure, and the text set before it must survive the failed set.
  FailNextGlobalAllocation();
  EXPECT_FALSE(SetClipboardText("lost"));
  EXPECT_EQ(ClipboardText(), "kept");
  EXPECT_TRUE(AllocateGlobalBlock(1));  // only the next one fails
  CloseClipboard();
}

TEST(WindowMenus, MenuBarAndGreyedItems) {
  const WindowHandle window = CreateDesktopWindow("MenuTestFrame", 0);
  const MenuHandle bar = NewMenu(), edit = NewPopupMenu();
  AppendMenuItem(edit, "Copy", 57634, true);
  AppendPopup(bar, edit, "Edit");
  EXPECT_EQ(WindowMenu(window), 0);
  ASSERT_TRUE(SetWindowMenu(window, bar));
  EXPECT_EQ(WindowMenu(window), bar);
  EXPECT_TRUE(SetMenuItemGrayed(edit, 57634, false));
  EXPECT_FALSE(MenuItems(edit)[0].grayed);
  EXPECT_FALSE(SetMenuItemGrayed(edit, 57635, true));
  // Item 0 of the bar is the Edit pop-up, which has no command id to grey, so the call fails.
  EXPECT_FALSE(SetMenuItemGrayed(bar, 0, true));  // a pop-up is no command
  DestroyDesktopWindow(window);
  // Once the window is destroyed, its menu reads back as 0 and no bar can be attached to it.
  EXPECT_EQ(WindowMenu(window), 0);
  EXPECT_FALSE(SetWindowMenu(window, bar));
  FreeMenu(bar);
}

}  // namespace
