// kestrix-sim end to end: the built program runs on a temporary data folder
// with the echo test plug-in (tests/fixtures/sim/), as a user would run it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/child_process.hpp"
#include "platform/file_names.hpp"
#include "platform/files.hpp"
#include "platform/text_codec.hpp"
#include "platform/registry.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/command_words.hpp"
#include "tests/support/sparrel_tool.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/text_in_order.hpp"

namespace {

// Folder of the built programs and test plug-ins, set by the build as a macro.
const std::string kBin = SPARREL_BIN_DIR;
// Full paths of the two test plug-ins; kRefusing's load is refused, as
// PluginsThatRefuseToLoadAreUnloaded checks.
const std::string kEcho = kBin + "/test-plugins/libecho_plugin" + platform::kLibraryExtension;
const std::string kRefusing = kBin + "/test-plugins/librefusing_plugin" + platform::kLibraryExtension;
// Bare file names, as kestrix-sim prints them in tick, info and error lines.
const std::string kEchoName = std::string("libecho_plugin") + platform::kLibraryExtension;
const std::string kRefusingName = std::string("librefusing_plugin") + platform::kLibraryExtension;

// The platform's path separator as a one-character string; kestrix-sim joins folder and file with
// it, while the tests build their own paths with '/'.
const std::string kSep(1, platform::kSeparator);

// Expected index and draft bytes are compared in CP932, the encoding the data folder stores.
std::string Sjis(const char* utf8) { return platform::Utf8ToCp932(utf8); }

// Command texts are split into words as a shell would (SplitWords), never
// by one: this quotes a word for that.
std::string Quote(const std::string& s) {
  // Each single quote becomes '\'' (close the quote, an escaped quote, reopen it), so it's turns
  // into 'it'\''s'.
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// getline drops the empty part after a final separator: "a\nb\n" gives two parts, while "a\n\nb"
// gives three. So the line counts below equal the number of lines ended by a newline.
std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, sep)) parts.push_back(part);
  return parts;
}

struct Result {
  // Stays -1 until RunToEnd fills in the exit status.
  int status = -1;
  std::string out, err;
};

class Sim : public ::testing::Test {
 protected:
  void SetUp() override {
    // The last character, a trailing separator, is dropped.
    dir_ = sparrel::test::MakeTempFolder("kestrix-sim-e2e");
    dir_.pop_back();  // the tests add "/NAME"
    // data_ ends in a separator, and expected texts such as data_ + "Drafts" rely on it.
    data_ = dir_ + kSep + "data" + kSep;  // as kestrix-sim names it
    // The variable points the registry at a file inside the temporary folder for the fixture's
    // lifetime, so registry writes stay inside that folder.
    registry_ = std::make_unique<sparrel::test::ScopedEnvironment>("KESTRIX_REGISTRY", dir_ + "/registry");
  }
  // Removes everything the run made, including the data folder, the registry file and the written
  // mails.
  void TearDown() override { platform::RemoveFolderTree(dir_); }

