// Learning: RegisterTokens, the one way a message is tokenized
// for learning or scoring, unlearning, batch learning and the commands.
#pragma once
#include <functional>
#include <string>

namespace sparrel {

inline constexpr int kJapaneseExcluded = 100;  // result for an excluded Japanese message

// learn: update the spam (asSpam) or clean database; else fill MailTokenList.
// source "" takes the current message. Returns 100 (Japanese, excluded),
// 1 after an analysis, 0 after learning or for a message without lines.
// Interactive learning reloads the database first and saves it and the
// counts; otherwise the caller saves both once its work is done. With source
// "" and no current mail nothing is learned or counted (0).
int RegisterTokens(bool learn, const std::string& source, bool asSpam, bool interactive);
// Takes the current message's learning back from the spam (fromSpam) or
// clean database: each token it taught loses one count (the entry goes at 0)
// and the mail counter falls by one (never below 0). Only for a mail whose
// marks say it was learned into that database; the marks are then cleared.
// 0 after unlearning (or for a message without lines), 100 for an excluded
// Japanese message, 1 when there is no current mail or it was not learned
// there (with showMessage, each is told).
int UnlearnCurrentMail(bool fromSpam, bool showMessage);
// Learns the current MailTokenList without tokenizing again (automatic learning).
void PutAnalysedTokens(bool asSpam);
// Learns every selected message; 1 when BlockListLock is held, else 0. With
// no mail selected it says so and changes nothing.
int LearnSelectedMails(bool asSpam);

// One mail of a batch (RegisterTokens, not interactive; the caller saves):
// Learned when its database counted it, Skipped when it was excluded or had
// no text, Full when the full database refused it (no later mail fits either).
enum class BatchStep { Learned, Skipped, Full };
BatchStep LearnOneOfBatch(const std::string& source, bool asSpam);
// 1000000 followed by "以上のTokenデータを学習させる事は出来ません。 ".
std::string TokenDbLimitMessage();

// The steps of CmdAutoLearn outside the classifier: the white lists and the
// statistics sheet belong to the filter, so the caller passes them in.
struct AutoLearnSteps {
  std::function<void()> addSendingIpsToWhiteList = [] {};  // the current mail's sending IPs, without asking
  std::function<void()> addFromToMailWhiteList = [] {};    // its From address, without asking
  std::function<void(int row, int n)> addReportCount = [](int, int) {};
};

// Commands (0: did their work, 1: stopped early). The learning commands
// refuse, with a message, when no mail is current.
int CmdSpamLearn();
int CmdWhiteLearn();
// Corrects the plug-in's verdict on the current mail.
int CmdAutoLearn(const AutoLearnSteps& steps);

// Message box of the classifier (no icon, OK), and the message beep (sound type 1).
void ShowBayesMessage(const std::string& text);
void BayesMessageBeep();

}  // namespace sparrel
