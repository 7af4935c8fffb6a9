/*
 * Implements the callbacks the host calls, each forwarding to a feature module and turning its
 * outcome into the integer the host expects. Loading binds the host's functions by symbol name and
 * refuses with a message box when binding fails. The compose callback stamps mailer headers unless
 * the block-list lock is held. The info callback fills a fixed-layout buffer. The filter, retrieve
 * and send callbacks hand the mail text to the filter, learning and report modules.
 */
#include "plugin/app/callbacks.hpp"

#include "platform/module.hpp"
#include "platform/services.hpp"
#include "plugin/app/dispatch.hpp"
#include "plugin/app/retrieval_end.hpp"
#include "plugin/core/block_list_lock.hpp"
#include "plugin/core/http_request.hpp"
#include "plugin/core/process_state.hpp"
#include "plugin/core/log.hpp"
#include "plugin/core/log_banner.hpp"
#include "plugin/core/menus.hpp"
#include "plugin/filter/combz_mode.hpp"
#include "plugin/filter/incoming_filter.hpp"
#include "plugin/filter/white_list_commands.hpp"
#include "plugin/host/kestrix_api.hpp"
#include "plugin/report/report_state.hpp"
#include "plugin/report/spamcop_account.hpp"
#include "plugin/ui/plugin_forms.hpp"
#include "plugin/ui/settings_dialog.hpp"
#include "sparrel/messages.hpp"

namespace sparrel {
namespace {
// Copies at most size-1 characters so the terminating NUL always stays inside the field, e.g. size
// 5 and "abcdefg" write "abcd" and a NUL; size must be at least 1.
void PutField(char* info, int offset, int size, std::string_view text) {
  const auto n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(size - 1));
  text.copy(info + offset, n);
  info[offset + static_cast<int>(n)] = '\0';
}
}  // namespace

bool LoadPlugin() {
  // Bind resolves each host function by name through the module's symbol lookup; success is the
  // only path that answers true.
  if (Api().Bind([](const char* name) { return platform::HostSymbol(name); })) return true;
  platform::ui().ShowMessageBox("Please Install Kestrix! Ver.2.08.00 and later.", "Sparrel PlugIns Caution!",
                            platform::Icon::Question, platform::Buttons::Ok);
  return false;
}

int OnMenuInit(KXHANDLE, KXHANDLE menu, int menuType) {
  BuildMenu(menu, menuType, &DispatchCommand);
  return 0;
}

int OnOpenCompose(KXHANDLE window, int) {
  if (BlockListLockHeld()) {
    Log(" [OpenCompose]Busy...");
    return 0;
  }
  const std::string mailer = std::string("Sparrel for Kestrix!2 Ver.") + kPluginVersion;
  if (Api().KXA_CompSetSpecifiedHeader(window, "X-Mailer-Plugin", mailer.c_str()) == 0) {
    // The host could not take the field: fall back to the short form.
    Api().KXA_CompSetSpecifiedHeader(window, "X-Mailer-Plugin", "Sparrel for Kestrix!2");
  }
  // The disposal request is added only while the report destination is marked as composing.
  if (Reports().destination.composing) Api().KXA_CompSetSpecifiedHeader(window, "X-Disposal-Request", "yes");
  return 0;
}

int OnPlugInSetup(KXHANDLE) {
  Log(" [PluginSetUp]Start");
  ShowSettingsDialog();
  Log(" [PluginSetUp]Closed");
  return 1;
}

int OnPlugInInfo(char* info) {
  // A null buffer is answered with 0 and nothing is written.
  if (!info) return 0;
  const std::string name = std::string("Sparrel Plug-in Ver.") + kPluginVersion;
  // The buffer holds three KX_INFO_FIELD-sized fields in a row (name, author, version), then the
  // description from KX_INFO_DESCRIPTION up to KX_INFO_SIZE.
  PutField(info, 0, KX_INFO_FIELD, name);
  PutField(info, KX_INFO_FIELD, KX_INFO_FIELD, SPARREL_AUTHOR);
  PutField(info, 2 * KX_INFO_FIELD, KX_INFO_FIELD, kPluginVersion);
  PutField(info, KX_INFO_DESCRIPTION, KX_INFO_SIZE - KX_INFO_DESCRIPTION, msg::kPluginDescription);
  return 0;
}

int OnFinishRetrieve(int received) { return FinishRetrieve(received); }

FilterAnswer OnBeforeFilter(const std::string& message) {
  FilterServices services;
  // The filter posts through this hook, so each post goes to whatever host the current settings
  // name at the moment of the call.
  services.postCombz = [](const std::string& path, const std::string& form) {
    return PostCombzForm(HttpClient(), CurrentSettings().service.combzHost, path, form);
  };
  return FilterIncomingMail(message, services);
}

int OnRetrieve(const std::string& message, const std::string& mailId) {
  // SpamCop's account mails are taken before anything else looks at the mail.
  if (TakeSpamCopMail(mailId)) return 0;
  // Every mail not taken above is offered to learning; the callback answers 0 either way.
  LearnCombzMail(message);
  return 0;
}

int OnSend(const std::string& message) {
  AddRecipientsOnSend(message);
  return 0;
}

}  // namespace sparrel