  // Runs kestrix-sim with `words`: its standard output, its errors (apart)
  // and its exit code.
  Result RunSim(const std::vector<std::string>& words, const std::string& env = "") {
    platform::ChildProcess sim;
    // env is a shell-like word list of NAME=value assignments; words without '=' are ignored.
    for (const auto& assignment : sparrel::test::SplitWords(env)) {
      const auto eq = assignment.find('=');
      if (eq != std::string::npos) sim.SetEnvironment(assignment.substr(0, eq), assignment.substr(eq + 1));
    }
    // Standard error goes to a file and is read back after the run, so it stays apart from the
    // captured standard output.
    sim.SetErrorFile(dir_ + "/err");
    sim.SetArgumentForm(platform::ProgramArguments::Form::Utf8);  // kestrix-sim reads its arguments as UTF-8
    Result r;
    r.out = sparrel::test::RunToEnd(sim, sparrel::test::BuiltProgram("kestrix-sim"), words, &r.status,
                                    platform::ChildProcess::Output::Capture);
    // A run that leaves no error file yields an empty err.
    r.err = platform::ReadFile(dir_ + "/err").value_or("");
    return r;
  }
  // Runs kestrix-sim on the data folder with the echo plug-in; `args` is
  // command text (quote yourself).
  Result Run(const std::string& args, const std::string& plugins = "--plugin " + Quote(kEcho),
             const std::string& env = "") {
    // Every run names the data folder and passes --no-exe-plugins; with an empty plugins argument,
    // LoadsPluginsOfTheDataFolder shows that plug-ins still load from the data folder's PlugIns.
    std::vector<std::string> words{"--data", data_, "--no-exe-plugins"};
    // plugins and args are joined and split together, so quoting in either is undone the same way.
    for (auto& word : sparrel::test::SplitWords(plugins + " " + args)) words.push_back(std::move(word));
    return RunSim(words, env);
  }

  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = dir_ + "/" + name;
    // Parent folders are made first; names use '/', so rfind finds the last folder.
    platform::CreateFolders(path.substr(0, path.rfind('/')));
    platform::WriteFileAtomic(path, text);
    return path;
  }

  // Four mails: ham, spam, a forwarded one, one with a Japanese subject.
  std::string Mails() {
    Write("mails/1.eml", "From: Alice <alice@example.org>\nTo: user@example.com\nSubject: hello\n\nHi\n");
    Write("mails/2.eml", "From: spam@spam.example\nSubject: Buy SPAM now\n\nBuy!\n");
    Write("mails/3.eml", "From: x@example.net\nSubject: please FORWARD\n\nx\n");
    // The sender name and subject are encoded words, and the body is raw ISO-2022-JP with escape
    // sequences; the tests compare them, after decoding, with the CP932 or UTF-8 forms of the same
    // text.
    Write("mails/4.eml",
          "From: =?ISO-2022-JP?B?GyRCRnxLXDhsGyhC?= <jp@example.jp>\nSubject: =?ISO-2022-JP?B?GyRCRnxLXDhsGyhC?=\n"
          "Content-Type: text/plain; charset=ISO-2022-JP\n\n\x1b$BF|K\\8l\x1b(B\n");
    // Returns the folder already quoted, ready to append to a retrieve command.
    return Quote(dir_ + "/mails");
  }

  std::string dir_, data_;
  std::unique_ptr<sparrel::test::ScopedEnvironment> registry_;  // kestrix-sim's and ours
};

TEST_F(Sim, HelpAndUsage) {
  // The help text is requested twice, once for the exit code and once for the usage line.
  EXPECT_EQ(Run("--help").status, 0);
  EXPECT_NE(Run("--help").out.find("usage: kestrix-sim --data DIR"), std::string::npos);
  EXPECT_EQ(Run("no-such-command").status, 1);
  // RunSim skips the --data option that Run adds, so this checks that a missing data option is
  // refused.
  EXPECT_EQ(RunSim({"list"}).status, 1);  // no --data
  // A well-formed command whose mail does not exist exits 2, while the bad command above exits 1.
  EXPECT_EQ(Run("show 'Main.mb\\!!!!Inbox\\99999999.eml'").status, 2);
}

TEST_F(Sim, RetrieveFiltersEveryMessageThroughThePlugin) {
  const Result r = Run("retrieve " + Mails());
  ASSERT_EQ(r.status, 0) << r.err;
  const auto lines = Split(r.out, '\n');
  // Five lines: one per mail, then the summary.
  ASSERT_EQ(lines.size(), 5u) << r.out;
  // Each mail line holds, in order: the stored name, the target folder, the source path, the
  // header lines the plug-in added, and an optional note.
  const std::string from = "\t" + dir_ + "/mails" + kSep;  // the folder as given, then the file
  EXPECT_EQ(lines[0], "Main.mb\\!!!!Inbox\\00000001.eml\tMain.mb\\!!!!Inbox\\" + from + "1.eml\tX-Echo: 1");
  // Spam goes to the trash folder, which numbers its own mails from 00000001.
  EXPECT_EQ(lines[1], "Main.mb\\!Trash\\00000001.eml\tMain.mb\\!Trash\\" + from + "2.eml\tX-Echo: 1 X-Echo-Verdict: spam");
  // The forwarded mail gets no added header, so that field is empty and the forwarding note
  // follows it.
  EXPECT_EQ(lines[2],
            "Main.mb\\!!!!Inbox\\00000002.eml\tMain.mb\\!!!!Inbox\\" + from + "3.eml\t\tforwarded to fwd@example.com");
  // Inbox numbers follow the inbox's own count, so 4.eml becomes the third inbox mail.
  EXPECT_EQ(lines[3], "Main.mb\\!!!!Inbox\\00000003.eml\tMain.mb\\!!!!Inbox\\" + from + "4.eml\tX-Echo: 1");
  EXPECT_EQ(lines[4], "retrieved 4 of 4 messages (Main.mb\\!!!!Inbox\\: 3, Main.mb\\!Trash\\: 1)");
  // The end of the retrieval reports the mails the filter left in the inbox:
  // the one it moved is counted by the plug-in itself.
  EXPECT_NE(r.err.find("[status] echo finished 3 seen 4"), std::string::npos) << r.err;
  // Stored as retrieved: CR LF, the added lines on top.
  EXPECT_EQ(platform::ReadFile(data_ + "Main.mb/!Trash/00000001.eml").value(),
            "X-Echo: 1\r\nX-Echo-Verdict: spam\r\nFrom: spam@spam.example\r\nSubject: Buy SPAM now\r\n\r\nBuy!\r\n");
}

