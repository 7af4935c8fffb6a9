// kestrix-sim's parts without a running host: converters, message
// operations, Folder.idx, the mail store and menu texts.
#include <gtest/gtest.h>


#include <filesystem>
#include <random>

#include "kestrix-sim/converters.hpp"
#include "kestrix-sim/folder_index.hpp"
#include "kestrix-sim/mail_store.hpp"
#include "kestrix-sim/menus.hpp"
#include "kestrix-sim/message.hpp"
#include "platform/files.hpp"
#include "platform/text_codec.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using namespace kestrix;

std::string Sjis(const char* utf8) { return platform::Utf8ToCp932(utf8); }

using sparrel::test::TempDir;

// The converter pairs on this text must undo each other exactly, and the ISO-2022-JP output must
// be 7-bit and hold both the JIS X 0208 shift and the half-width katakana shift.
TEST(Converters, Iso2022JpRoundTripKeepsNecSpecialCharacters) {
  const std::string text = Sjis("日本語テキスト ① ｶﾅ abc");
  const std::string jis = Cp932ToIso2022Jp(text);
  EXPECT_FALSE(HasEightBit(jis));
  EXPECT_NE(jis.find("\x1b$B"), std::string::npos);
  EXPECT_NE(jis.find("\x1b(I"), std::string::npos);
  // Two double-byte characters give the 3-byte shift plus 4 bytes, 7 in all, so the text after
  // them must be exactly the shift back to ASCII.
  EXPECT_EQ(Cp932ToIso2022Jp(Sjis("末尾")).substr(7), "\x1b(B");  // ends in ASCII
  EXPECT_EQ(Iso2022JpToCp932(jis), text);
  // The same as iconv for plain JIS X 0208.
  EXPECT_EQ(Iso2022JpToCp932(platform::ConvertText(Sjis("日本語"), "CP932", "ISO-2022-JP")), Sjis("日本語"));
}

// The shipped report templates keep to the template form (a header part with
// a subject, an empty line, a body with placeholders), and the one that names
// ISO-2022-JP keeps its CP932 body whole through the host's decoding of it.
TEST(Converters, SampleTemplatesSurviveTheIso2022JpRule) {
  // The templates are found relative to the fixtures folder that the build passes in as
  // SPARREL_TEST_FIXTURES.
  const std::string folder = std::string(SPARREL_TEST_FIXTURES) + "/../../samples/templates/";
  struct Case {
    const char* file;
    bool jis;
    const char* to;
  } cases[] = {{"abuse-report.tml", false, nullptr},
               {"abuse-report-jis.tml", true, nullptr},
               {"report-to-isp.tml", false, "To: abuse@isp.example\r\n"}};
  for (const auto& c : cases) {
    // A missing file reads as empty text, so the assertion on the blank line below fails and names
    // the file.
    const std::string text = platform::ReadFile(folder + c.file).value_or("");
    const auto split = text.find("\r\n\r\n");
    ASSERT_NE(split, std::string::npos) << c.file;
    // The header keeps its own last CRLF (split + 2), and the body starts after the empty line
    // (split + 4).
    const std::string header = text.substr(0, split + 2), body = text.substr(split + 4);
    EXPECT_NE(header.find("Subject: "), std::string::npos) << c.file;
    EXPECT_NE(body.find("%f"), std::string::npos) << c.file;
    EXPECT_NE(body.find("%d"), std::string::npos) << c.file;
    // Text that comes back byte for byte through UTF-8 holds only valid CP932.
    EXPECT_EQ(platform::Utf8ToCp932(platform::Cp932ToUtf8(text)), text) << c.file << ": not plain CP932";
    EXPECT_EQ(text.find("ISO-2022-JP") != std::string::npos, c.jis) << c.file;
    if (c.jis) {
      EXPECT_TRUE(HasEightBit(body));
      // The JIS template keeps a raw CP932 body, and raw Shift-JIS bytes pass the decoder
      // unchanged.
      EXPECT_EQ(Iso2022JpToCp932(body), body);
    }
    if (c.to) {
      // The expected To line must be the first To field in the template.
      EXPECT_EQ(text.find("To: "), text.find(c.to)) << c.file;
    }
  }
}

