// Reporting the current mail to SpamCop through its own pages in the web
// window: the cookie login, the multipart post of the whole source, the
// tracking address of the result page.
#pragma once
#include <functional>

namespace sparrel {

// The command: 0 when the web window was shown, 1 when the user declined.
// `registerSpam` is the list server's spam registration, run after a report
// when "SpamCopAndReg" is on.
int CmdSendSpamCop(std::function<int()> registerSpam);

// A document completed while a SpamCop run is under way.
void SpamCopPageStep();

// The page steps of both runs start by emptying the destination form and
// the lookup's candidates.
void ClearLookupResults();

}  // namespace sparrel