TEST_F(Sim, FolderIndexHoldsSubjectAndSenderInFieldsThreeAndFour) {
  ASSERT_EQ(Run("retrieve " + Mails()).status, 0);
  const std::string idx = platform::ReadFile(data_ + "Main.mb/!!!!Inbox/Folder.idx").value();
  const auto lines = Split(idx, '\n');
  // A format line, then one line for each of the three inbox mails.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].find('\x01'), std::string::npos);  // the format line
  // Fields are split on byte 0x01: 0 is the file name, 1 the status bits, 3 the subject and 4 the
  // sender; each entry has at least nine fields.
  const auto first = Split(lines[1], '\x01');
  ASSERT_GE(first.size(), 9u);
  EXPECT_EQ(first[0], "00000001.eml");
  EXPECT_EQ(first[1], "0");
  EXPECT_EQ(first[3], "hello");
  EXPECT_EQ(first[4], "Alice <alice@example.org>");
  const auto japanese = Split(lines[3], '\x01');
  EXPECT_EQ(japanese[3], Sjis("日本語"));  // decoded into CP932
  EXPECT_EQ(japanese[4], Sjis("日本語") + " <jp@example.jp>");
  // Index lines end in CR LF, so splitting on LF leaves the CR.
  EXPECT_EQ(lines[3].back(), '\r');
}

TEST_F(Sim, ListAndShowPrintUtf8) {
  ASSERT_EQ(Run("retrieve " + Mails()).status, 0);
  Result r = Run("list");
  EXPECT_EQ(r.status, 0);
  // list prints the name, the sender, the subject and an empty last field, converted to UTF-8 for
  // the terminal.
  EXPECT_NE(r.out.find("Main.mb\\!!!!Inbox\\00000003.eml\t日本語 <jp@example.jp>\t日本語\t\n"), std::string::npos) << r.out;
  r = Run("list trash");
  EXPECT_EQ(r.out, "Main.mb\\!Trash\\00000001.eml\tspam@spam.example\tBuy SPAM now\t\n");
  // inbox/NAME is a short form for the inbox; the stored header stays encoded, while the body is
  // shown converted.
  r = Run("show inbox/00000003.eml");
  EXPECT_NE(r.out.find("Subject: =?ISO-2022-JP?B?"), std::string::npos);
  EXPECT_NE(r.out.find("\r\n\r\n日本語\r\n"), std::string::npos) << r.out;  // the JIS body, readable
  EXPECT_EQ(Run("show --text inbox/00000003.eml").out, "日本語\r\n");
  // Forward slashes in a full mailbox path are accepted too.
  r = Run("show 'Main.mb/!!!!Inbox/00000001.eml'");
  EXPECT_EQ(r.out, "X-Echo: 1\r\nFrom: Alice <alice@example.org>\r\nTo: user@example.com\r\nSubject: hello\r\n\r\nHi\r\n");
  r = Run("folders");
  // folders prints the path, the display name and the mail count; the mailbox root shows [Main]
  // with 0.
  EXPECT_NE(r.out.find("Main.mb\\!Trash\\\tごみ箱\t1\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Main.mb\\\t[Main]\t0\n"), std::string::npos);
}

