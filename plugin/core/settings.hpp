// The settings record: every key of "Sparrel.ini" with its value in memory.
// Text-valued keys (TF, OO and plain texts) keep their text; the rest are
// booleans, integers and doubles.
#pragma once
#include <array>
#include <string>

#include "plugin/core/service_settings.hpp"

namespace sparrel {

struct DirectoryCache {
  std::string spamCheckHost, spamRegistUrl, spamCheckUrl, spamWhiteUrl, spamHitUrl, superHost, superUrl;
  std::string investigationSiteName, investigationSiteUrl;  // one hdpar pair chosen at random
  std::string spip, spip1, spip2, verCheck;  // list-server host, data and diff addresses, directory text
  // The list-server host is known once the directory was read (or its cache used).
  bool ListServerHostKnown() const { return !spip.empty(); }
  // Takes the registration and investigation addresses from the directory
  // text from its "SpamCheckHost" key on; `secondSite` picks the second of
  // the two investigation sites.
  void ReadServiceKeys(const std::string& serviceKeys, bool secondSite);
};

struct ProxySettings {
  std::string use = "Off";  // OO
  bool useIeProxy = false;
  std::string address, port, user, pass;  // pass in the clear, in memory only
};

struct BayesSettings {
  int tokenMaxNum = 300;
  int tokenJudgeNum = 5;
  std::string bayesOn = "True";  // TF
  double judge = 0.9;
  double noneToken = 0.4;
  bool autoStudy = false;
  std::string noJpMail = "False";  // TF
  int cutOff = 15;
  std::string mode = "PG";
};

struct Settings {
  // [Set]
  bool verboseTrace = false;  // DeadorAlive = "Morwen"
  bool combzMode = false;     // CombzFlag = "Velko"
  std::string smallDataSize = "False";
  std::string serialVerLimit;
  std::string lastMessage;  // decoded
  long long diffTime = 0;
  long long spamMailCount = 0, whiteMailCount = 0;
  std::string randomId;
  std::string time;  // msec form text
  int httpTimeOut = 1000;
  std::string noFilter = "False", easySpamReg = "False", afterSendSpam = "False", afterSendCheck = "False";
  std::string rcvOpenSpamCop = "False", spamCopAndReg = "False";
  std::string wakeOn = "Off";
  int gettingTime = 3;
  std::string unCon = "On", spamSendCheck = "Off";
  bool beginListGet = false, noMoveFolder = false, sipCache = false;
  std::string bayesSendIp = "True";
  bool teamMesNg = false;
  int insIp = 0;
  bool xSpamFlag = false, whiteToAdd = false, ipblOff = false, urlblOn = false;
  std::array<bool, 5> useHotKey{true, true, true, true, true};  // true: slot has no key
  std::array<std::string, 5> hotKey{"Alt+Q", "Alt+W", "Alt+E", "Alt+R", "Alt+T"};
  bool firstBootAbsent = false;
  std::string spamCopReg, spamCopMail, spamCopWeb;
  std::string mailOpe = "Trash", selFol;
  std::string hitSpamSound = "False", spamSoundPath;
  std::string mouseG = "Off";
  int mTop = 5, mDown = 1, mLeft = 6, mRight = 0;
  bool afterSendNoDlg = false, startSplash = false;
  std::string sendAutoWhiteTo = "True", sendAutoWhiteCc = "True";
  // [Debug]
  std::string logging = "False";
  // [Combz]
  std::string combzWhite, combzBlack, combzCheck, combzError;
  // [Form2], [Form3]
  int form2Top = 0, form2Left = 0, form3Top = 0, form3Left = 0, form3Height = 0, form3Width = 0;

  ProxySettings proxy;
  BayesSettings bayes;
  DirectoryCache directory;
  ServiceSettings service;  // [Debug] addresses of the list service, [Set] HTTPMaxSize

  bool LoggingOn() const { return logging == "True"; }
  bool BayesOn() const { return bayes.bayesOn == "True"; }
};

// Refresh intervals in minutes, indexed by GettingTime; an index outside the
// list stands for 100 minutes.
inline constexpr std::array<int, 10> kRefreshMinutes{2, 3, 5, 10, 15, 20, 30, 60, 120, 240};
inline constexpr int kFallbackRefreshMinutes = 100;
int RefreshMinutes(int gettingTime);

}  // namespace sparrel
