/*
 * Closes a retrieval unless combined mode or start-up is active. It saves the spam token database
 * and the mail counts if learning happened, adds the received and spam counts to today's
 * statistics column, and may play the spam sound. It then adds the retrieval's spam to the total,
 * resets the per-retrieval spam count and clears retrievalInProgress.
 */
#include "plugin/app/retrieval_end.hpp"

#include <string>

#include "platform/files.hpp"
#include "platform/services.hpp"
#include "plugin/bayes/classifier_state.hpp"
#include "plugin/core/log.hpp"
#include "plugin/core/process_state.hpp"
#include "plugin/filter/statistics.hpp"
#include "plugin/ui/plugin_forms.hpp"

namespace sparrel {

int FinishRetrieve(int received) {
  auto& state = State();
  auto& r = state.retrieval;
  if (state.settings.combzMode) return Log(" [FinishRetrive]CombzMode..."), 0;
  if (state.flags.startupInProgress) return Log(" [FinishRetrive]Not Start..."), 0;
  Log(" [FinishRetrive]Start");
  if (r.learnedDuringRetrieval && state.settings.BayesOn()) {
    SaveSpamTokenDb();
    SaveMailCounts();
  }
  r.learnedDuringRetrieval = false;
  state.flags.pendingMove = false;

  // Counts are recorded when either count is positive; this year's sheet file is made first if it
  // does not exist yet.
  if (received > 0 || r.retrievalSpamCount > 0) {
    const int year = platform::clock().Now().year;
    const std::string path = ReportFilePath(year);
    Log(" [FinishRetrive]Now Report Sheet" + std::to_string(year));
    if (!platform::FileExists(path)) {
      Log(" [FinishRetrive]New Report Sheet Write...");
      NewReportSheet(path);
    }
    AddRetrievalCounts(Statistics(), TodayColumn(), received, r.retrievalSpamCount);
  }
  const std::string sound = SettingsModel().SoundFile();
  // The sound needs received not negative, at least one spam, hitSpamSound exactly "True" and the
  // sound file present.
  if (received >= 0 && r.retrievalSpamCount > 0 && state.settings.hitSpamSound == "True" &&
      platform::FileExists(sound))
    platform::ui().PlaySoundFile(sound);
  Statistics().totalSpam += r.retrievalSpamCount;
  Log(" [FinishRetrive]OK RcvCount:" + std::to_string(received) + ":SpamCount:" +
      std::to_string(r.retrievalSpamCount));
  r.retrievalSpamCount = 0;
  state.flags.retrievalInProgress = false;
  return 0;
}

}  // namespace sparrel