TEST_F(Sim, RetrieveReadsMboxAndCutsEndlessFilterLoops) {
  // Two mbox messages, split at lines that start with "From "; the check below shows the body's
  // ">From" line is stored without its '>'.
  Write("box.mbox",
        "From a@b Mon Dec 14 10:00:00 2026\nSubject: one\n\n>From here\n\n"
        "From c@d Mon Dec 14 10:00:01 2026\nSubject: LOOP\n\nbody\n");
  const Result r = Run("retrieve " + Quote(dir_ + "/box.mbox"));
  ASSERT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("retrieved 2 of 2 messages"), std::string::npos);
  // The LOOP mail keeps the plug-in asking to be called again; kestrix-sim stops after 16 calls
  // and logs it, and still counts the mail as retrieved.
  EXPECT_NE(r.err.find("still asking to be called again after 16 calls"), std::string::npos) << r.err;
  EXPECT_EQ(platform::ReadFile(data_ + "Main.mb/!!!!Inbox/00000001.eml").value(),
            "X-Echo: 1\r\nSubject: one\r\n\r\nFrom here\r\n");
}

TEST_F(Sim, MenuShowsThePluginItems) {
  const Result r = Run("menu");
  ASSERT_EQ(r.status, 0);
  // Each menu is printed by number, indented two spaces per level; [#n] marks a plug-in command
  // id, [host] a host item, and the parentheses show the item's state.
  EXPECT_NE(r.out.find("menu 0 (main menu bar)\n"), std::string::npos);
  EXPECT_NE(r.out.find("  メール(&M) >\n"), std::string::npos);
  EXPECT_NE(r.out.find("    ----\n    Echo: 件名を表示(&E)  [#40001]\n    Echo: grayed (grayed)\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("  ツール(&T) >\n    振り分けの設定(&F)  [host]\n    オプション(&O)  [host]\n    Echo: pump (checked)  [#"),
            std::string::npos);
  EXPECT_NE(r.out.find("menu 1 (mail list context menu)\n"), std::string::npos);
  EXPECT_NE(r.out.find("  Echo tools >\n    Echo: move to trash(&T)  [#"), std::string::npos);
  EXPECT_NE(r.out.find("menu 3 (message view context menu)\n"), std::string::npos);
}

// The edit menu's Copy follows the message view's selection and copies it
// as text; without a selection it is greyed and the clipboard stays as it was.
TEST_F(Sim, EditMenuCopiesTheSelectionToTheClipboard) {
  // One script command per line: set the clipboard, print the menu, run an item, print the
  // clipboard, select text, then repeat.
  const std::string script = Write("copy.txt",
                                   "clipboard 'earlier text'\nmenu\nrun 'コピー'\nclipboard\n"
                                   "selecttext '選択 text'\nmenu\nrun 'コピー'\nclipboard\n");
  const Result r = Run("script " + Quote(script));
  ASSERT_EQ(r.status, 0) << r.err;
  // With no selection, Copy is greyed and the clipboard keeps "earlier text"; after selecttext,
  // Copy is enabled and places the selection there as one format.
  EXPECT_TRUE(sparrel::test::InOrder(r.out, {"  編集(&E) >\n    コピー(&C) (grayed)  [host]\n", "clipboard\tearlier text\t1 format\n",
                                    "  編集(&E) >\n    コピー(&C)  [host]\n", "clipboard\t選択 text\t1 format\n"}))
      << r.out;
}

TEST_F(Sim, RunCallsTheItemsCommandWithTheSelection) {
  ASSERT_EQ(Run("retrieve " + Mails()).status, 0);
  // --select passes the mails the command acts on; the plug-in reports the mail's subject and the
  // folder's display name.
  Result r = Run("run 'Echo: 件名を表示' --select inbox/00000001.eml");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("[status] echo subject: hello in 受信箱"), std::string::npos) << r.err;
  // A selection may be a bare name, looked up in the inbox, or a full path.
  r = Run("run 'Echo: move to trash(&T)' --select 00000002.eml 'Main.mb\\!!!!Inbox\\00000003.eml'");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("[status] echo trashed 2"), std::string::npos) << r.err;
  r = Run("list trash");
  // The moved mails keep their file names in the trash.
  EXPECT_NE(r.out.find("Main.mb\\!Trash\\00000003.eml\t日本語 <jp@example.jp>"), std::string::npos) << r.out;
  EXPECT_EQ(Run("list").out.find("00000002.eml"), std::string::npos);
  const std::string moved = platform::ReadFile(data_ + "Main.mb/!Trash/00000002.eml").value();
  // The plug-in adds the X-Echo-Judged header before the move.
  EXPECT_NE(moved.find("\r\nX-Echo-Judged: yes\r\n\r\n"), std::string::npos) << moved;
  // Status bit 1, set before the move, travels with the mail.
  const auto idx = Split(platform::ReadFile(data_ + "Main.mb/!Trash/Folder.idx").value(), '\n');
  // idx[2] is the second entry after the format line, 00000002.eml, and field 1 holds its status
  // bits.
  EXPECT_EQ(Split(idx[2], '\x01')[1], "1");
  // An unknown item exits 2; a greyed item is refused with an error.
  EXPECT_EQ(Run("run 'No such item'").status, 2);
  EXPECT_NE(Run("run 'Echo: grayed'").err.find("is grayed"), std::string::npos);
}

