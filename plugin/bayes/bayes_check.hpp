// CmdBayesCheck: judges the current message interactively.
#pragma once
#include <string>

namespace sparrel {

// With a prefix (CmdSpamLearn's "Spamメールとして学習しました。…"); 0 when it judged
// or showed the Japanese-mail message, 1 when the list-refresh button is disabled.
int BayesCheck(const std::string& prefix);
// The exported entry point: mode 0 from the menu and the gestures (no prefix).
int CmdBayesCheck(int mode);

}  // namespace sparrel
