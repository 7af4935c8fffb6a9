#include "plugin/report/web_check.hpp"

#include <gtest/gtest.h>

#include "platform/clipboard.hpp"
#include "platform/desktop_windows.hpp"
#include "platform/menu.hpp"
#include "platform/text_codec.hpp"
#include "plugin/report/clipboard_stack.hpp"
#include "tests/support/plugin_environment.hpp"

namespace {

using namespace sparrel;
using platform::Answer;

// A second, non-text format, so the restore is seen to bring back more than the text.
constexpr platform::ClipboardFormat kPicture = 49300;
// The explicit length keeps the embedded zero bytes, which a plain literal would cut off.
const std::string kPictureBytes("\x01\x00\xfe\x00", 4);

// Puts the user's content on the clipboard: a text and a picture format.
void PutUserContent(const std::string& text) {
  ASSERT_TRUE(platform::OpenClipboard(0x777));
  platform::EmptyClipboard();
  platform::SetClipboardText(text);
  auto block = platform::AllocateGlobalBlock(kPictureBytes.size());
  std::copy(kPictureBytes.begin(), kPictureBytes.end(), block->bytes.begin());
  platform::SetClipboardData(kPicture, std::move(*block));
  platform::CloseClipboard();
}

struct ClipboardContent {
  std::optional<std::string> text, picture;
  std::size_t formats = 0;
};

ClipboardContent Content() {
  ClipboardContent c;
  EXPECT_TRUE(platform::OpenClipboard(0x777)) << "the clipboard was left open";
  c.text = platform::ClipboardText();
  c.picture = platform::ClipboardData(kPicture);
  // formats counts every format, so a restore that adds or drops one shows up.
  c.formats = platform::ClipboardFormats().size();
  platform::CloseClipboard();
  return c;
}

// The mail client's main window as the command meets it: a menu bar whose
// second pop-up is the edit menu with Copy, greyed without a selection in
// the message view; Copy puts the selection on the clipboard as text.
class WebCheckTest : public ::testing::Test {
 protected:
  WebCheckTest() {
    CurrentSettings().logging = "True";
    CurrentSettings().directory.superHost = "Checker";
    CurrentSettings().directory.superUrl = "http://check.example/c.cgi?URL=";
    main = platform::CreateDesktopWindow("Kestrix2MainFrame", 0, [this](const platform::WindowMessage& m) {
      // Answering InitMenuPopup is how WebCheck learns whether there is a selection: a greyed Copy
      // means nothing to copy.
      if (m.kind == platform::MessageKind::InitMenuPopup && static_cast<platform::MenuHandle>(m.wParam) == edit)
        platform::SetMenuItemGrayed(edit, kHostEditCopy, selection.empty());
      if (m.kind != platform::MessageKind::Command || m.wParam != kHostEditCopy) return;
      ++copies;
      platform::OpenClipboard(main);
      platform::EmptyClipboard();
      // copyLeavesNoText empties the clipboard without putting any text, which WebCheck has to
      // treat as nothing copied.
      if (!copyLeavesNoText) platform::SetClipboardText(selection);
      platform::CloseClipboard();
    });
    const platform::MenuHandle file = platform::NewPopupMenu();
    platform::AppendMenuItem(file, "Exit", 57665);
    platform::AppendMenuItem(edit, "Undo", 57643);
    platform::AppendMenuItem(edit, "Copy", kHostEditCopy, true);
    platform::AppendPopup(bar, file, "File");
    platform::AppendPopup(bar, edit, "Edit");
    platform::SetWindowMenu(main, bar);
    kestrix::Windows handles;
    handles.main = static_cast<KXHANDLE>(main);
    env.host.host().SetWindows(handles);
    // The user's content, which every test expects back after the run.
    PutUserContent("user's text");
  }
  // Closes the clipboard as often as it was left open, so one failing test does not block the
  // next.
  ~WebCheckTest() override {
    platform::DestroyDesktopWindow(main);
    platform::FreeMenu(bar);
    while (platform::ClipboardOpen()) platform::CloseClipboard();
  }

