// The library's exported boundary: C callbacks for the host, the command
// entry points and the host-operation wrappers, in the mail client's calling
// convention (KX_CALL). They are all the library exports: everything else is
// hidden (and, for an ELF library, held back by exports.map). Every entry
// catches what the plug-in throws, so no error reaches the mail client.
#include <cstring>
#include <string>

#include "plugin/app/callbacks.hpp"
#include "plugin/app/command_table.hpp"
#include "plugin/app/lifecycle.hpp"
#include "plugin/app/periodic.hpp"
#include "plugin/app/plugin_context.hpp"
#include "plugin/core/error_box.hpp"
#include "plugin/core/host_ops.hpp"
#include "plugin/report/report_compose.hpp"
#include "plugin/host/kestrix_api.hpp"

// What the library exports to the mail client, under its C name.
#if defined(_WIN32)
#define SPARREL_EXPORT extern "C" __declspec(dllexport)
#else
// Default visibility keeps these entries visible on ELF builds where everything else is hidden.
#define SPARREL_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

// Runs f and returns its result; any exception goes to the error box and the caller gets onError,
// which must have f's result type, e.g. "" for texts and KXHANDLE{0} for handles.
template <typename F>
auto Guarded(F f, decltype(f()) onError) -> decltype(f()) {
  try {
    return f();
  } catch (const std::exception& e) {
    sparrel::HandleUncaughtError(e.what(), reinterpret_cast<const void*>(&sparrel::OnStart));
  } catch (...) {
    sparrel::HandleUncaughtError("Unknown error", reinterpret_cast<const void*>(&sparrel::OnStart));
  }
  return onError;
}

// Runs the table handler directly, with none of the dispatcher's state guards; an empty slot
// answers 0 and an exception answers 1.
int RunCommand(sparrel::Command c) {
  return Guarded([c] {
    auto& handler = sparrel::Handlers()[c];
    return handler ? handler() : 0;
  }, 1);
}

// Texts handed out by the wrappers stay valid until the next call of the same wrapper.
const char* Hold(std::string& slot, std::string value) {
  // The slot is a static string owned by one wrapper, so different wrappers never overwrite each
  // other's text.
  slot = std::move(value);
  return slot.c_str();
}

}  // namespace

// Answers 1 when the host functions bound, 0 on refusal or on an exception.
SPARREL_EXPORT int KX_CALL PlugInLoad(void) { return Guarded([] { return sparrel::LoadPlugin() ? 1 : 0; }, 0); }
SPARREL_EXPORT void KX_CALL PlugInUnload(void) {
  Guarded([] {
    sparrel::EndContext();  // what a refused exit left
    return 0;
  }, 0);
  // Reset outside the guard, so the API table goes back to a default-constructed one even when
  // EndContext throws.
  sparrel::Api() = sparrel::TKestrixAPI{};
}

SPARREL_EXPORT int KX_CALL KXC_OnStart(void) { return Guarded([] { return sparrel::OnStart(); }, 0); }
// OnExit's -1 during start-up passes through unchanged; only an exception turns into 0.
SPARREL_EXPORT int KX_CALL KXC_OnExit(void) { return Guarded([] { return sparrel::OnExit(); }, 0); }
SPARREL_EXPORT int KX_CALL KXC_OnMenuInit(KXHANDLE window, KXHANDLE menu, int type) {
  return Guarded([=] { return sparrel::OnMenuInit(window, menu, type); }, 0);
}
// Callbacks the plug-in does not use answer 0 without entering it.
SPARREL_EXPORT int KX_CALL KXC_OnOpenFolder(const char*) { return 0; }
SPARREL_EXPORT int KX_CALL KXC_OnOpenMail(const char*) { return 0; }
SPARREL_EXPORT int KX_CALL KXC_OnEveryMinute(void) { return Guarded([] { return sparrel::OnEveryMinute(); }, 0); }
SPARREL_EXPORT int KX_CALL KXC_OnOpenCompose(KXHANDLE window, int mode) {
  return Guarded([=] { return sparrel::OnOpenCompose(window, mode); }, 0);
}
SPARREL_EXPORT int KX_CALL KXC_OnOutgoing(KXHANDLE, int) { return 0; }
SPARREL_EXPORT int KX_CALL KXC_OnKeyDispatch(KXHANDLE, int, int) { return 0; }
// Null texts from the host become empty strings before they reach the plug-in, as in every wrapper
// below.
SPARREL_EXPORT int KX_CALL KXC_OnRetrieve(const char* message, const char* mailId) {
  return Guarded([=] { return sparrel::OnRetrieve(message ? message : "", mailId ? mailId : ""); }, 0);
}
SPARREL_EXPORT int KX_CALL KXC_OnSend(const char* message) {
  return Guarded([=] { return sparrel::OnSend(message ? message : ""); }, 0);
}
SPARREL_EXPORT int KX_CALL KXC_OnFinishRetrieve(int received) {
  return Guarded([=] { return sparrel::OnFinishRetrieve(received); }, 0);
}
SPARREL_EXPORT int KX_CALL KXC_OnPlugInSetup(KXHANDLE window) {
  return Guarded([=] { return sparrel::OnPlugInSetup(window); }, 1);
}
SPARREL_EXPORT int KX_CALL KXC_OnPlugInInfo(char* info) { return Guarded([=] { return sparrel::OnPlugInInfo(info); }, 0); }
SPARREL_EXPORT int KX_CALL KXC_OnDragDrop(const char*, const char*, int, int) { return 0; }
SPARREL_EXPORT int KX_CALL KXC_OnBeforeFilter(const char* message, int* action, char** parameter) {
  return Guarded([=] {
    const auto answer = sparrel::OnBeforeFilter(message ? message : "");
    // The parameter text belongs to the mail client, which frees it with KXA_Free.
    if (answer.action && action && parameter) {
      const std::string& param = answer.parameter;
      auto* text = static_cast<char*>(sparrel::Api().KXA_Alloc(static_cast<int>(param.size() + 1)));
      // When allocation fails neither out-value is written, yet the filter's result is still
      // returned.
      if (text) {
        std::memcpy(text, param.c_str(), param.size() + 1);
        *action = *answer.action;
        *parameter = text;
      }
    }
    return answer.result;
  }, 0);
}