TEST_F(Sim, PluginsThatRefuseToLoadAreUnloaded) {
  // The refusing plug-in loads first and is unloaded, and the echo plug-in loaded after it still
  // handles the tick.
  Result r = Run("tick", "--plugin " + Quote(kRefusing) + " --plugin " + Quote(kEcho));
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find(kRefusingName + ": PlugInLoad refused to load; unloaded"), std::string::npos);
  EXPECT_EQ(r.out, "tick 1\t" + kEchoName + "\t0\n");
  // The echo plug-in refuses a mail client older than 2.08.00, with a box.
  r = Run("--host-version 2.07.99 tick");
  // The box line shows the title, the icon, the text, the buttons and the answer given; with a
  // single OK button the answer is OK.
  EXPECT_NE(r.err.find("[box echo] (?) echo needs 2.08.00 [OK] -> OK"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(kEchoName + ": PlugInLoad refused"), std::string::npos);
  // With its only plug-in refused, tick prints nothing.
  EXPECT_EQ(r.out, "");
}

TEST_F(Sim, LoadsPluginsOfTheDataFolder) {
  platform::CreateFolders(data_ + "PlugIns");
  const std::string copy = std::string("libecho") + platform::kLibraryExtension;
  ASSERT_TRUE(platform::CopyFileTo(kEcho, data_ + "PlugIns/" + copy));
  // The empty plugins argument adds no --plugin option, so the copy in PlugIns is the only
  // plug-in; tick 2 runs two ticks, numbered 1 and 2.
  const Result r = Run("tick 2", "");
  EXPECT_EQ(r.out, "tick 1\t" + copy + "\t0\ntick 2\t" + copy + "\t0\n");
  EXPECT_NE(r.err.find("[status] echo started data " + data_ + " mailbox Main.mb\\"), std::string::npos) << r.err;
  // The data folder is recorded in the redirected registry, and a Temp folder is made inside it.
  EXPECT_EQ(platform::RegistryRead(platform::Hive::CurrentUser, "Software\\Orvane\\K2\\Settings", "DataDir"), data_);
  EXPECT_TRUE(platform::FolderExists(data_ + "Temp"));
}

TEST_F(Sim, QueuedEventsArriveWhileACommandPumps) {
  // Lines starting with '#' and blank lines are skipped; queue holds an event until a running
  // command pumps.
  const std::string script = Write("busy.txt",
                                   "# a tick that arrives while the pump command runs\n"
                                   "queue tick\n"
                                   "run \"Echo: pump\"\n"
                                   "\n"
                                   "tick\n");
  const Result r = Run("script " + Quote(script));
  ASSERT_EQ(r.status, 0) << r.err;
  // The queued tick arrives during the pump and gets 1 while the plug-in is busy; the script's own
  // tick, run later, gets 0.
  EXPECT_EQ(r.out, "tick 1\t" + kEchoName + "\t1\ntick 1\t" + kEchoName + "\t0\n");
  EXPECT_NE(r.err.find("[status] echo pumping\n[queue] tick\n[status] echo tick busy\n"), std::string::npos) << r.err;
}

