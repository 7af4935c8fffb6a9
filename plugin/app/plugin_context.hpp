// The plug-in's process-wide objects, owned in one place.
//
// The start-up makes the context; its members are made top to bottom, in the
// order the start-up creates the objects. The shutdown first frees the lists
// and releases the lock and the forms in its own order, each step guarded
// with its own log text (ReleaseObjects()), then drops the context, which
// destroys what is left bottom to top. The code below this layer reaches each object
// through its accessor (State(), Classifier(), FilterLists(), ...; see
// plugin/core/process_object.hpp) and never sees the context.
//
// To add an object: give it a type of its own in its layer with an accessor
// that answers ProcessObject<T>::Current() (as State() does); declare a
// member below at the place where the start-up creates it; when the
// shutdown frees it by name, add that step to ReleaseObjects().
#pragma once
#include <string>

#include "plugin/app/periodic.hpp"
#include "plugin/bayes/classifier_state.hpp"
#include "plugin/core/block_list_lock.hpp"
#include "plugin/core/process_object.hpp"
#include "plugin/core/process_state.hpp"
#include "plugin/filter/filter_lists.hpp"
#include "plugin/core/http_request.hpp"
#include "plugin/listsvc/registration_cache.hpp"
#include "plugin/filter/statistics.hpp"
#include "plugin/report/report_state.hpp"
#include "plugin/ui/gestures.hpp"
#include "plugin/ui/plugin_forms.hpp"

namespace sparrel {

class PluginContext final {
 public:
  // Without BlockListLock, for programs and tests that need none.
  PluginContext() = default;
  // With BlockListLock under `lockName` ("Sparrel" for the running plug-in).
  explicit PluginContext(const std::string& lockName);
  PluginContext(const PluginContext&) = delete;
  PluginContext& operator=(const PluginContext&) = delete;

  ProcessObject<ProcessState> state;                       // the flags and folders, the settings record
  ProcessObject<PluginFormSet> forms;                      // settings dialog
  ProcessObject<ReportState> reports;                      // web window, destination form, the reported mail's fields
  ProcessObject<PluginHttpClient> http;                    // the HTTP client (the settings dialog's)
  ProcessObject<BlockListTables> blockLists;               // BlockListLock, BaseBlockList, BlockListSnapshot
  ProcessObject<ClassifierState> classifier;               // SpamTokenDb, CleanTokenDb, StopWordList, MailTokenList
  ProcessObject<FilterListSet> filterLists;                // UrlBlockList, the white lists, the rejected TLDs
  ProcessObject<ReportSheet> statistics;                   // this year's statistics sheet
  ProcessObject<AddressCache> registrationCache;           // RegistrationCache
  ProcessObject<GestureState> gestures;                    // the gesture hook
  ProcessObject<PeriodicCounters> periodic;                // the minute tick's counters
};

// The shutdown's frees: the lists, BlockListLock, the forms.
void ReleaseObjects();

// The context of the running plug-in: made by the start-up (an earlier one
// goes first), dropped at the end of the shutdown or at the library's unload.
void StartContext();
void EndContext();

}  // namespace sparrel
