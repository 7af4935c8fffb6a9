/*
 * Gathers the link hosts of every selected mail into one sorted set without duplicates, writes
 * them one per line to the extract file in the plug-in folder, and reports how many mails were
 * read and how many hosts were found. When a decoder is given, each mail's source is run through
 * it before the search.
 */
#include "plugin/filter/url_extract_command.hpp"

#include <set>

#include "platform/files.hpp"
#include "platform/message_pump.hpp"
#include "plugin/core/block_list_lock.hpp"
#include "plugin/core/log.hpp"
#include "plugin/core/process_state.hpp"
#include "plugin/core/text.hpp"
#include "plugin/filter/dialogs.hpp"
#include "plugin/filter/url_list.hpp"
#include "plugin/host/kestrix_api.hpp"
#include "sparrel/messages.hpp"

namespace sparrel {

int ExtractUrlsCommand(const MailDecoder& decode) {
  // Refuses while the block list lock is held, before any mail is touched.
  if (BlockListLockHeld()) {
    Log(" [URL Extract]Data Already Locked...");
    return 1;
  }
  const auto ids = Api().SelectedMails();
  std::set<std::string> hosts;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    Api().KXA_SetCurrentMail(ids[i].c_str());
    Api().SetMessageText(std::string(msg::kUrlExtracting) + std::to_string(i + 1) + "/" + std::to_string(ids.size()));
    const std::string source = Api().Source(ids[i]).value_or("");
    // Hosts from all mails merge in one set, so a host linked from several mails is written once.
    for (auto& host : ExtractUrls(decode ? decode(source) : source)) hosts.insert(std::move(host));
    platform::PumpMessages();
  }
  if (hosts.empty()) {
    ShowMessage(msg::kUrlNoneFound);
    return 1;
  }
  if (!platform::WriteFileAtomic(State().pluginFolder + kUrlExtractFile,
                                 JoinLines(std::vector<std::string>(hosts.begin(), hosts.end())))) {
    Log(" [URL Extract]Write Error!");
    ShowMessage(msg::kUrlSaveFailed);
    return 1;
  }
  ShowMessage(std::string(msg::kUrlExtractedBefore) + std::to_string(ids.size()) +
              std::string(msg::kUrlExtractedMiddle) + std::to_string(hosts.size()) +
              std::string(msg::kUrlExtractedAfter));
  return 0;
}

}  // namespace sparrel