TEST_F(Sim, UiCallbacksGiveTheItemsState) {
  // The queued menu event is answered while the first pump runs, so the pump item shows greyed;
  // the second run comes after the first returned, and it is not refused.
  const std::string script = Write("ui.txt", "queue menu\nrun 'Echo: pump'\nrun 'Echo: pump'\n");
  const Result r = Run("script " + Quote(script));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Echo: pump (grayed)  [#"), std::string::npos) << r.out;  // asked while it runs
  EXPECT_EQ(r.err.find("is grayed"), std::string::npos);
}

TEST_F(Sim, MessageBoxesAreAnsweredFromOptions) {
  // --answer no gives No to the box; the box text's second line is printed indented.
  Result r = Run("--answer no run 'Echo: box'");
  EXPECT_NE(r.err.find("[box エコー] (?) 続けますか？\n    二行目 [Yes/No] -> No"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("[status] echo answer no"), std::string::npos);
  const std::string answers = Write("answers.txt", "# first box\nno\nyes\n");
  const std::string script = Write("boxes.txt", "run 'Echo: box'\nrun 'Echo: box'\nrun 'Echo: box'\n");
  // --answers reads one answer per line from the file and skips '#' lines; the third box finds the
  // queue used up.
  r = Run("--answers " + Quote(answers) + " script " + Quote(script));
  const auto first = r.err.find("echo answer no");
  ASSERT_NE(first, std::string::npos) << r.err;
  const auto second = r.err.find("echo answer yes", first);
  ASSERT_NE(second, std::string::npos);
  EXPECT_NE(r.err.find("echo answer yes", second + 1), std::string::npos);  // queue used up: first button
}

TEST_F(Sim, KeysHeldAtStartAndExitResult) {
  // --shift and --ctrl report those keys as held when the plug-ins start.
  Result r = Run("--shift --ctrl tick 0");
  EXPECT_NE(r.err.find("[status] echo started shift ctrl"), std::string::npos) << r.err;
  // With ECHO_EXIT_RESULT set, the echo plug-in's KXC_OnExit returns that value, and kestrix-sim
  // logs it.
  r = Run("tick 0", "--plugin " + Quote(kEcho), "ECHO_EXIT_RESULT=-1");
  EXPECT_NE(r.err.find("[exit] " + kEchoName + ": KXC_OnExit returned -1"), std::string::npos) << r.err;
}

TEST_F(Sim, InfoSetupSendAndCompose) {
  Result r = Run("info");
  // info prints each plug-in's fields and indents a description that spans several lines.
  EXPECT_EQ(r.out,
            kEchoName + "\n  name: Echo Plug-in\n  author: kestrix-sim tests\n  version: 1.0\n"
            "  description:\n    テスト用\n    second line\n");
  EXPECT_EQ(Run("setup").out, "setup\t" + kEchoName + "\t1\n");
  const std::string mail = Write("out.eml", "To: bob@example.org\nSubject: sent one\n\nhi\n");
  r = Run("send " + Quote(mail));
  // send stores the mail in the outbox and prints its path with "sent".
  EXPECT_EQ(r.out, "Main.mb\\!!!!Outbox\\00000001.eml\tsent\n");
  EXPECT_NE(r.err.find("[status] echo send  sent one"), std::string::npos) << r.err;
  r = Run("run 'Echo: compose'");
  EXPECT_NE(r.err.find("[status] echo composed, mailer Echo"), std::string::npos) << r.err;
  // The draft is stored in CP932 with CR LF line ends, while the terminal copy of the window below
  // is printed in UTF-8.
  const std::string draft = platform::ReadFile(data_ + "Drafts/0001.eml").value_or("");
  EXPECT_NE(draft.find("To: abuse@example.net\r\n"), std::string::npos) << draft;
  EXPECT_NE(draft.find("Subject: " + Sjis("報告 report") + "\r\n"), std::string::npos);
  EXPECT_NE(draft.find("X-Mailer-Plugin: Echo\r\n"), std::string::npos);
  EXPECT_NE(draft.find("\r\n\r\nbody line\r\n"), std::string::npos);
  // The terminal shows the window once, as the plug-in left it when its command returned.
  EXPECT_EQ(r.out, "compose: " + data_ + "Drafts" + kSep + "0001.eml\n  To: abuse@example.net\n  Subject: 報告 report\n"
                   "  X-Mailer-Plugin: Echo\n  attachment: /nonexistent/file.txt\n  | body line\n");
}

TEST_F(Sim, ComposeWindowTakesEveryMailtoAddressAndShowsItsStartSafely) {
  // Several addresses, empty entries among them; a subject with a terminal
  // escape; a body longer than what the terminal shows.
  Result r = Run("compose 'mailto:,abuse@a.example,,%20abuse@b.example?subject=%1B%5B2Jreport&"
                 "body=1%0D%0A2%0D%0A3%0D%0A4%0D%0A5%0D%0A6%0D%0A7%0D%0A8'");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string path = data_ + "Drafts" + kSep + "0001.eml";
  // The draft path is printed first, then the window.
  EXPECT_EQ(r.out, path + "\ncompose: " + path +
                       "\n  To: abuse@a.example, abuse@b.example\n  Subject: ?[2Jreport\n  X-Mailer-Plugin: Echo\n"
                       "  | 1\n  | 2\n  | 3\n  | 4\n  | 5\n  | 6\n  | ... (2 more lines)\n");
  const std::string draft = platform::ReadFile(path).value_or("");
  EXPECT_EQ(draft.substr(draft.find("To: ")),
            "To: abuse@a.example, abuse@b.example\r\nSubject: \x1b[2Jreport\r\nX-Mailer-Plugin: Echo\r\n\r\n"
            "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8");
}

TEST_F(Sim, SetupDrivesTheShownFormFromTheAnswerQueueAndDrawsItsPages) {
  // Answer lines drive the form: check a box, switch the page, type into a field, click a button.
  // The plain no and yes answer the save box that each click opens.
  const std::string answers = Write("answers.txt", "check 大きな声で\npage More\ntype Greeting good day\nclick Save\nno\n"
                                                   "click Save\nyes\n");
  const std::string pics = dir_ + kSep + "pics";
  // --pictures draws each page that was shown into a PNG file in that folder.
  Result r = Run("--answers " + Quote(answers) + " setup --pictures " + Quote(pics));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(sparrel::test::InOrder(
      r.err, {"[form Echo] Echoの設定\n", "[ ] Loud: 大きな声で", "Echo> check 大きな声で", "* ", "[x] Loud: 大きな声で",
              "edit Greeting: 挨拶: \"good day\"", "[box Echo] (?) 保存しますか? [Yes/No] -> No",
              "[box Echo] (?) 保存しますか? [Yes/No] -> Yes", "[form Echo] hidden"}));
  EXPECT_EQ(r.out, "picture\t" + pics + kSep + "Echo-Main.png\npicture\t" + pics + kSep + "Echo-More.png\n" +
                       "setup\t" + kEchoName + "\t1\npictures\t2\t" + pics + "\n");
  // Bytes 1 to 3 of a PNG file are the letters PNG.
  EXPECT_EQ(platform::ReadFile(pics + "/Echo-More.png").value_or("").substr(1, 3), "PNG");

  // A queued action that is refused fails the command; without answers the form stays shown.
  r = Run("--answers " + Quote(Write("wrong.txt", "click Nothing\ndone\n")) + " setup");
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(sparrel::test::InOrder(r.err, {"refused: no control named Nothing", "a queued answer was refused"}));
  // Without answers the form is left shown, and the command still succeeds.
  r = Run("setup");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("[form Echo] stays shown"), std::string::npos) << r.err;
}

TEST_F(Sim, ConvertersSurviveMalformedMail) {
  // The mail holds broken encoded words, bad base64 and quoted-printable, stray escape bytes and
  // high bytes; retrieval and the converters must both get through it.
  std::string nasty = "From: =?utf-8?B?5pel\nSubject: =?ISO-2022-JP?B?GyRCRnxLXDhs?= =?x?Q?=ZZ?= =?\n"
                      "Content-Transfer-Encoding: base64\n\n\x1b$B\x46\x1b$\xff\xfe\x80 =E3=8 aGVsbG8\n";
  // The length of 7 keeps the leading NUL byte, where a plain literal would end the string.
  nasty += std::string("\x00\x01\x02\x1b(I\x7f", 7);
  Write("bad/1.eml", nasty);
  ASSERT_EQ(Run("retrieve " + Quote(dir_ + "/bad")).status, 0);
  const Result r = Run("run 'Echo: converters' --select 00000001.eml");
  EXPECT_EQ(r.status, 0);
  // The converters command reports ok and leaves its output files in the data folder's Temp.
  EXPECT_NE(r.err.find("[status] echo converters ok 2 1"), std::string::npos) << r.err;
  EXPECT_TRUE(platform::FileExists(data_ + "Temp/echo.b64"));
  EXPECT_TRUE(platform::FileExists(data_ + "Temp/echo.qp"));
}

TEST_F(Sim, AddressBook) {
  // add takes several addresses and stores them in Personal.bab as EMAIL;PREF lines.
  ASSERT_EQ(Run("addrbook add friend@example.org other@example.net").status, 0);
  const std::string book = platform::ReadFile(data_ + "AddrBook/Personal.bab").value_or("");
  EXPECT_NE(book.find("EMAIL;PREF:friend@example.org\r\n"), std::string::npos);
  EXPECT_EQ(Run("addrbook list").out, "friend@example.org\tPersonal.bab\nother@example.net\tPersonal.bab\n");
}

// A wrong command or a data folder that is not there ends the run before
// any plug-in is loaded, and nothing is made on disk.
TEST_F(Sim, UnknownCommandsAndMissingDataFoldersAreRefusedBeforeAnythingIsMade) {
  Result r = Run("no-such-command");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("unknown command 'no-such-command'"), std::string::npos) << r.err;
  // No error text names echo, so the plug-in was never started.
  EXPECT_EQ(r.err.find("echo"), std::string::npos) << r.err;  // the echo plug-in never started
  EXPECT_FALSE(platform::FolderExists(data_));
  // Each read-only command on a missing data folder exits 2 and does not make the folder.
  for (const char* command : {"list", "list trash", "show inbox/00000001.eml", "folders", "addrbook list"}) {
    SCOPED_TRACE(command);
    r = Run(command);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("no data folder " + data_), std::string::npos) << r.err;
    EXPECT_FALSE(platform::FolderExists(data_));
  }
  // An existing data folder without the mailbox asked for: not made either.
  ASSERT_EQ(Run("tick 0").status, 0);
  r = Run("--mailbox Other list");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("no mailbox Other in " + data_), std::string::npos) << r.err;
  EXPECT_FALSE(platform::FolderExists(data_ + "Other.mb"));
  EXPECT_EQ(Run("list").status, 0);  // the mailbox the first run made
}

