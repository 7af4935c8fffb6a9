// The incoming filter: the chain of tests the mail client runs every
// retrieved message through (its filter callback), ending in a verdict
// handed back as an action and a return code.
//
// The tests, in order: the master switch, the pending move of a spam
// message, a running command, the block-list snapshot (once per retrieval),
// the header markers, the Combz mode, the mail-address white list, the
// rejected top-level domains, the unsolicited-advertising subject, the IP
// white list, the IP block list, the URL block list and the classifier.
//
// A spam verdict takes two calls: the first inserts the result lines and
// asks to be called again (PendingMove), the second answers the move. Every
// other answer ends the message with its first call, so the result line is
// inserted once and the mail client never calls without end: the "none"
// and "already" answers of the header markers and the "through" answer
// while the plug-in's own list update holds the master list (the update
// waits further down the same call stack, so it can never release the lock
// between two calls for one message) return 0 instead of asking again.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "plugin/filter/combz_mode.hpp"
#include "plugin/filter/filter_answer.hpp"

namespace sparrel {

class UrlBlockList;
class WhiteList;

// What the chain reaches outside the plug-in's own objects.
struct FilterServices {
  CombzPost postCombz;  // the Combz service; none: every report fails
};

// One call of the filter callback for `message` (the whole source).
FilterAnswer FilterIncomingMail(const std::string& message, const FilterServices& services);

// --- Decisions of the chain (pure) ------------------------------------------

// The sending addresses that are no exact entry of the IP white list, and
// the entries that removed the others (for the log), in order.
struct IpWhiteListOutcome {
  std::vector<std::string> remaining;
  std::vector<std::string> removedBy;
};
IpWhiteListOutcome RemoveWhiteListedIps(const std::vector<std::string>& ips, const WhiteList& ipWhiteList);

// The 0-based index of the first line of `message` that contains `text`; -1 when none does.
long FirstLineContaining(std::string_view message, std::string_view text);

// The number of lines of `message` (CR LF, LF or CR end a line).
std::size_t CountLines(std::string_view message);

// The decoded subject carries the unsolicited-advertising marker "未承諾広告".
bool IsUnconsentedSubject(std::string_view decodedSubject);

// The first URL of `urls` (already sorted) that the URL block list holds;
// nothing when either is empty.
std::optional<std::string> FirstBlockedUrl(const std::vector<std::string>& urls, const UrlBlockList& list);

}  // namespace sparrel