TEST(Converters, EucJpRoundTrip) {
  const std::string text = Sjis("漢字とｶﾀｶﾅ and ASCII");
  EXPECT_EQ(EucJpToCp932(Cp932ToEucJp(text)), text);
  EXPECT_EQ(EucJpToCp932(platform::ConvertText(Sjis("表示"), "CP932", "EUC-JP")), Sjis("表示"));
}

TEST(Converters, MalformedJapaneseTextDoesNotBreak) {
  // A lone byte inside JIS X 0208 becomes one '?' and does not read past the end.
  EXPECT_EQ(Iso2022JpToCp932("\x1b$B\x46"), "?");                 // truncated pair
  EXPECT_EQ(Iso2022JpToCp932("\x1b$"), "\x1b$");                  // truncated escape
  // A line end leaves the double-byte shift, so the text after it is read as ASCII.
  EXPECT_EQ(Iso2022JpToCp932("\x1b$BF|\r\nabc"), Sjis("日") + "\r\nabc");  // line end without ESC ( B
  EXPECT_EQ(Iso2022JpToCp932("\x82\xa0"), "\x82\xa0");            // raw Shift-JIS passes
  EXPECT_EQ(EucJpToCp932("\xa4"), "?");
  // A lead byte with no trail byte, and a code in the user-defined area, each become a single '?'.
  EXPECT_EQ(Cp932ToIso2022Jp("\x82"), "?");
  EXPECT_EQ(Cp932ToIso2022Jp("\xf0\x40"), "?");                    // user-defined area
}

TEST(Converters, IconvCharsets) {
  EXPECT_EQ(CharsetToCp932("\xe6\x97\xa5\xe6\x9c\xac", "UTF-8"), Sjis("日本"));
  // The four-byte UTF-8 sequence has no CP932 form and turns into one '?', not four.
  EXPECT_EQ(CharsetToCp932("a\xf0\x9f\x98\x80z", "utf-8"), "a?z");  // no CP932 form: one '?'
  // Each invalid byte gives its own '?'.
  EXPECT_EQ(CharsetToCp932("\xff\xfe", "utf-8"), "??");
  EXPECT_EQ(Cp932ToCharset(Sjis("日本"), "UTF-8"), "\xe6\x97\xa5\xe6\x9c\xac");
  // Only the ASCII prefix is checked, because the Latin-1 letter may have no CP932 form.
  EXPECT_EQ(CharsetToCp932("caf\xe9", "ISO-8859-1").substr(0, 3), "caf");
  EXPECT_EQ(CharsetToCp932(Cp932ToCharset(Sjis("日本"), "UTF-7"), "UTF-7"), Sjis("日本"));
  // An unknown charset name leaves the bytes as they are, not empty.
  EXPECT_EQ(CharsetToCp932("text", "x-no-such-charset"), "text");
}

TEST(Converters, AConversionLeavesNoStateForTheNextOfTheSamePair) {
  // Conversions of a pair share one kept descriptor: one cut off in a shifted
  // state or inside a broken sequence must not change the next.
  struct Case {
    const char *from, *to;
    std::string cutOff;
  };
  const Case cases[] = {
      {"ISO-2022-JP", "CP932", "\x1b$BF|F"},  // inside JIS X 0208, half a character
      {"UTF-7", "CP932", "+ZeVnLA"},          // inside a base64 run
      {"UTF-8", "CP932", "\xe6\x97"},         // a truncated sequence
      {"CP932", "ISO-2022-JP", Sjis("日")},   // left in JIS X 0208 until flushed
  };
  for (const auto& c : cases) {
    // The result is thrown away; only the state left in the shared descriptor matters.
    platform::ConvertText(c.cutOff, c.from, c.to);
    // If the JIS X 0208 shift were still active, "F|" would be read as one double-byte pair and
    // not as two ASCII characters.
    EXPECT_EQ(platform::ConvertText("F|abc", c.from, c.to), "F|abc") << c.from << " -> " << c.to;
  }
}

