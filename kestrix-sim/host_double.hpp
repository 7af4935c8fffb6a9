// The mail client in the same program as a plug-in's code that is linked in
// rather than loaded (sparrel-tool, the benchmarks, the tests): kestrix-sim's
// data folder, mail store and KXA_ functions, exactly as kestrix-sim runs
// them, for the plug-in's host binding to bind through HostFunction.
// Message boxes go to the desktop service (platform::ui()), as in kestrix-sim.
// One at a time.
#pragma once
#include <string>
#include <vector>

#include "kestrix-sim/host.hpp"
#include "kestrix-sim/mail_store.hpp"
#include "kestrix-sim/options.hpp"

namespace kestrix {

// The KXA_ function of that name, or nullptr: what a plug-in looks up in the
// mail client's executable.
void* HostFunction(const char* name);

class HostDouble final {
 public:
  // Prepares `dataFolder` (ends in '/') as kestrix-sim does: its Temp folder
  // and the mailbox "Main" with its special folders; the inbox is current.
  // Without `options`, kestrix-sim's defaults and --quiet.
  explicit HostDouble(const std::string& dataFolder);
  HostDouble(const std::string& dataFolder, Options options);
  HostDouble(const HostDouble&) = delete;
  HostDouble& operator=(const HostDouble&) = delete;

  Host& host() { return host_; }
  MailStore& store() { return store_; }
  Options& options() { return options_; }  // the host reads them when asked
  std::string Inbox() const { return mailbox_ + kInboxName + "\\"; }

  // Stores a message as a retrieval delivers it (CR LF line ends, NUL bytes
  // as blanks) in `folderId` (the inbox when empty); answers its mail ID.
  std::string AddMail(const std::string& message, const std::string& folderId = "");
  // Makes a stored mail current and the only one selected, as a click does.
  void SetCurrentMail(const std::string& mailId);
  // Selects mails of the current folder, in this order.
  void Select(const std::vector<std::string>& mailIds) { host_.selection = mailIds; }
  // A header field of a stored mail, unfolded; "" when it has none.
  std::string Field(const std::string& mailId, const std::string& name) const;
  // Every KXA_SetMessageText text, in order.
  const std::vector<std::string>& StatusTexts() const { return host_.statusTexts; }

 private:
  Options options_;
  MailStore store_;
  std::string mailbox_;
  Host host_;
};

}  // namespace kestrix