TEST_F(Sim, RetrieveNamesEachSourceAndLeavesEmptyFilesOut) {
  Write("in/1.eml", "Subject: one\n\nbody\n");
  // 2.eml is empty and 3.eml holds only whitespace; both are left out.
  Write("in/2.eml", "");
  Write("in/3.eml", "\r\n \n\t\n");
  // The second mbox message has no header lines and an empty body, so it is left out too; mbox
  // messages are named with #N after the file name.
  Write("in/4.mbox", "From a@b Mon Dec 14 10:00:00 2026\nSubject: two\n\nx\n\nFrom c@d Mon Dec 14 10:00:01 2026\n\n");
  const Result r = Run("retrieve " + Quote(dir_ + "/in"));
  // The run exits 2 when any source was left out, though the other sources are still stored.
  EXPECT_EQ(r.status, 2);  // not everything given was a mail
  const auto lines = Split(r.out, '\n');
  ASSERT_EQ(lines.size(), 3u) << r.out;
  EXPECT_EQ(Split(lines[0], '\t')[2], dir_ + "/in" + kSep + "1.eml");
  EXPECT_EQ(Split(lines[1], '\t')[2], dir_ + "/in" + kSep + "4.mbox#1");
  EXPECT_EQ(lines[2], "retrieved 2 of 2 messages (Main.mb\\!!!!Inbox\\: 2)");
  for (const std::string& empty : {"/in" + kSep + "2.eml", "/in" + kSep + "3.eml", "/in" + kSep + "4.mbox#2"})
    EXPECT_NE(r.err.find("retrieve: " + dir_ + empty + " is empty, not a mail; left out"), std::string::npos) << r.err;
  // 3.eml was left out, so no third inbox mail exists.
  EXPECT_EQ(Run("list").out.find("00000003.eml"), std::string::npos);
}

}  // namespace