TEST(Converters, Base64) {
  EXPECT_EQ(Base64Decode("aGVsbG8="), "hello");
  // The line break is skipped, and the missing padding is not needed to decode the last group.
  EXPECT_EQ(Base64Decode("aGVs\r\nbG8"), "hello");     // line break, missing padding
  EXPECT_EQ(Base64Decode("aGVsbA"), "hell");           // truncated last group
  EXPECT_EQ(Base64Decode("aGk=aGk="), "hihi");         // concatenated pieces
  EXPECT_EQ(Base64Decode("!!a$G%V*s#b.G-8"), "hello"); // garbage skipped
  EXPECT_EQ(Base64Decode(""), "");
  // A single character holds too few bits for a byte, so it yields nothing.
  EXPECT_EQ(Base64Decode("a"), "");
  const std::string binary("\x00\xff\x10\x80 binary", 11);
  EXPECT_EQ(Base64Decode(Base64Encode(binary)), binary);
  // 60 bytes encode to 80 characters, more than one 76-character line, so the first CRLF comes
  // right after character 76.
  EXPECT_EQ(Base64Encode(std::string(60, 'x')).find("\r\n"), 76u);
}

TEST(Converters, QuotedPrintable) {
  // Soft line breaks are dropped whether they end in CRLF or in a bare LF.
  EXPECT_EQ(QuotedPrintableDecode("a=3Db=\r\nc=\nd"), "a=bcd");
  EXPECT_EQ(QuotedPrintableDecode("=E3=81=82"), "\xe3\x81\x82");
  // An escape with non-hex digits stays as written, and a trailing '=' is taken as a soft break
  // and dropped.
  EXPECT_EQ(QuotedPrintableDecode("bad =ZZ end="), "bad =ZZ end");
  EXPECT_EQ(QuotedPrintableDecode("=4"), "=4");
  const std::string data = "line one = x\r\n" + std::string(100, 'y') + " \r\n\x01\xff";
  // The data holds an '=', a line longer than the limit, a space before CRLF, and control and high
  // bytes, so every encoding rule is used.
  EXPECT_EQ(QuotedPrintableDecode(QuotedPrintableEncode(data)), data);
}

TEST(Converters, MimeHeaderDecodesEncodedWords) {
  std::string charset;
  // "日本語" in ISO-2022-JP, Base64.
  EXPECT_EQ(DecodeMimeHeader("Subject: =?ISO-2022-JP?B?GyRCRnxLXDhsGyhC?= mail", &charset),
            "Subject: " + Sjis("日本語") + " mail");
  EXPECT_EQ(charset, "ISO-2022-JP");
  // The Q encoding turns '_' into a space, and the letter with no CP932 form becomes '?'.
  EXPECT_EQ(DecodeMimeHeader("=?utf-8?Q?caf=C3=A9_=E6=97=A5?=", &charset), "caf? " + Sjis("日"));
  EXPECT_EQ(charset, "utf-8");
  // Whitespace that only separates two encoded words is removed, so the folded line joins the
  // words directly.
  EXPECT_EQ(DecodeMimeHeader("=?utf-8?B?5pel?=\r\n =?utf-8?B?5pys?="), Sjis("日本"));  // gap dropped
  // Whitespace between an encoded word and plain text is kept.
  EXPECT_EQ(DecodeMimeHeader("a =?us-ascii?Q?b?= c"), "a b c");
  EXPECT_EQ(DecodeMimeHeader("=?shift_jis?B?k/qWew==?="), Sjis("日本"));
  EXPECT_EQ(DecodeMimeHeader("=?euc-jp?B?xvzL3A==?="), Sjis("日本"));
  EXPECT_EQ(DecodeMimeHeader("plain", &charset), "plain");
  // A header with no encoded word sets the reported charset to empty and does not keep the earlier
  // one.
  EXPECT_EQ(charset, "");
  // Broken words stay as written.
  EXPECT_EQ(DecodeMimeHeader("=?utf-8?X?abc?="), "=?utf-8?X?abc?=");
  // A word with no closing "?=" stays as written.
  EXPECT_EQ(DecodeMimeHeader("=?utf-8?B?5pel"), "=?utf-8?B?5pel");
  EXPECT_EQ(DecodeMimeHeader("=?"), "=?");
  EXPECT_EQ(DecodeMimeHeader(EncodeMimeHeader(Sjis("件名 subject"))), Sjis("件名 subject"));
  EXPECT_EQ(EncodeMimeHeader("ascii only"), "ascii only");
}

