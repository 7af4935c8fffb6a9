// The second call for a message the filter judged spam: where it goes.
//
// A spam verdict inserts the result lines and asks to be called again; that
// call (PendingMove set) answers the move. Every branch ends the message: an
// unknown "MailOpe" value ends like "NoMoveFolder" (the lines stay, the
// message is not moved) instead of running the chain again, which would
// give the same verdict and ask to be called again without end.
#pragma once
#include <string>
#include <vector>

#include "plugin/core/settings.hpp"
#include "plugin/filter/filter_answer.hpp"

namespace sparrel {

// The folder the Combz mode moves reported mail to.
inline constexpr const char* kCombzCheckFolder = "\\!!!!Inbox\\scheck\\";
// The trash, relative to the mailbox, as filter actions name it.
inline constexpr const char* kTrashFolder = "\\!Trash\\";

struct PendingMoveDecision {
  FilterAnswer answer;
  std::vector<std::string> log;  // the " [BFilter]" lines to write, in order
};

// combzReportError: the Combz post of the first call failed.
PendingMoveDecision DecidePendingMove(const Settings& settings, bool combzReportError);

}  // namespace sparrel
