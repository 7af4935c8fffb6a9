/*
 * Chooses the answer and log lines for a spam message's second filter call from the settings
 * alone.
 */
#include "plugin/filter/pending_move.hpp"

namespace sparrel {

PendingMoveDecision DecidePendingMove(const Settings& s, bool combzReportError) {
  if (s.combzMode) {
    // A failed Combz report forwards with combzError; otherwise Combz mail goes to the check
    // folder, whatever the move setting.
    if (combzReportError)
      return {FilterAnswer::Forward(s.combzError),
              {" [BFilter]Combzscheckerr:" + s.combzError, " [BFilter]Action is Forword"}};
    return {FilterAnswer::Move(kCombzCheckFolder), {" [BFilter]Action is Move To scheck Folder"}};
  }
  if (s.noMoveFolder) return {FilterAnswer::None(), {}};
  if (s.mailOpe == "Sel")
    return {FilterAnswer::Move(s.selFol), {" [BFilter]Action is Move To Selected Folder" + s.selFol}};
  if (s.mailOpe == "Trash") return {FilterAnswer::Move(kTrashFolder), {" [BFilter]Action is Move To Trash Folder"}};
  return {FilterAnswer::None(), {}};
}

}  // namespace sparrel