TEST(Converters, SurviveRandomBytes) {
  // The fixed seed makes every run use the same inputs.
  std::mt19937 rng(2068);
  for (int round = 0; round < 3000; ++round) {
    std::string s(rng() % 64, '\0');
    // One byte in four comes from the characters that drive the MIME and escape parsers, and index
    // 9 picks the string's terminating NUL.
    for (auto& c : s) c = static_cast<char>(rng() % 4 == 0 ? "=?\x1b$B(_\r\n"[rng() % 10] : rng() % 256);
    const std::string pieces[] = {Iso2022JpToCp932(s), Cp932ToIso2022Jp(s), EucJpToCp932(s), Cp932ToEucJp(s),
                                  CharsetToCp932(s, "UTF-8"), CharsetToCp932(s, "UTF-7"), Cp932ToCharset(s, "UTF-8"),
                                  Base64Decode(s), QuotedPrintableDecode(s), QuotedPrintableEncode(s),
                                  DecodeMimeHeader(s), EncodeMimeHeader(s)};
    // A linear bound catches output that grows out of control on hostile input.
    for (const auto& p : pieces) EXPECT_LE(p.size(), 16 * s.size() + 64);
  }
}

TEST(Converters, SafeLengthNeverSplitsADoubleByteCharacter) {
  const std::string s = "a" + Sjis("日本");
  // With "a" plus two 2-byte characters, a limit of 2 would cut the first character in half, so
  // only the "a" fits; 3 fits one character; 100 gives the whole 5 bytes.
  EXPECT_EQ(Cp932SafeLength(s, 2), 1u);
  EXPECT_EQ(Cp932SafeLength(s, 3), 3u);
  EXPECT_EQ(Cp932SafeLength(s, 100), 5u);
}

TEST(Message, HeaderBodyAndFields) {
  const std::string m = "From: a@b\r\nSubject: one\r\n two\r\nX-A: 1\r\n\r\nbody\r\n";
  EXPECT_EQ(HeaderOf(m), "From: a@b\r\nSubject: one\r\n two\r\nX-A: 1\r\n");
  EXPECT_EQ(BodyOf(m), "body\r\n");
  // The name is matched without regard to case, and the folded continuation is joined with one
  // space.
  EXPECT_EQ(HeaderField(m, "subject").value(), "one two");
  EXPECT_FALSE(HeaderField(m, "To").has_value());
  // The whole folded field is replaced in place, with the name spelled as the caller gave it.
  EXPECT_EQ(SetHeaderField(m, "SUBJECT", "new"), "From: a@b\r\nSUBJECT: new\r\nX-A: 1\r\n\r\nbody\r\n");
  EXPECT_EQ(SetHeaderField(m, "X-B", "2"), "From: a@b\r\nSubject: one\r\n two\r\nX-A: 1\r\nX-B: 2\r\n\r\nbody\r\n");
  // A header with no empty line gets the field and then an empty line, both with the message's LF
  // line end.
  EXPECT_EQ(SetHeaderField("From: a\n", "X", "y"), "From: a\nX: y\n\n");
  // The inserted lines go before the existing fields and take the message's line end in place of
  // their own CRLF.
  EXPECT_EQ(InsertHeaderLines("A: 1\n\nb\n", "X: 1\r\nY: 2"), "X: 1\nY: 2\nA: 1\n\nb\n");
  EXPECT_EQ(NormalizeLineEnds("a\nb\rc\r\n"), "a\r\nb\r\nc\r\n");
}

