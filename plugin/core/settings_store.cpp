/*
 * Loads the plug-in's settings file into the Settings record of the process state and writes it
 * back. ReadSettings reads the file text once, parses it into a Profile and passes that, wrapped
 * in a Reader, to section helpers in a fixed order; each helper fills the shared Settings. A few
 * helpers (identity, first boot, secrets in an older form) also write single keys straight back to
 * the file. ApplySettings goes the other way, changing every key in one ChangeProfile pass.
 * Passwords pass through ProtectSecret and UnprotectSecret, and the caller's random generator
 * supplies new identifiers and the service-key choice.
 */
#include "plugin/core/settings_store.hpp"

#include "platform/files.hpp"
#include "platform/profile.hpp"
#include "platform/services.hpp"
#include "plugin/core/date_time.hpp"
#include "plugin/core/log.hpp"
#include "plugin/core/process_state.hpp"
#include "plugin/core/random_id.hpp"
#include "plugin/core/secret_store.hpp"
#include "plugin/core/text.hpp"
#include "plugin/core/value_forms.hpp"
#include "sparrel/messages.hpp"

namespace sparrel {
namespace {

constexpr const char* kSet = "Set";
// Parallel tables: index i of kHotKeyUse and index i of kHotKeyText are the use flag and the key
// text of the same hot-key slot, so the read and write loops must keep both arrays in the same
// order.
constexpr const char* kHotKeyUse[5] = {"UseHotKey", "UseHotKeyA", "UseHotKeyAA", "UseHotKeyAB", "UseHotKeyAC"};
constexpr const char* kHotKeyText[5] = {"HotKey", "HotKeyA", "HotKeyAAA", "HotKeyAAB", "HotKeyAAC"};

// Typed reads over one snapshot of the file. A value that does not convert
// raises a ConversionError naming the file, the section, the key and the value.
struct Reader {
  // Borrowed, not owned: the profile must outlive the Reader, which ReadSettings and
  // ReadProxySettings keep true by using it only within the call.
  const platform::Profile& p;
  template <typename Convert>
  auto Converted(const char* section, const char* key, const char* def, Convert convert) const {
    try {
      return convert(p.Get(section, key, def));
    } catch (const ConversionError& e) {
      throw ConversionError(std::string(kSettingsFile) + " [" + section + "] " + key + ": " + e.what());
    }
  }
  std::string Text(const char* section, const char* key, const std::string& def) const {
    return p.Get(section, key, def);
  }
  int Int(const char* section, const char* key, const char* def) const {
    return Converted(section, key, def, [](std::string_view v) { return ToInt32(v); });
  }
  double Float(const char* section, const char* key, const char* def) const {
    return Converted(section, key, def, [](std::string_view v) { return ToFloat(v); });
  }
  bool Nz(const char* section, const char* key, const char* def) const {
    return Converted(section, key, def, [](std::string_view v) { return ReadNz(v); });
  }
};

// Restores the cached list-server addresses only while the stored limit day has not passed, and
// only when no list-server host is known yet.
void ReadDirectoryCache(const Reader& r, Settings& s, std::mt19937& random) {
  // An empty SerialVerLimit means there is no limit to compare with; an already known host means
  // there is nothing to restore.
  if (s.serialVerLimit.empty() || s.directory.ListServerHostKnown()) return;
  const auto now = platform::clock().Now();
  const long long today = DayNumber(now.year, now.month, now.day);
  // ToFloat raises ConversionError here without the Reader's file and key prefix, because the
  // value is taken from Settings rather than read through the Reader.
  const long long stored = MsecDayNumber(ToFloat(s.serialVerLimit));
  Log(" [iniRead]i" + std::to_string(stored));
  Log(" [iniRead]iNow" + std::to_string(today));
  // Equal day numbers still restore the cache, so the limit day itself counts as valid.
  if (stored < today) return;
  auto& d = s.directory;
  d.spip = DecodeSb64(r.Text(kSet, "SPIP", ""), SPARREL_DIRECTORY_SHIFT);
  d.spip1 = DecodeSb64(r.Text(kSet, "SPIP1", ""), SPARREL_DIRECTORY_SHIFT);
  d.spip2 = DecodeSb64(r.Text(kSet, "SPIP2", ""), SPARREL_DIRECTORY_SHIFT);
  d.verCheck = DecodeSb64(r.Text(kSet, "VerCheck", ""), SPARREL_DIRECTORY_SHIFT);
  // One draw from the generator, 0 or 1 with equal chance, gives ReadServiceKeys its boolean
  // argument.
  d.ReadServiceKeys(d.verCheck, std::uniform_int_distribution<int>(0, 1)(random) == 1);
}

// Each identity value is created on the first read and written to the file at once, so every later
// start reads the same value back.
void ReadIdentity(const Reader& r, Settings& s, std::mt19937& random) {
  const std::string path = SettingsPath();
  s.randomId = r.Text(kSet, "RandomID", "");
  if (s.randomId.empty()) {
    s.randomId = MakeRandomId(random, platform::clock().Now());
    platform::WriteProfileValue(path, kSet, "RandomID", s.randomId);
  }
  s.time = r.Text(kSet, "Time", "");
  if (s.time.empty()) {
    // The time of the first start, in milliseconds, stored in the same text form that
    // ApplySettings writes for Time.
    s.time = MsecText(ToMsec(platform::clock().Now()));
    platform::WriteProfileValue(path, kSet, "Time", s.time);
  }
}

void ReadOptions(const Reader& r, Settings& s) {
  s.httpTimeOut = r.Int(kSet, "HTTPTimeOut", "1000");
  s.noFilter = r.Text(kSet, "NoFilter", "False");
  s.easySpamReg = r.Text(kSet, "EasySpamReg", "False");
  s.afterSendSpam = r.Text(kSet, "AfterSendSpam", "False");
  s.afterSendCheck = r.Text(kSet, "AfterSendCheck", "False");
  s.rcvOpenSpamCop = r.Text(kSet, "RcvOpenSpamCop", "False");
  s.spamCopAndReg = r.Text(kSet, "SpamCopAndReg", "False");
  s.wakeOn = r.Text(kSet, "WakeOn", "Off");
  s.gettingTime = r.Int(kSet, "GettingTime", "3");
  s.unCon = r.Text(kSet, "UnCon", "On");
  s.spamSendCheck = r.Text(kSet, "SpamSendCheck", "Off");
  s.beginListGet = r.Nz(kSet, "BeginListGet", "False");
  s.noMoveFolder = r.Nz(kSet, "NoMoveFolder", "False");
  s.sipCache = r.Nz(kSet, "SIPChache", "False");
  s.bayesSendIp = r.Text(kSet, "BayesSendIP", "True");
  s.teamMesNg = r.Nz(kSet, "TeamMesNG", "False");
  s.insIp = r.Int(kSet, "InsIP", "0");
  s.xSpamFlag = r.Nz(kSet, "XSpamFlag", "False");
  s.whiteToAdd = r.Nz(kSet, "WhiteToAdd", "False");
  s.ipblOff = r.Nz(kSet, "IPBLOff", "False");
  s.urlblOn = r.Nz(kSet, "URLBLOn", "False");
  // Default-constructed only to supply the built-in hot-key texts as fallbacks.
  const Settings defaults;
  for (int i = 0; i < 5; ++i) {
    s.useHotKey[i] = r.Nz(kSet, kHotKeyUse[i], "True");
    // A slot's key text counts only while the slot has a registered key.
    s.hotKey[i] = s.useHotKey[i] ? defaults.hotKey[i] : r.Text(kSet, kHotKeyText[i], defaults.hotKey[i]);
  }
}

void ReadFirstBoot(const Reader& r, Settings& s) {
  // Only the presence of the key matters, not its value; writing "No" right away makes
  // firstBootAbsent true on just one start.
  s.firstBootAbsent = !r.p.Find(kSet, "FirstBoot").has_value();
  if (s.firstBootAbsent) platform::WriteProfileValue(SettingsPath(), kSet, "FirstBoot", "No");
}

// A stored password, in the clear for memory. A value stored in an older,
// unprotected form is written back protected at once, so it does not wait in
// the file for the next change of the setting.
std::string ReadSecret(const Reader& r, const char* section, const char* key, OlderSecretForm older) {
  const std::string stored = r.Text(section, key, "");
  const std::string secret = UnprotectSecret(stored, older).value_or("");
  // An empty stored value is never written back, so a missing key is not turned into a stored
  // empty password.
  if (!stored.empty() && !IsProtectedSecret(stored)) WriteSecretSetting(section, key, secret);
  return secret;
}

void ReadAccountsAndActions(const Reader& r, Settings& s) {
  s.spamCopReg = r.Text(kSet, "SpamCopReg", "");
  s.spamCopMail = r.Text(kSet, "SpamCopMail", "");
  s.spamCopWeb = ReadSecret(r, kSet, "SpamCopWeb", OlderSecretForm::Plain);
  s.mailOpe = r.Text(kSet, "MailOpe", "Trash");
  // SelFol is kept only when MailOpe is "Sel"; with any other action it is cleared, whatever the
  // file holds. ApplySettings writes it under the same condition.
  s.selFol = s.mailOpe == "Sel" ? r.Text(kSet, "SelFol", "") : "";
  s.hitSpamSound = r.Text(kSet, "HitSpamSound", "False");
  // With HitSpamSound anything but "True", spamSoundPath is not read and keeps the value it
  // already had in Settings.
  if (s.hitSpamSound == "True") s.spamSoundPath = r.Text(kSet, "SpamSoundPath", "");
  s.mouseG = r.Text(kSet, "MouseG", "Off");
  s.mTop = r.Int(kSet, "MTop", "5");
  s.mDown = r.Int(kSet, "MDown", "1");
  s.mLeft = r.Int(kSet, "MLeft", "6");
  s.mRight = r.Int(kSet, "MRight", "0");
  s.afterSendNoDlg = r.Nz(kSet, "AfterSendNoDlg", "False");
  s.startSplash = r.Nz(kSet, "StartSplash", "False");
  s.sendAutoWhiteTo = r.Text(kSet, "SendAutoWhiteTo", "True");
  s.sendAutoWhiteCc = r.Text(kSet, "SendAutoWhiteCc", "True");
}

void ReadBayes(const Reader& r, BayesSettings& b) {
  b.tokenMaxNum = r.Int("Bayes", "TokenMaxNum", "300");
  b.tokenJudgeNum = r.Int("Bayes", "TokenJudgeNum", "5");
  b.bayesOn = r.Text("Bayes", "BayesOn", "True");
  b.judge = r.Float("Bayes", "Judge", "0.9");
  b.noneToken = r.Float("Bayes", "NoneToken", "0.4");
  b.autoStudy = r.Nz("Bayes", "AutoStudy", "False");
  b.noJpMail = r.Text("Bayes", "NoJPMail", "False");
  b.cutOff = r.Int("Bayes", "CutOff", "15");
  b.mode = r.Text("Bayes", "Mode", "PG");
}

void ReadFormPositions(const Reader& r, Settings& s) {
  s.form2Top = r.Int("Form2", "Top", "0");
  s.form2Left = r.Int("Form2", "Left", "0");
  s.form3Top = r.Int("Form3", "Top", "0");
  s.form3Left = r.Int("Form3", "Left", "0");
  s.form3Height = r.Int("Form3", "Height", "0");
  s.form3Width = r.Int("Form3", "Width", "0");
}

}  // namespace

ProxySettings ReadProxySettings(const platform::Profile& profile) {
  const Reader r{profile};
  ProxySettings p;
  p.use = r.Text("Proxy", "Use", "Off");
  // With the proxy off, the other fields keep their default-constructed values and are not read.
  if (p.use != "On") return p;
  // ReadBool falls back to false on any text it cannot read, so this key never raises
  // ConversionError.
  p.useIeProxy = ReadBool(r.Text("Proxy", "UseIEProxy", "False"), false);
  p.address = r.Text("Proxy", "Address", "");
  p.port = r.Text("Proxy", "Port", "");
  p.user = r.Text("Proxy", "User", "");
  // A password that cannot be unprotected becomes empty, which cannot be told apart from no
  // password.
  p.pass = UnprotectSecret(r.Text("Proxy", "Pass", ""), OlderSecretForm::Base64).value_or("");
  return p;
}

// Plain concatenation, so pluginFolder must already end in the path separator.
std::string SettingsPath() { return State().pluginFolder + kSettingsFile; }

void WriteSetting(const std::string& section, const std::string& key, const std::string& value) {
  platform::WriteProfileValue(SettingsPath(), section, key, value);
}

bool WriteSecretSetting(const std::string& section, const std::string& key, const std::string& secret) {
  const auto stored = ProtectSecret(secret);
  // Nothing is written when protection fails, so the value already in the file stays.
  return stored && platform::WriteProfileValue(SettingsPath(), section, key, *stored);
}

bool ReadSettings(std::mt19937& random) {
  auto& state = State();
  // Tested before the folder is created and the file is read, so the result reflects whether the
  // file existed when the call began.
  const bool firstStart = !platform::FileExists(SettingsPath());
  if (!platform::CreateFolders(state.pluginFolder)) throw SettingsError(std::string(msg::kPluginFolderError));

  // A settings file that exists but cannot be read stops the start-up with
  // its name shown, rather than running on defaults that would then be
  // written over the user's settings.
  const auto text = platform::ReadFile(SettingsPath());
  // A missing file is not an error: it parses as empty text below, and every key takes its
  // default.
  if (!text && !platform::PathAbsent(SettingsPath())) throw SettingsError("\"" + SettingsPath() + "\" cannot be read");
  const platform::Profile profile = platform::Profile::Parse(text.value_or(""));
  const Reader r{profile};
  Settings& s = state.settings;
  // Exact, case-sensitive comparisons; any other value, or no key, leaves the flag off.
  s.verboseTrace = r.Text(kSet, "DeadorAlive", "False") == "Morwen";
  s.logging = r.Text("Debug", "Logging", "False");
  s.combzMode = r.Text(kSet, "CombzFlag", "False") == "Velko";
  if (s.combzMode) {
    // Combz mode forces logging on in memory, whatever [Debug] Logging says; ApplySettings would
    // then write "True" back.
    s.logging = "True";
    s.combzWhite = r.Text("Combz", "scheckwhite", "");
    s.combzBlack = r.Text("Combz", "scheckblack", "");
    s.combzCheck = r.Text("Combz", "scheck", "");
    s.combzError = r.Text("Combz", "scheckerr", "");
    Log(" [iniRead] Combzscheckwhite:" + s.combzWhite);
    Log(" [iniRead] Combzscheckblack:" + s.combzBlack);
    Log(" [iniRead] Combzscheck:" + s.combzCheck);
    Log(" [iniRead] Combzscheckerr:" + s.combzError);
  }
  s.smallDataSize = r.Text(kSet, "SmallDataSize", "False");

  // Must be read before ReadDirectoryCache, which takes the limit from Settings rather than from
  // the file.
  s.serialVerLimit = r.Text(kSet, "SerialVerLimit", "");
  ReadDirectoryCache(r, s, random);

  s.lastMessage = Base64Decode(r.Text(kSet, "LastMessage", ""));

  // While the flag is set, the value already in memory wins over the file's, so a reread does not
  // overwrite it with an older stored one.
  if (!state.flags.listBuildDone) s.diffTime = r.Int(kSet, "DiffTime", "0");
  // Likewise, the in-memory spam count is not overwritten from the file while a retrieval is in
  // progress.
  if (!state.flags.retrievalInProgress) s.spamMailCount = r.Int(kSet, "SpamMailCount", "0");
  s.whiteMailCount = r.Int(kSet, "WhiteMailCount", "0");

  // Order matters: ReadIdentity and ReadFirstBoot write to the file, but every read here goes
  // through the snapshot parsed before those writes.
  ReadIdentity(r, s, random);
  ReadOptions(r, s);
  ReadFirstBoot(r, s);
  s.proxy = ReadProxySettings(profile);
  // Read again through ReadSecret so that an older form is written back protected.
  if (s.proxy.use == "On") s.proxy.pass = ReadSecret(r, "Proxy", "Pass", OlderSecretForm::Base64);
  s.service = ReadServiceSettings(profile);
  ReadAccountsAndActions(r, s);
  ReadBayes(r, s.bayes);
  ReadFormPositions(r, s);
  return firstStart;
}

// Returns true only when the file change succeeded and, with the proxy on, the password could be
// protected.
bool ApplySettings(const Settings& s, const std::function<void()>& writeTld, bool smallSizeChanged) {
  // The ticks file is written first, before the settings file is changed, and whatever
  // ChangeProfile then does.
  if (writeTld) writeTld();
  // Protected before the file is opened; a password that cannot be protected
  // is left out, so the stored one stays.
  const auto pass = s.proxy.use == "On" ? ProtectSecret(s.proxy.pass) : std::nullopt;
  // With the proxy off no password is written or needed, so that case always counts as protected.
  const bool passProtected = s.proxy.use != "On" || pass.has_value();
  // Every key in one read and one write of the file, in the dialog's order.
  const bool written = platform::ChangeProfile(SettingsPath(), [&](platform::Profile& p) {
    auto set = [&](const char* key, const std::string& value) { p.Set(kSet, key, value); };
    auto bayes = [&](const char* key, const std::string& value) { p.Set("Bayes", key, value); };
    // Time is written only when the file has no Time key, so an existing download time is never
    // moved.
    if (!p.Find(kSet, "Time")) {
      // Moves the last download back by the interval so the next tick downloads.
      const double msec = ToMsec(platform::clock().Now()) - RefreshMinutes(s.gettingTime) * 6000.0;
      set("Time", MsecText(msec));
    }
    p.Set("Proxy", "Use", s.proxy.use);
    if (s.proxy.use == "On") {
      p.Set("Proxy", "UseIEProxy", WriteTf(s.proxy.useIeProxy));
      p.Set("Proxy", "Address", s.proxy.address);
      p.Set("Proxy", "Port", s.proxy.port);
      p.Set("Proxy", "User", s.proxy.user);
      // A password that could not be protected is skipped, so the file keeps the old protected
      // value instead of a plain one.
      if (pass) p.Set("Proxy", "Pass", *pass);
    }
    set("WakeOn", s.wakeOn);
    set("GettingTime", std::to_string(s.gettingTime));
    set("UnCon", s.unCon);
    set("MouseG", s.mouseG);
    set("MTop", std::to_string(s.mTop));
    set("MLeft", std::to_string(s.mLeft));
    set("MDown", std::to_string(s.mDown));
    set("MRight", std::to_string(s.mRight));
    set("HTTPTimeOut", std::to_string(s.httpTimeOut));
    set("SpamSendCheck", s.spamSendCheck);
    p.Set("Debug", "Logging", s.logging);
    set("AfterSendCheck", s.afterSendCheck);
    set("RcvOpenSpamCop", s.rcvOpenSpamCop);
    set("AfterSendSpam", s.afterSendSpam);
    set("NoFilter", s.noFilter);
    set("EasySpamReg", s.easySpamReg);
    set("SpamCopAndReg", s.spamCopAndReg);
    set("StartSplash", WriteNz(s.startSplash));
    set("SendAutoWhiteTo", s.sendAutoWhiteTo);
    set("SendAutoWhiteCc", s.sendAutoWhiteCc);
    set("AfterSendNoDlg", WriteNz(s.afterSendNoDlg));
    set("BeginListGet", WriteNz(s.beginListGet));
    set("InsIP", std::to_string(s.insIp));
    bayes("TokenMaxNum", std::to_string(s.bayes.tokenMaxNum));
    bayes("TokenJudgeNum", std::to_string(s.bayes.tokenJudgeNum));
    bayes("BayesOn", s.bayes.bayesOn);
    set("IPBLOff", WriteNz(s.ipblOff));
    set("URLBLOn", WriteNz(s.urlblOn));
    bayes("Judge", FloatToText(s.bayes.judge));
    bayes("NoneToken", FloatToText(s.bayes.noneToken));
    bayes("AutoStudy", WriteNz(s.bayes.autoStudy));
    bayes("NoJPMail", s.bayes.noJpMail);
    bayes("CutOff", std::to_string(s.bayes.cutOff));
    bayes("Mode", s.bayes.mode);
    set("NoMoveFolder", WriteNz(s.noMoveFolder));
    set("SIPChache", WriteNz(s.sipCache));
    set("BayesSendIP", s.bayesSendIp);
    set("TeamMesNG", WriteNz(s.teamMesNg));
    set("XSpamFlag", WriteNz(s.xSpamFlag));
    for (int i = 0; i < 5; ++i) {
      set(kHotKeyUse[i], WriteNz(s.useHotKey[i]));
      // The key text is written only for slots whose use flag is off, the same condition under
      // which ReadOptions reads it from the file.
      if (!s.useHotKey[i]) set(kHotKeyText[i], s.hotKey[i]);
    }
    set("WhiteToAdd", WriteNz(s.whiteToAdd));
    // SpamSoundPath is written only while the sound is on; otherwise the path already in the file
    // is left as it was.
    if (s.hitSpamSound == "True") set("SpamSoundPath", s.spamSoundPath);
    set("HitSpamSound", s.hitSpamSound);
    // SmallDataSize is written only when the caller reports a change, so an unchanged file keeps
    // its stored text.
    if (smallSizeChanged) set("SmallDataSize", s.smallDataSize);
    set("MailOpe", s.mailOpe);
    if (s.mailOpe == "Sel") set("SelFol", s.selFol);
  });
  return written && passProtected;
}

}  // namespace sparrel
