#include "plugin/app/plugin_context.hpp"

#include <functional>
#include <memory>

#include "plugin/app/list_service.hpp"
#include "plugin/core/log.hpp"
#include "plugin/ui/settings_dialog.hpp"

namespace sparrel {
namespace {

std::unique_ptr<PluginContext>& Running() {
  static std::unique_ptr<PluginContext> context;
  return context;
}

// A failing step is logged with its own text and the shutdown goes on.
void Guarded(const std::function<void()>& step, const std::string& failure) {
  try {
    step();
  } catch (...) {
    Log(failure);
  }
}

}  // namespace

PluginContext::PluginContext(const std::string& lockName) {
  blockLists->lock = std::make_unique<BlockListLock>(lockName);
}

void ReleaseObjects() {
  // The lists in the shutdown's order; their numbers name them in the log.
  const std::function<void()> lists[] = {
      [] { FilterLists().urlBlockList.Clear(); },     // (0) UrlBlockList
      [] { Classifier().spamTokenDb.Clear(); },       // (1) SpamTokenDb
      [] { Classifier().cleanTokenDb.Clear(); },      // (2) CleanTokenDb
      [] { Classifier().mailTokenList.clear(); },     // (3) MailTokenList
      [] { Reports().abuseCandidates.clear(); },      // (4) AbuseCandidates
      [] {},                                          // (5) the general scratch list (none kept)
      [] { BlockLists().baseBlockList.clear(); },     // (6) BaseBlockList
      [] { BlockLists().snapshot.Clear(); },          // (7) BlockListSnapshot
      [] { Classifier().stopWords.Clear(); },         // (8) StopWordList
      [] { RegistrationCache().Clear(); },            // (9) RegistrationCache
  };
  for (std::size_t i = 0; i < std::size(lists); ++i)
    Guarded(lists[i], " [Exit]Memory Free Error!(" + std::to_string(i) + ")");
  Guarded([] { BlockLists().lock.reset(); }, " [Exit]Error Mutex Locked!");
  Guarded(ReleaseSettingsDialog, " [Exit]Error Form1 Locked!");
  Guarded([] { Reports().destination.Release(); }, " [Exit]Error Form2 Locked!");
}

void StartContext() {
  Running().reset();
  Running() = std::make_unique<PluginContext>("Sparrel");
  SettingsModel().listDownload = [] { return DownloadBlockList(); };
}

void EndContext() { Running().reset(); }

}  // namespace sparrel
