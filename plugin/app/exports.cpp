// The library's exported boundary: C callbacks for the host, the command
// entry points and the host-operation wrappers. Every entry catches what the
// plug-in throws, so no error reaches the mail client.
#include <cstring>
#include <string>

#include "plugin/app/callbacks.hpp"
#include "plugin/app/command_table.hpp"
#include "plugin/app/lifecycle.hpp"
#include "plugin/app/periodic.hpp"
#include "plugin/app/plugin_context.hpp"
#include "plugin/core/error_box.hpp"
#include "plugin/core/host_ops.hpp"
#include "plugin/host/kestrix_api.hpp"

#define SPARREL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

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

int RunCommand(sparrel::Command c) {
  return Guarded([c] {
    auto& handler = sparrel::Handlers()[c];
    return handler ? handler() : 0;
  }, 1);
}

// Texts handed out by the wrappers stay valid until the next call of the same wrapper.
const char* Hold(std::string& slot, std::string value) {
  slot = std::move(value);
  return slot.c_str();
}

}  // namespace

SPARREL_EXPORT int PlugInLoad(void) { return Guarded([] { return sparrel::LoadPlugin() ? 1 : 0; }, 0); }
SPARREL_EXPORT void PlugInUnload(void) {
  Guarded([] {
    sparrel::EndContext();  // what a refused exit left
    return 0;
  }, 0);
  sparrel::Api() = sparrel::TKestrixAPI{};
}

SPARREL_EXPORT int KXC_OnStart(void) { return Guarded([] { return sparrel::OnStart(); }, 0); }
SPARREL_EXPORT int KXC_OnExit(void) { return Guarded([] { return sparrel::OnExit(); }, 0); }
SPARREL_EXPORT int KXC_OnMenuInit(KXHANDLE window, KXHANDLE menu, int type) {
  return Guarded([=] { return sparrel::OnMenuInit(window, menu, type); }, 0);
}
SPARREL_EXPORT int KXC_OnOpenFolder(const char*) { return 0; }
SPARREL_EXPORT int KXC_OnOpenMail(const char*) { return 0; }
SPARREL_EXPORT int KXC_OnEveryMinute(void) { return Guarded([] { return sparrel::OnEveryMinute(); }, 0); }
SPARREL_EXPORT int KXC_OnOpenCompose(KXHANDLE window, int mode) {
  return Guarded([=] { return sparrel::OnOpenCompose(window, mode); }, 0);
}
SPARREL_EXPORT int KXC_OnOutgoing(KXHANDLE, int) { return 0; }
SPARREL_EXPORT int KXC_OnKeyDispatch(KXHANDLE, int, int) { return 0; }
SPARREL_EXPORT int KXC_OnRetrieve(const char* message, const char* mailId) {
  return Guarded([=] { return sparrel::OnRetrieve(message ? message : "", mailId ? mailId : ""); }, 0);
}
SPARREL_EXPORT int KXC_OnSend(const char* message) {
  return Guarded([=] { return sparrel::OnSend(message ? message : ""); }, 0);
}
SPARREL_EXPORT int KXC_OnFinishRetrieve(int received) {
  return Guarded([=] { return sparrel::OnFinishRetrieve(received); }, 0);
}
SPARREL_EXPORT int KXC_OnPlugInSetup(KXHANDLE window) {
  return Guarded([=] { return sparrel::OnPlugInSetup(window); }, 1);
}
SPARREL_EXPORT int KXC_OnPlugInInfo(char* info) { return Guarded([=] { return sparrel::OnPlugInInfo(info); }, 0); }
SPARREL_EXPORT int KXC_OnDragDrop(const char*, const char*, int, int) { return 0; }
SPARREL_EXPORT int KXC_OnBeforeFilter(const char* message, int* action, char** parameter) {
  return Guarded([=] {
    int act = 0;
    std::string param;
    const int result = sparrel::OnBeforeFilter(message ? message : "", act, param);
    if (result != 0 && action && parameter) {
      *action = act;
      auto* text = static_cast<char*>(sparrel::Api().KXA_Alloc(static_cast<int>(param.size() + 1)));
      if (text) std::memcpy(text, param.c_str(), param.size() + 1);
      *parameter = text;
    }
    return result;
  }, 0);
}

SPARREL_EXPORT int CmdSpam(void) { return RunCommand(sparrel::Command::RegisterSpam); }
SPARREL_EXPORT int CmdCheckSend(void) { return RunCommand(sparrel::Command::Abuse); }
SPARREL_EXPORT int CmdCheck(void) { return RunCommand(sparrel::Command::HeaderCheck); }
SPARREL_EXPORT int CmdSendSpamCop(void) { return RunCommand(sparrel::Command::SpamCop); }
SPARREL_EXPORT int CmdSendEtc(void) { return RunCommand(sparrel::Command::SendEtc); }
SPARREL_EXPORT int CmdAutoLearn(void) { return RunCommand(sparrel::Command::AutoLearn); }
SPARREL_EXPORT int CmdBayesCheck(int mode) {
  return Guarded([=] {
    auto& handler = sparrel::Handlers().bayesCheck;
    return handler ? handler(mode) : 0;
  }, 1);
}
SPARREL_EXPORT int CmdSCheck(void) { return RunCommand(sparrel::Command::SituationCheck); }
SPARREL_EXPORT int CmdWhiteLearn(void) { return RunCommand(sparrel::Command::CleanLearn); }
SPARREL_EXPORT int CmdSpamLearn(void) { return RunCommand(sparrel::Command::SpamLearn); }
SPARREL_EXPORT int CmdWhiteListAddMailFrom(void) { return RunCommand(sparrel::Command::WhiteFrom); }

SPARREL_EXPORT const char* KxaDisplayName(const char* folderId) {
  static std::string slot;
  return Guarded([=] { return Hold(slot, sparrel::KxaDisplayName(folderId ? folderId : "")); }, "");
}
SPARREL_EXPORT const char* KxaDataFolder(void) {
  static std::string slot;
  return Guarded([] { return Hold(slot, sparrel::KxaDataFolder()); }, "");
}
SPARREL_EXPORT const char* KxaCurrentMailFolder(void) {
  static std::string slot;
  return Guarded([] { return Hold(slot, sparrel::KxaCurrentMailFolder()); }, "");
}
SPARREL_EXPORT void KxaSetHeader(const char* field, const char* value) {
  Guarded([=] {
    sparrel::KxaSetHeader(field ? field : "", value ? value : "");
    return 0;
  }, 0);
}
SPARREL_EXPORT void KxaCommand(const char* command) {
  Guarded([=] {
    sparrel::KxaCommand(command ? command : "");
    return 0;
  }, 0);
}
SPARREL_EXPORT const char* KxaISO_2022_JP(const char* text, int flag) {
  static std::string slot;
  return Guarded([=] { return Hold(slot, sparrel::KxaISO_2022_JP(text ? text : "", flag)); }, "");
}
SPARREL_EXPORT KXHANDLE KxaComposeMail(const char* to, const char* body, const char* attachment, const char* subject,
                                       int mode) {
  return Guarded([=] {
    return sparrel::KxaComposeMail(to ? to : "", body ? body : "", attachment ? attachment : "",
                                   subject ? subject : "", mode);
  }, KXHANDLE{0});
}