TEST(Message, ReadableTextOfMultipartMail) {
  const std::string m =
      "Content-Type: multipart/alternative; boundary=\"XX\"\r\n\r\n--XX\r\n"
      "Content-Type: text/html\r\n\r\n<p>html</p>\r\n--XX\r\n"
      "Content-Type: text/plain; charset=iso-2022-jp\r\nContent-Transfer-Encoding: base64\r\n\r\n"
      "GyRCRnxLXDhsGyhC\r\n--XX--\r\n";
  std::string type;
  // The text/plain part is chosen over the HTML part, and it is decoded from Base64 and then from
  // ISO-2022-JP into CP932.
  EXPECT_EQ(ReadableText(m, &type), Sjis("日本語"));
  EXPECT_EQ(type, "text/plain");
  EXPECT_EQ(HeaderParameter("multipart/mixed; boundary=abc; x=1", "boundary"), "abc");
}

TEST(FolderIndex, FormatAndParse) {
  // The subject holds a 0x01 byte next to an encoded word.
  IndexEntry e = MakeIndexEntry("00000001.eml", "From: A <a@b>\r\nSubject: =?utf-8?B?5pel?=\x01x\r\n\r\nbody");
  EXPECT_EQ(e.subject, Sjis("日") + "\x01x");
  const std::string text = FormatIndex({e});
  // The formatted index starts with the fixed first line that marks the format.
  EXPECT_EQ(text.substr(0, text.find("\r\n")), kIndexFirstLine);
  const auto back = ParseIndex(text);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].subject, Sjis("日") + " x");  // the separator never stays in a field
  EXPECT_EQ(back[0].from, "A <a@b>");
  EXPECT_EQ(back[0].file, "00000001.eml");
}

TEST(MailStore, FolderReferencesAndDisplayNames) {
  TempDir dir;
  MailStore store(dir.path());
  // Given an empty address, the mailbox settings still get an address, as the last check shows.
  const auto mb = store.EnsureMailbox("Main", "");
  ASSERT_TRUE(mb);
  EXPECT_EQ(*mb, "Main.mb\\");
  // A folder reference may be given relative to the mailbox or with the mailbox ID first; both
  // resolve to the same ID.
  EXPECT_EQ(store.ResolveFolder("\\!Trash\\", *mb, false, false).value(), "Main.mb\\!Trash\\");
  EXPECT_EQ(store.ResolveFolder("Main.mb\\!Trash\\", "", false, false).value(), "Main.mb\\!Trash\\");
  EXPECT_EQ(store.ResolveFolder(*mb + "!Trash\\", *mb, false, false).value(), "Main.mb\\!Trash\\");
  // Forward slashes are turned into the backslash form of folder IDs.
  EXPECT_EQ(store.ResolveFolder("Main.mb/!!!!Inbox/", *mb, false, false).value(), "Main.mb\\!!!!Inbox\\");
  // The short name is accepted only when the third flag is set.
  EXPECT_EQ(store.ResolveFolder("trash", *mb, true, false).value(), "Main.mb\\!Trash\\");
  EXPECT_FALSE(store.ResolveFolder("trash", *mb, false, false));
  // A reference that climbs out of the store is refused even when the fourth flag is set.
  EXPECT_FALSE(store.ResolveFolder("\\..\\..\\etc\\", *mb, false, true));
  EXPECT_EQ(store.ResolveFolder("\\!!!!Inbox\\scheck\\", *mb, false, true).value(), "Main.mb\\!!!!Inbox\\scheck\\");
  // Resolving with the fourth flag set left a Folder.idx in the new folder.
  EXPECT_TRUE(platform::FileExists(dir.path() + "Main.mb/!!!!Inbox/scheck/Folder.idx"));
  EXPECT_EQ(store.DisplayName("Main.mb\\!Trash\\"), Sjis("ごみ箱"));
  EXPECT_EQ(store.DisplayName("Main.mb\\!!!!Inbox\\"), Sjis("受信箱"));
  EXPECT_EQ(store.DisplayName("Main.mb\\!!!!Outbox\\"), Sjis("送信箱"));
  EXPECT_EQ(store.DisplayName("Main.mb\\!!!!Inbox\\scheck\\"), "scheck");
  // The plug-in's test for a mailbox's top folder.
  const std::string top = store.DisplayName("Main.mb\\");
  EXPECT_EQ(top, "[Main]");
  // The top folder's name ends with its closing bracket.
  EXPECT_EQ(top.size(), top.find(']') + 1);
  EXPECT_EQ(platform::ReadFile(dir.path() + "Main.mb/Mailbox.ini").value(), "[Account]\r\nMailAddress=user@example.com\r\n");
}

