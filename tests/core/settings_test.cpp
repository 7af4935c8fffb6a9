/*
 * Tests ReadSettings and ApplySettings on Sparrel.ini in the plugin folder. The cases cover a
 * first read that creates the identity, how each value form is read, conversion errors that name
 * key and value, float text, unwritable and unreadable files, the encoded directory cache and its
 * day limit, a full write-and-read round trip, how passwords are protected, and running with no
 * user folder for the key. The fixture writes the file text directly and uses a fixed random seed.
 * ResetState() followed by setting the plugin folder again stands for a fresh run reading what the
 * previous one left.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <random>

#include "tests/support/plugin_environment.hpp"
#include "platform/files.hpp"
#include "platform/profile.hpp"
#include "plugin/core/date_time.hpp"
#include "plugin/core/secret_store.hpp"
#include "plugin/core/settings_store.hpp"
#include "plugin/core/text.hpp"
#include "plugin/core/value_forms.hpp"
#include "tests/support/unprivileged.hpp"

namespace sparrel {
namespace {

// Noon of the given day, in the milliseconds form ToMsec produces.
double ToMsecForTest(int y, int m, int d) { return ToMsec(platform::DateTime{y, m, d, 12, 0, 0, 0, 0}); }

class SettingsTest : public ::testing::Test {
 protected:
  std::string Ini() const { return env.PluginFolder() + "Sparrel.ini"; }
  void Write(const std::string& text) { platform::WriteFileAtomic(Ini(), text); }
  test::PluginEnvironment env;
  // A fixed seed keeps any generated identity the same on every run.
  std::mt19937 random{42};
};

TEST_F(SettingsTest, FirstReadCreatesIdentityAndReportsFirstStart) {
  // True only on the first read; the second read below finds FirstBoot=No and returns false with
  // the same id.
  EXPECT_TRUE(ReadSettings(random));
  const auto p = platform::Profile::Load(Ini());
  const std::string id = p.Get("Set", "RandomID", "");
  ASSERT_EQ(id.size(), 32u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_FALSE(p.Get("Set", "Time", "").empty());
  EXPECT_EQ(p.Get("Set", "FirstBoot", ""), "No");
  EXPECT_TRUE(CurrentSettings().firstBootAbsent);
  EXPECT_FALSE(ReadSettings(random));
  EXPECT_EQ(CurrentSettings().randomId, id);
  EXPECT_FALSE(CurrentSettings().firstBootAbsent);
}

TEST_F(SettingsTest, ValueFormsReadAsTheFileSays) {
  // Booleans come as -1 or 0. The second hot key is enabled, but its stored text does not count.
  Write("[Set]\r\nDeadorAlive=Morwen\r\nBeginListGet=True\r\nNoMoveFolder=-1\r\nSIPChache=0\r\n"
        "GettingTime=3\r\nUseHotKey=0\r\nHotKey=Ctrl+Q\r\nUseHotKeyA=-1\r\nHotKeyA=Ctrl+Z\r\n[Bayes]\r\nJudge=0.75\r\nMode=GF\r\n");
  ReadSettings(random);
  const auto& s = CurrentSettings();
  EXPECT_TRUE(s.verboseTrace);
  EXPECT_TRUE(s.beginListGet);
  EXPECT_TRUE(s.noMoveFolder);
  EXPECT_FALSE(s.sipCache);
  // The setting is mapped, not used as is: 3 gives 10 minutes and 10 gives 100.
  EXPECT_EQ(RefreshMinutes(s.gettingTime), 10);
  EXPECT_FALSE(s.useHotKey[0]);
  EXPECT_EQ(s.hotKey[0], "Ctrl+Q");
  EXPECT_TRUE(s.useHotKey[1]);
  EXPECT_EQ(s.hotKey[1], "Alt+W");  // no registered key: the stored text does not count
  EXPECT_EQ(RefreshMinutes(10), 100);
  EXPECT_DOUBLE_EQ(s.bayes.judge, 0.75);
  EXPECT_EQ(s.bayes.mode, "GF");
}

TEST_F(SettingsTest, VerboseTraceNeedsTheExactWord) {
  // Only the exact spelling with a capital first letter turns the trace on: other cases and "True"
  // do not.
  for (const char* value : {"morwen", "True", "MORWEN"}) {
    Write(std::string("[Set]\r\nDeadorAlive=") + value + "\r\n");
    ReadSettings(random);
    EXPECT_FALSE(CurrentSettings().verboseTrace) << value;
  }
}

TEST_F(SettingsTest, NonNumberRaisesConversionErrorNamingKeyAndValue) {
  const struct {
    const char* file;
    const char* expected;
  } cases[] = {
      {"[Set]\r\nHTTPTimeOut=fast\r\n", "Sparrel.ini [Set] HTTPTimeOut: 'fast'"},
      {"[Set]\r\nSpamMailCount=15399.8148148148\r\n", "Sparrel.ini [Set] SpamMailCount: '15399.8148148148'"},
      {"[Bayes]\r\nJudge=high\r\n", "Sparrel.ini [Bayes] Judge: 'high'"},
      {"[Set]\r\nBeginListGet=maybe\r\n", "Sparrel.ini [Set] BeginListGet: 'maybe'"},
      // Integers are 32-bit: a larger value neither wraps nor reads as 0.
      {"[Set]\r\nGettingTime=4294967296\r\n", "Sparrel.ini [Set] GettingTime: '4294967296'"},
      {"[Set]\r\nHTTPTimeOut=99999999999\r\n", "Sparrel.ini [Set] HTTPTimeOut: '99999999999'"},
      {"[Set]\r\nNoMoveFolder=-2147483649\r\n", "Sparrel.ini [Set] NoMoveFolder: '-2147483649'"},
  };
  for (const auto& c : cases) {
    Write(c.file);
    try {
      ReadSettings(random);
      ADD_FAILURE() << c.file;
    } catch (const ConversionError& e) {
      EXPECT_TRUE(StartsWith(e.what(), c.expected)) << e.what();
    }
  }
  // The exact 32-bit bounds are accepted, and -2147483648, being nonzero, reads as true.
  Write("[Set]\r\nHTTPTimeOut=2147483647\r\nNoMoveFolder=-2147483648\r\n");
  ReadSettings(random);
  EXPECT_EQ(CurrentSettings().httpTimeOut, 2147483647);
  EXPECT_TRUE(CurrentSettings().noMoveFolder);
}

TEST(FloatText, WholeNumbersInPlainDigits) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {63933040199990.0, "63933040199990"}, {63933040200000.0, "63933040200000"},
      {63933040199991.0, "63933040199991"}, {150000000000000.0, "150000000000000"},
      {0.9, "0.9"},                         {0.35, "0.35"},
      {123.456, "123.456"},                 {-42.0, "-42"},
      {1e-5, "0.00001"},                    {1e20, "1e+20"},
  };
  // Whole numbers up to 15 digits print without an exponent, and each text reads back to exactly
  // the same double.
  for (const auto& c : cases) {
    EXPECT_EQ(FloatToText(c.value), c.text);
    EXPECT_EQ(ToFloat(FloatToText(c.value)), c.value);
  }
  EXPECT_EQ(ToFloat("6.393304019999e+13"), 63933040199990.0);  // what older versions wrote still reads
}

TEST_F(SettingsTest, UnwritablePluginFolderRaisesItsError) {
  SPARREL_SKIP_WITHOUT_POSIX_PERMISSIONS();
  // A plain file where a folder is needed makes the plugin folder impossible to create.
  platform::WriteFileAtomic(env.Root() + "blocker", "x");
  State().pluginFolder = env.Root() + "blocker/PlugIns/";
  EXPECT_THROW(ReadSettings(random), SettingsError);
}

TEST_F(SettingsTest, UnreadableSettingsFileStopsTheReadAndStaysAsItWas) {
  SPARREL_SKIP_WITHOUT_POSIX_PERMISSIONS();
  const std::string text = "[Set]\r\nRandomID=0123456789abcdef0123456789abcdef\r\nHTTPTimeOut=2500\r\n";
  Write(text);
  // Mode 0 is checked as an unprivileged user, since a privileged one could read the file anyway.
  ASSERT_EQ(::chmod(Ini().c_str(), 0), 0);
  EXPECT_EQ(test::AsUnprivilegedUser([&] {
              try {
                ReadSettings(random);
              } catch (const SettingsError& e) {
                return std::string(e.what()).find("Sparrel.ini") != std::string::npos;
              }
              return false;
            }),
            0);
  ::chmod(Ini().c_str(), 0644);
  EXPECT_EQ(platform::ReadFile(Ini()).value(), text);
}

TEST_F(SettingsTest, DirectoryCacheReadOnlyWhileItsDayHasNotPassed) {
  const std::string dir = "SpamCheckHost=list.example\r\nhdpar1=SiteA\r\nhdpar2=SiteA\r\nSuperHost=Checker\r\n";
  // The directory text is stored encoded with SPARREL_DIRECTORY_SHIFT. Two site entries with the
  // same name give that name.
  const std::string stored = EncodeSb64(dir, SPARREL_DIRECTORY_SHIFT);
  Write("[Set]\r\nSerialVerLimit=" + FloatToText(ToMsecForTest(2026, 12, 15)) + "\r\nVerCheck=" + stored +
        "\r\nSPIP=" + EncodeSb64("bl.example", SPARREL_DIRECTORY_SHIFT) + "\r\n");
  ReadSettings(random);
  EXPECT_EQ(CurrentSettings().directory.spip, "bl.example");
  EXPECT_EQ(CurrentSettings().directory.spamCheckHost, "list.example");
  EXPECT_EQ(CurrentSettings().directory.investigationSiteName, "SiteA");
  EXPECT_EQ(CurrentSettings().directory.superHost, "Checker");

  ResetState();
  State().pluginFolder = env.PluginFolder();
  // With the limit one day earlier than in the first run, the stored directory is ignored.
  Write("[Set]\r\nSerialVerLimit=" + FloatToText(ToMsecForTest(2026, 12, 14)) + "\r\nVerCheck=" + stored + "\r\n");
  ReadSettings(random);
  EXPECT_TRUE(CurrentSettings().directory.spamCheckHost.empty());
}

TEST_F(SettingsTest, ApplyWritesWhatTheReaderReadsBack) {
  ReadSettings(random);
  Settings s = CurrentSettings();
  s.wakeOn = "On";
  s.gettingTime = 7;
  s.unCon = "Off";
  s.mouseG = "On";
  s.mTop = 2, s.mLeft = 3, s.mDown = 4, s.mRight = 1;
  s.httpTimeOut = 2500;
  s.logging = "True";
  s.noFilter = "True";
  s.beginListGet = true;
  s.insIp = 4;
  s.bayes = BayesSettings{250, 7, "False", 0.85, 0.35, true, "True", 20, "GR"};
  // Chained assignment sets every one of these flags to true.
  s.ipblOff = s.urlblOn = s.noMoveFolder = s.sipCache = s.teamMesNg = s.xSpamFlag = s.whiteToAdd = true;
  s.useHotKey = {false, true, false, true, true};
  s.hotKey = {"Ctrl+A", "Alt+W", "Shift+F3", "Alt+R", "Alt+T"};
  s.hitSpamSound = "True";
  s.spamSoundPath = "/tmp/hit.wav";
  s.mailOpe = "Sel";
  s.selFol = "Main.mb/Spam/";
  // A password with a comma and quotes checks that quoting survives the round trip.
  s.proxy = ProxySettings{"On", true, "proxy.example", "8080", "alice", "p@ss, \"word\""};
  s.smallDataSize = "True";
  s.afterSendNoDlg = s.startSplash = true;
  s.sendAutoWhiteTo = "False";
  int writes = 0;
  // The probe counts each temporary file for Sparrel.ini; returning true lets the write go ahead.
  platform::SetWriteProbe([&](const std::string& temp) {
    writes += temp.find("Sparrel.ini") != std::string::npos;
    return true;
  });
  EXPECT_TRUE(ApplySettings(s, nullptr, true));
  platform::SetWriteProbe({});
  EXPECT_EQ(writes, 1);  // all keys in one write of the file, not one per key

  ResetState();
  State().pluginFolder = env.PluginFolder();
  ReadSettings(random);
  const Settings& r = CurrentSettings();
  EXPECT_EQ(r.wakeOn, s.wakeOn);
  EXPECT_EQ(r.gettingTime, s.gettingTime);
  EXPECT_EQ(r.unCon, s.unCon);
  EXPECT_EQ(r.mouseG, s.mouseG);
  EXPECT_EQ(std::tie(r.mTop, r.mLeft, r.mDown, r.mRight), std::tie(s.mTop, s.mLeft, s.mDown, s.mRight));
  EXPECT_EQ(r.httpTimeOut, s.httpTimeOut);
  EXPECT_EQ(r.logging, s.logging);
  EXPECT_EQ(r.noFilter, s.noFilter);
  EXPECT_EQ(r.beginListGet, s.beginListGet);
  EXPECT_EQ(r.insIp, s.insIp);
  EXPECT_EQ(std::tie(r.bayes.tokenMaxNum, r.bayes.tokenJudgeNum, r.bayes.bayesOn, r.bayes.judge, r.bayes.noneToken,
                     r.bayes.autoStudy, r.bayes.noJpMail, r.bayes.cutOff, r.bayes.mode),
            std::tie(s.bayes.tokenMaxNum, s.bayes.tokenJudgeNum, s.bayes.bayesOn, s.bayes.judge, s.bayes.noneToken,
                     s.bayes.autoStudy, s.bayes.noJpMail, s.bayes.cutOff, s.bayes.mode));
  EXPECT_EQ(std::tie(r.ipblOff, r.urlblOn, r.noMoveFolder, r.sipCache, r.teamMesNg, r.xSpamFlag, r.whiteToAdd),
            std::tie(s.ipblOff, s.urlblOn, s.noMoveFolder, s.sipCache, s.teamMesNg, s.xSpamFlag, s.whiteToAdd));
  EXPECT_EQ(r.useHotKey, s.useHotKey);
  EXPECT_EQ(r.hotKey[0], "Ctrl+A");
  EXPECT_EQ(r.hotKey[2], "Shift+F3");
  EXPECT_EQ(std::tie(r.hitSpamSound, r.spamSoundPath), std::tie(s.hitSpamSound, s.spamSoundPath));
  EXPECT_EQ(std::tie(r.mailOpe, r.selFol), std::tie(s.mailOpe, s.selFol));
  EXPECT_EQ(std::tie(r.proxy.use, r.proxy.useIeProxy, r.proxy.address, r.proxy.port, r.proxy.user, r.proxy.pass),
            std::tie(s.proxy.use, s.proxy.useIeProxy, s.proxy.address, s.proxy.port, s.proxy.user, s.proxy.pass));
  EXPECT_EQ(r.smallDataSize, "True");
  EXPECT_EQ(std::tie(r.afterSendNoDlg, r.startSplash, r.sendAutoWhiteTo),
            std::tie(s.afterSendNoDlg, s.startSplash, s.sendAutoWhiteTo));
  // The password never stands in the file in the clear.
  EXPECT_EQ(platform::ReadFile(Ini())->find("p@ss"), std::string::npos);
}

TEST_F(SettingsTest, OlderPasswordFormsAreReadAndStoredProtectedAtOnce) {
  // Older forms, a plain SpamCopWeb and a Base64 proxy Pass, are accepted. The same read rewrites
  // both in protected form.
  Write("[Set]\r\nSpamCopReg=Enable\r\nSpamCopWeb=plain pw\r\n[Proxy]\r\nUse=On\r\nPass=" + Base64Encode("secret") +
        "\r\n");
  ReadSettings(random);
  EXPECT_EQ(CurrentSettings().proxy.pass, "secret");
  EXPECT_EQ(CurrentSettings().spamCopWeb, "plain pw");
  const auto p = platform::Profile::Load(Ini());
  EXPECT_TRUE(IsProtectedSecret(p.Get("Proxy", "Pass", "")));
  EXPECT_TRUE(IsProtectedSecret(p.Get("Set", "SpamCopWeb", "")));
  EXPECT_EQ(platform::ReadFile(Ini())->find("plain pw"), std::string::npos);

  ResetState();
  State().pluginFolder = env.PluginFolder();
  ReadSettings(random);
  EXPECT_EQ(CurrentSettings().proxy.pass, "secret");
  EXPECT_EQ(CurrentSettings().spamCopWeb, "plain pw");
  EXPECT_EQ(UnprotectSecret(ProtectSecret("x y").value(), OlderSecretForm::Plain).value(), "x y");
  // A value with the protected prefix that does not unprotect gives no value rather than its own
  // text.
  EXPECT_FALSE(UnprotectSecret("PROT:AAAA", OlderSecretForm::Plain).has_value());
}

TEST_F(SettingsTest, ApplyOfAnUnwritableFileReportsFailureAndKeepsIt) {
  Write("[Set]\r\nRandomID=abc\r\n");
  // A probe that refuses the write makes ApplySettings return false and leaves the file byte for
  // byte as it was.
  platform::SetWriteProbe([](const std::string&) { return false; });
  EXPECT_FALSE(ApplySettings(Settings{}, nullptr, false));
  platform::SetWriteProbe({});
  EXPECT_EQ(platform::ReadFile(Ini()).value(), "[Set]\r\nRandomID=abc\r\n");
}

TEST_F(SettingsTest, WithoutAFolderOfTheUsersOwnNoSecretIsStored) {
#if defined(_WIN32)
  GTEST_SKIP() << "a user key file under HOME is the POSIX store; Windows protects secrets with DPAPI";
#else
  ::unsetenv("XDG_CONFIG_HOME");
  ::unsetenv("HOME");
  EXPECT_EQ(SecretKeyPath(), "");
  EXPECT_FALSE(ProtectSecret("pw").has_value());
  EXPECT_FALSE(platform::FileExists("/tmp/.config/sparrel/user.key"));
  // Apply keeps the stored password rather than writing it in the clear or empty.
  Write("[Proxy]\r\nUse=On\r\nPass=PROT:stored\r\n");
  Settings s;
  s.proxy = ProxySettings{"On", false, "proxy.example", "8080", "alice", "new password"};
  EXPECT_FALSE(ApplySettings(s, nullptr, false));
  const auto p = platform::Profile::Load(Ini());
  EXPECT_EQ(p.Get("Proxy", "Pass", ""), "PROT:stored");
  // Other keys are still written even though Apply reports failure.
  EXPECT_EQ(p.Get("Proxy", "Address", ""), "proxy.example");
#endif
}

TEST(ValueForms, NzAndSb64) {
  // Any nonzero number counts as true, and spaces around a number are tolerated.
  for (const auto& [text, value] : std::vector<std::pair<const char*, bool>>{
           {"-1", true}, {"0", false}, {"True", true}, {"False", false}, {"5", true}, {" 0 ", false}})
    EXPECT_EQ(ReadNz(text), value) << text;
  EXPECT_THROW(ReadNz("maybe"), ConversionError);
  const std::string stored = EncodeSb64("SpamCheckHost=a\r\n", 7);
  // With shift 7 the stored text differs from plain Base64, yet decoding with the same shift
  // restores it.
  EXPECT_NE(stored, Base64Encode("SpamCheckHost=a\r\n"));
  EXPECT_EQ(DecodeSb64(stored, 7), "SpamCheckHost=a\r\n");
}

}  // namespace
}  // namespace sparrel