// Each export maps one name to one Command, e.g. CmdCheckSend runs Abuse and CmdWhiteLearn runs
// CleanLearn.
SPARREL_EXPORT int KX_CALL CmdSpam(void) { return RunCommand(sparrel::Command::RegisterSpam); }
SPARREL_EXPORT int KX_CALL CmdCheckSend(void) { return RunCommand(sparrel::Command::Abuse); }
SPARREL_EXPORT int KX_CALL CmdCheck(void) { return RunCommand(sparrel::Command::HeaderCheck); }
SPARREL_EXPORT int KX_CALL CmdSendSpamCop(void) { return RunCommand(sparrel::Command::SpamCop); }
SPARREL_EXPORT int KX_CALL CmdSendEtc(void) { return RunCommand(sparrel::Command::SendEtc); }
SPARREL_EXPORT int KX_CALL CmdAutoLearn(void) { return RunCommand(sparrel::Command::AutoLearn); }
// The host's mode goes straight to the Bayes-check slot; an unset slot answers 0 and an exception
// answers 1.
SPARREL_EXPORT int KX_CALL CmdBayesCheck(int mode) {
  return Guarded([=] {
    auto& handler = sparrel::Handlers().bayesCheck;
    return handler ? handler(mode) : 0;
  }, 1);
}
SPARREL_EXPORT int KX_CALL CmdSCheck(void) { return RunCommand(sparrel::Command::SituationCheck); }
SPARREL_EXPORT int KX_CALL CmdWhiteLearn(void) { return RunCommand(sparrel::Command::CleanLearn); }
SPARREL_EXPORT int KX_CALL CmdSpamLearn(void) { return RunCommand(sparrel::Command::SpamLearn); }
SPARREL_EXPORT int KX_CALL CmdWhiteListAddMailFrom(void) { return RunCommand(sparrel::Command::WhiteFrom); }

// A null folder id is looked up as an empty one; an exception answers an empty text.
SPARREL_EXPORT const char* KX_CALL KxaDisplayName(const char* folderId) {
  static std::string slot;
  return Guarded([=] { return Hold(slot, sparrel::KxaDisplayName(folderId ? folderId : "")); }, "");
}
SPARREL_EXPORT const char* KX_CALL KxaDataFolder(void) {
  static std::string slot;
  return Guarded([] { return Hold(slot, sparrel::KxaDataFolder()); }, "");
}
SPARREL_EXPORT const char* KX_CALL KxaCurrentMailFolder(void) {
  static std::string slot;
  return Guarded([] { return Hold(slot, sparrel::KxaCurrentMailFolder()); }, "");
}
SPARREL_EXPORT void KX_CALL KxaSetHeader(const char* field, const char* value) {
  Guarded([=] {
    sparrel::KxaSetHeader(field ? field : "", value ? value : "");
    return 0;
  }, 0);
}
SPARREL_EXPORT void KX_CALL KxaCommand(const char* command) {
  Guarded([=] {
    sparrel::KxaCommand(command ? command : "");
    return 0;
  }, 0);
}
SPARREL_EXPORT const char* KX_CALL KxaISO_2022_JP(const char* text, int flag) {
  static std::string slot;
  return Guarded([=] { return Hold(slot, sparrel::KxaISO_2022_JP(text ? text : "", flag)); }, "");
}
// An exception answers a zero handle.
SPARREL_EXPORT KXHANDLE KX_CALL KxaComposeMail(const char* to, const char* body, const char* attachment, const char* subject,
                                       int mode) {
  return Guarded([=] {
    return sparrel::KxaComposeMail(to ? to : "", body ? body : "", attachment ? attachment : "",
                                   subject ? subject : "", mode);
  }, KXHANDLE{0});
}