  int Run() {
    return WebCheck([this](const std::string& address) {
      opened.push_back(address);
      // Makes the next allocation fail; after the opener returns, that is the allocation made
      // while restoring.
      if (failAfterOpen) platform::FailNextGlobalAllocation();
      return true;
    });
  }
  std::string Box(std::size_t i) const { return platform::Cp932ToUtf8(env.ui.boxes.at(i).text); }
  void ExpectUserContentBack() {
    const auto c = Content();
    EXPECT_EQ(c.text, "user's text");
    EXPECT_EQ(c.picture, kPictureBytes);
    EXPECT_EQ(c.formats, 2u);
  }

  test::PluginEnvironment env;
  platform::MenuHandle bar = platform::NewMenu(), edit = platform::NewPopupMenu();
  platform::WindowHandle main = 0;
  std::string selection;
  int copies = 0;
  bool failAfterOpen = false, copyLeavesNoText = false;
  std::vector<std::string> opened;
};

TEST_F(WebCheckTest, NothingSelectedLeavesEverythingAlone) {
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(copies, 0);
  EXPECT_TRUE(env.ui.boxes.empty());
  EXPECT_TRUE(opened.empty());
  ExpectUserContentBack();
}

// A copy that leaves no text ends the item quietly; the user's content comes
// back all the same.
TEST_F(WebCheckTest, CopyWithoutTextRestoresTheClipboard) {
  selection = "http://spam.example/";
  copyLeavesNoText = true;
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(copies, 1);
  EXPECT_TRUE(env.ui.boxes.empty());
  EXPECT_TRUE(opened.empty());
  ExpectUserContentBack();
}

TEST_F(WebCheckTest, HttpSelectionIsConfirmedAndSentAsOneValue) {
  // Surrounding blanks and the line break are trimmed before the check and the confirmation.
  selection = "  http://spam.example/a?b=1&c=2#top\r\n";
  env.ui.answers = {Answer::Yes};
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(copies, 1);
  ASSERT_EQ(env.ui.boxes.size(), 1u);
  EXPECT_EQ(Box(0),
            "これから指定されたメール内にある「http://spam.example/a?b=1&c=2#top」のサイト調査を行います。\r\n\r\n"
            "「Checker」に下記のデータが送信されます。\r\n\r\nhttp://spam.example/a?b=1&c=2#top\r\n\r\nよろしいですか？");
  EXPECT_EQ(platform::Cp932ToUtf8(env.ui.boxes[0].caption), "Webサイト調査");
  // Its "&" and "#" stay inside the service's parameter.
  EXPECT_EQ(opened, (std::vector<std::string>{"http://check.example/c.cgi?URL=http%3a%2f%2fspam.example%2fa%3fb%3d1%26c%3d2%23top"}));
  // The log records the address as copied, before it is encoded.
  EXPECT_NE(env.PluginFile("Sparrel.log").find(" [WebCheck]Buf:http://spam.example/a?b=1&c=2#top"), std::string::npos);
  ExpectUserContentBack();
}

TEST_F(WebCheckTest, DeclinedOrUnconfirmedPerSetting) {
  selection = "http://spam.example/";
  env.ui.answers = {Answer::No};
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(opened.empty());
  ExpectUserContentBack();

  // With spamSendCheck on, the question is skipped and the address is opened directly.
  CurrentSettings().spamSendCheck = "On";
  env.ui.boxes.clear();
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(env.ui.boxes.empty());
  EXPECT_EQ(opened.size(), 1u);
  ExpectUserContentBack();
}

TEST_F(WebCheckTest, AnythingButAPlainHttpAddressIsRefused) {
  CurrentSettings().spamSendCheck = "On";  // the refusal is no confirmation: it stays
  for (const std::string text : {"https://spam.example/", "HTTP://spam.example/", "see http://spam.example/"}) {
    selection = text;
    env.ui.boxes.clear();
    EXPECT_EQ(Run(), 1) << text;
    ASSERT_EQ(env.ui.boxes.size(), 1u) << text;
    EXPECT_EQ(Box(0), "http:// で始まるWebサイトを選択（またはコピー）してください。");
    EXPECT_TRUE(opened.empty()) << text;
    ExpectUserContentBack();
  }
}

TEST_F(WebCheckTest, ServiceAddressFromTheDirectoryMustBeAWebAddress) {
  CurrentSettings().spamSendCheck = "On";
  // The check address is not a web address, so nothing is opened, though the run still returns 0.
  CurrentSettings().directory.superUrl = "file:///etc/passwd?";
  selection = "http://spam.example/";
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(opened.empty());
  ExpectUserContentBack();
}

TEST_F(WebCheckTest, NoMenuOrABusyClipboardStopsBeforeCopying) {
  selection = "http://spam.example/";
  // Without a menu bar, Copy cannot be reached, so the run stops and logs Abort.
  platform::SetWindowMenu(main, 0);
  EXPECT_EQ(Run(), 1);
  EXPECT_NE(env.PluginFile("Sparrel.log").find(" [WebCheck]Abort"), std::string::npos);

  platform::SetWindowMenu(main, bar);
  // The snapshot cannot be taken while another owner holds the clipboard, so the run stops before
  // Copy.
  ASSERT_TRUE(platform::OpenClipboard(0x999));  // another program holds it
  EXPECT_EQ(Run(), 1);
  platform::CloseClipboard();
  EXPECT_EQ(copies, 0);
  EXPECT_TRUE(opened.empty());
  ExpectUserContentBack();
}

TEST_F(WebCheckTest, FailedRestoreRaisesTheAllocationErrorWithTheClipboardClosed) {
  CurrentSettings().spamSendCheck = "On";
  selection = "http://spam.example/";
  failAfterOpen = true;
  try {
    Run();
    ADD_FAILURE() << "no error";
  } catch (const ClipboardAllocationError& e) {
    EXPECT_EQ(platform::Cp932ToUtf8(e.what()), "メモリ確保エラー");
  }
  // The error escaped WebCheck after the address was opened, and the clipboard is closed again.
  EXPECT_FALSE(platform::ClipboardOpen());
  EXPECT_EQ(opened.size(), 1u);
}

TEST(ClipboardStackTest, RestoresSnapshotsNewestFirstAndKeepsOneItCouldNotRestore) {
  ClipboardStack stack;
  EXPECT_FALSE(stack.Pop());
  PutUserContent("first");
  // Each Push takes a snapshot of the current content; emptying the clipboard afterwards shows
  // that Pop brings the content back.
  ASSERT_TRUE(stack.Push());
  PutUserContent("second");
  ASSERT_TRUE(stack.Push());
  ASSERT_TRUE(platform::OpenClipboard());
  platform::EmptyClipboard();
  platform::CloseClipboard();

  ASSERT_TRUE(platform::OpenClipboard(0x999));
  EXPECT_FALSE(stack.Pop());  // held by another window: kept
  platform::CloseClipboard();
  EXPECT_EQ(stack.Size(), 2u);

  platform::FailNextGlobalAllocation();
  // A failed allocation throws but leaves the snapshot in place and the clipboard closed, so the
  // next Pop restores it.
  EXPECT_THROW(stack.Pop(), ClipboardAllocationError);
  EXPECT_FALSE(platform::ClipboardOpen());
  EXPECT_EQ(stack.Size(), 2u);

  // Snapshots come back newest first.
  ASSERT_TRUE(stack.Pop());
  EXPECT_EQ(Content().text, "second");
  EXPECT_EQ(Content().picture, kPictureBytes);
  ASSERT_TRUE(stack.Pop());
  EXPECT_EQ(Content().text, "first");
  EXPECT_EQ(stack.Size(), 0u);
}

}  // namespace