TEST(MailStore, AddMoveCopyAndStatus) {
  TempDir dir;
  MailStore store(dir.path());
  const std::string mb = store.EnsureMailbox("Main", "me@example.com").value();
  const std::string inbox = mb + kInboxName + "\\", trash = mb + kTrashName + "\\";
  const auto a = store.Add(inbox, "Subject: a\r\n\r\nA").value();
  const auto b = store.Add(inbox, "Subject: b\r\n\r\nB").value();
  // Mail files are numbered in the folder with eight digits, starting at 1.
  EXPECT_EQ(a, "Main.mb\\!!!!Inbox\\00000001.eml");
  EXPECT_EQ(b, "Main.mb\\!!!!Inbox\\00000002.eml");
  // Read as bits to set and bits to clear: setting 5 and then clearing 4 leaves 1.
  EXPECT_TRUE(store.SetStatus(a, 5, 0));
  EXPECT_TRUE(store.SetStatus(a, 0, 4));
  EXPECT_EQ(store.Status(a).value(), 1);
  const auto moved = store.Move(a, trash, false).value();
  EXPECT_EQ(moved, "Main.mb\\!Trash\\00000001.eml");
  // The status travels with the moved mail.
  EXPECT_EQ(store.Status(moved).value(), 1);
  EXPECT_FALSE(store.Source(a));
  const auto copy = store.Move(b, trash, true).value();
  EXPECT_EQ(store.Source(copy).value(), "Subject: b\r\n\r\nB");
  EXPECT_TRUE(store.Source(b));
  // The move took the first mail out of the inbox; the copy left the second mail in place.
  EXPECT_EQ(store.MailIds(inbox), std::vector<std::string>{b});
  EXPECT_TRUE(store.Replace(b, "Subject: c\r\n\r\nC"));
  // Replace refreshes the index entry from the new header.
  EXPECT_EQ(store.Entry(b)->subject, "c");
  // The next run indexes a mail file dropped into the folder by hand.
  platform::WriteFileAtomic(dir.path() + "Main.mb/!!!!Inbox/00000009.eml", "Subject: hand\r\n\r\n");
  MailStore next(dir.path());
  // A new store object finds the hand-made file on disk and indexes it next to the remaining mail.
  EXPECT_EQ(next.MailIds(inbox).size(), 2u);
  // The next number follows the highest file present, so 9 is followed by 10.
  EXPECT_EQ(next.Add(inbox, "x").value(), "Main.mb\\!!!!Inbox\\00000010.eml");
  // The rebuilt index is written back to disk with all three mails.
  EXPECT_EQ(ParseIndex(platform::ReadFile(dir.path() + "Main.mb/!!!!Inbox/Folder.idx").value()).size(), 3u);
}

TEST(Menus, AcceleratorsAreIgnoredWhenAsked) {
  EXPECT_EQ(WithoutAccelerator(Sjis("Spam登録状況調査(&H)")), Sjis("Spam登録状況調査"));
  EXPECT_EQ(WithoutAccelerator(Sjis("S&pamの統計")), Sjis("Spamの統計"));
  // A doubled '&' stands for a literal ampersand, while the "(&G)" marker is removed.
  EXPECT_EQ(WithoutAccelerator(Sjis("登録&&学習する(&G)")), Sjis("登録&学習する"));
  EXPECT_EQ(WithoutAccelerator(Sjis("&Webサイトの調査")), Sjis("Webサイトの調査"));
}

}  // namespace
