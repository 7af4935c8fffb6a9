// Code-page conversions of the sample mails: each Japanese body decodes to
// the CP932 text the iconv build gives (tests/fixtures/codec/), and encodes
// back to the very bytes of the mail.
#include <gtest/gtest.h>

#include <string>

#include "platform/files.hpp"
#include "platform/text_codec.hpp"

namespace {

const std::string kFixtures = SPARREL_TEST_FIXTURES;
const std::string kSamples = kFixtures + "/../../samples";

std::string Body(const std::string& mail) { return mail.substr(mail.find("\r\n\r\n") + 4); }

TEST(TextCodec, SampleMailsRoundTripThroughCp932) {
  struct Case {
    std::string mail, charset, cp932;
  };
  const Case cases[] = {
      {kSamples + "/mailbox/05-jp-iso2022jp.eml", "ISO-2022-JP", "05-jp-iso2022jp"},
      {kSamples + "/mailbox/06-jp-unsolicited-ad.eml", "ISO-2022-JP", "06-jp-unsolicited-ad"},
      {kSamples + "/mailbox/11-jp-euc.eml", "EUC-JP", "11-jp-euc"},
      {kFixtures + "/bayes/japanese.eml", "ISO-2022-JP", "bayes-japanese"},
  };
  for (const auto& c : cases) {
    const auto mail = platform::ReadFile(c.mail);
    const auto expected = platform::ReadFile(kFixtures + "/codec/" + c.cp932 + ".cp932");
    ASSERT_TRUE(mail && expected) << c.mail;
    const std::string body = Body(*mail);
    const std::string cp932 = platform::ConvertText(body, c.charset.c_str(), "CP932");
    EXPECT_EQ(cp932, *expected) << c.mail;
    EXPECT_EQ(platform::ConvertText(cp932, "CP932", c.charset.c_str()), body) << c.mail;
    EXPECT_EQ(platform::Utf8ToCp932(platform::Cp932ToUtf8(cp932)), cp932) << c.mail;
  }
}

TEST(TextCodec, Cp932TemplateRoundTripsThroughEveryMailCharset) {
  const auto text = platform::ReadFile(kSamples + "/templates/abuse-report-jis.tml");
  ASSERT_TRUE(text);
  for (const char* charset : {"ISO-2022-JP", "EUC-JP", "UTF-8", "UTF-7", "Shift_JIS"}) {
    const std::string there = platform::ConvertText(*text, "CP932", charset);
    EXPECT_EQ(platform::ConvertText(there, charset, "CP932"), *text) << charset;
  }
  // The names as mail writes them, in any case, with iconv's options.
  EXPECT_EQ(platform::ConvertText(*text, "cp932", "iso-2022-jp//TRANSLIT"),
            platform::ConvertText(*text, "CP932", "ISO-2022-JP"));
}

TEST(TextCodec, WhatCannotBeConvertedIsMarkedOrLeft) {
  EXPECT_EQ(platform::ConvertText("text", "x-no-such-charset", "CP932"), "text");
  EXPECT_EQ(platform::ConvertText("text", "CP932", "x-no-such-charset"), "text");
  EXPECT_EQ(platform::ConvertText("", "UTF-8", "CP932"), "");
  EXPECT_EQ(platform::Utf8ToCp932("a\xff" "b"), "a?b");
  // A stray CP932 lead byte is marked alone: what follows it stays.
  for (const std::string rest : {"\r\nb", " b", "1"}) {
    const std::string text = platform::Cp932ToUtf8("a\x81" + rest);
    EXPECT_TRUE(text.size() > rest.size() + 1 && text.ends_with(rest) && text.starts_with("a")) << rest;
  }
  // A conversion cut off in a shifted state leaves nothing for the next one.
  platform::ConvertText("\x1b$BF|F", "ISO-2022-JP", "CP932");
  EXPECT_EQ(platform::ConvertText("F|abc", "ISO-2022-JP", "CP932"), "F|abc");
}

}  // namespace
