/*
 * Checks how the plug-in reads the list service's directory: the payload is cut out of the version
 * page and decoded with the build's shift, and its text gives the service state, one numbered
 * server's keys and the service keys, which fill the directory cache. The list server's own
 * VersionPageOf makes the page, so the test holds both sides to one format.
 */
#include <gtest/gtest.h>

#include "plugin/core/settings.hpp"
#include "plugin/listsvc/service_directory.hpp"
#include "tools/sparrel-list-server/list_service.hpp"

namespace sparrel {
namespace {

constexpr int kShift = SPARREL_DIRECTORY_SHIFT;

// The tag is found without regard to case, and one character after it is skipped: the newline in
// the first case, the X in the second. The text runs to the closing tag or the end and is trimmed;
// without a tag the whole text is trimmed.
TEST(ServiceDirectory, ThePayloadStartsOneCharacterAfterTheTagInAnyCase) {
  EXPECT_EQ(VersionPagePayload("<p>x</p><font color=\"#ffffff\">\nPAYLOAD </Font>rest"), "PAYLOAD");
  EXPECT_EQ(VersionPagePayload("<FONT COLOR=\"#FFFFFF\">XabC</FONT>"), "abC");
  EXPECT_EQ(VersionPagePayload("  no tag at all \r\n"), "no tag at all");
  EXPECT_EQ(VersionPagePayload("<FONT COLOR=\"#FFFFFF\"> open to the end"), "open to the end");
  EXPECT_EQ(VersionPagePayload("<FONT COLOR=\"#FFFFFF\">"), "");
}

TEST(ServiceDirectory, TheServersVersionPageDecodesToItsDirectory) {
  const std::string directory = "K2 Plug-in AntiSpam V11\r\nTeamMessage=hello\\nworld\r\nSpamBLHost0=h:1\r\n";
  const std::string page = listserver::VersionPageOf(directory, kShift);
  EXPECT_EQ(DecodeDirectory(VersionPagePayload(page), kShift), directory);
  EXPECT_EQ(page.find("NG"), std::string::npos) << "a plain client could read the page as a failure";
}

TEST(ServiceDirectory, ServiceStates) {
  // V11 anywhere means supported, but a Bye! line wins over it; Stop! means maintenance, and
  // another version or no text means unsupported.
  EXPECT_EQ(ServiceStateOf("x K2 Plug-in AntiSpam V11 y"), ServiceState::Supported);
  EXPECT_EQ(ServiceStateOf("K2 Plug-in AntiSpam V11\r\nK2 Plug-in AntiSpam Bye!"), ServiceState::Ended);
  EXPECT_EQ(ServiceStateOf("K2 Plug-in AntiSpam Stop!"), ServiceState::Maintenance);
  EXPECT_EQ(ServiceStateOf("K2 Plug-in AntiSpam V12"), ServiceState::Unsupported);
  EXPECT_EQ(ServiceStateOf(""), ServiceState::Unsupported);
}

TEST(ServiceDirectory, KeysAreLookedForEachAfterThePreviousOne) {
  const std::string directory =
      "GetList1URL3=too-early\r\n"
      "TeamMessage=news\r\n"
      "SpamBLHost3 = host3 \r\n"
      "GetList2URL3:diff-before-data\r\n"
      "GetList1URL3:data3\r\n"
      "GetList2URL3\tdiff3\r\n"
      "SpamCheckHost=check\r\nSpamRegistURL=http://r/?IP=\r\n";
  // Lookups go TeamMessage, SpamBLHost3, GetList1URL3, GetList2URL3, each starting after the
  // previous match, so the too-early and diff-before-data lines are passed over; a value starts
  // one separator character after the key, whatever that character is.
  const ListServer server = ListServerOf(directory, 3);
  EXPECT_EQ(server.teamMessage, "news");
  EXPECT_EQ(server.host, "= host3");  // one separator character, then the trimmed rest
  EXPECT_EQ(server.dataUrl, "data3");
  EXPECT_EQ(server.diffUrl, "diff3");
  // The text has no server 4, so its host is empty; ServiceKeysOf returns everything from
  // SpamCheckHost on.
  EXPECT_EQ(ListServerOf(directory, 4).host, "");
  EXPECT_EQ(ServiceKeysOf(directory), "SpamCheckHost=check\r\nSpamRegistURL=http://r/?IP=\r\n");
  EXPECT_EQ(ServiceKeysOf("nothing"), "");
}

TEST(ServiceDirectory, SmallListAndTeamMessages) {
  EXPECT_EQ(SmallListAddress("http://h/kxlist/kxlist.dat"), "http://h/kxlist-small/kxlist.dat");
  EXPECT_EQ(SmallListAddress("http://h/list.dat"), "http://h/list.dat");
  EXPECT_TRUE(IsNewTeamMessage("new", "old"));
  EXPECT_FALSE(IsNewTeamMessage("same", "same"));
  // An empty message is never new.
  EXPECT_FALSE(IsNewTeamMessage("", "old"));
  EXPECT_EQ(TeamMessageBanner("a\\nb"), "a b");
  EXPECT_EQ(TeamMessageBoxText("a\\nb"), "a\r\nb");
}

// Every backslash-n pair is replaced once, left to right, wherever it stands;
// a replacement is never searched again.
TEST(ServiceDirectory, TeamMessageLineBreaksAtEveryPlace) {
  struct Case {
    const char *message, *banner, *box;
  };
  // In \\\\nn the first backslash stays, while the second one is replaced together with its n; a
  // lone trailing backslash is kept.
  for (const Case& c : {Case{"", "", ""}, Case{"plain", "plain", "plain"}, Case{"\\n", " ", "\r\n"},
                        Case{"\\n\\nx\\n", "  x ", "\r\n\r\nx\r\n"}, Case{"\\\\nn", "\\ n", "\\\r\nn"},
                        Case{"a\\", "a\\", "a\\"}, Case{"\x82\xa0\\n", "\x82\xa0 ", "\x82\xa0\r\n"}}) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(TeamMessageBanner(c.message), c.banner);
    EXPECT_EQ(TeamMessageBoxText(c.message), c.box);
  }
  // A long message (the version page may be 1 MiB) keeps every line.
  std::string message;
  for (int i = 0; i < 50000; ++i) message += "line\\n";
  const std::string box = TeamMessageBoxText(message);
  // Each two-character pair becomes a two-character CRLF, so the box text is exactly as long as
  // the message.
  EXPECT_EQ(box.size(), message.size());
  EXPECT_EQ(box.substr(0, 12), "line\r\nline\r\n");
  EXPECT_EQ(box.find('\\'), std::string::npos);
}

TEST(ServiceDirectory, TheServiceKeysFillTheDirectoryCache) {
  DirectoryCache cache;
  cache.ReadServiceKeys("SpamCheckHost=h:1\r\nSpamRegistURL=http://h:1/r?IP=\r\nhdpar1=one\r\nhdparURL1=u1\r\n"
                        "hdpar2=two\r\nhdparURL2=u2\r\n",
                        true);
  EXPECT_EQ(cache.spamCheckHost, "h:1");
  EXPECT_EQ(cache.spamRegistUrl, "http://h:1/r?IP=");
  // Both hdpar1 and hdpar2 are given, and the cache ends up with the second.
  EXPECT_EQ(cache.investigationSiteName, "two");
  EXPECT_EQ(cache.investigationSiteUrl, "u2");
}

}  // namespace
}  // namespace sparrel
