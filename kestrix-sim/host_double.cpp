/*
 * Binds an in-process mail client for plug-in code linked into the same program. HostFunction
 * hands out the addresses of the KXA_ functions, and HostDouble builds a mail store, its "Main"
 * mailbox and a Host over one data folder. Mails added through HostDouble are stored as a
 * retrieval would deliver them.
 */
#include "kestrix-sim/host_double.hpp"

#include <cstring>
#include <stdexcept>

#include "kestrix-sim/mail_import.hpp"
#include "kestrix-sim/message.hpp"
#include "platform/files.hpp"
#include "plugin/host/kxa.h"

namespace kestrix {
namespace {

Options Quiet() {
  Options options;
  options.quiet = true;
  return options;
}

// Throws when the mailbox cannot be made, so construction fails instead of leaving mailbox_ empty.
std::string PreparedMailbox(MailStore& store, const std::string& dataFolder) {
  platform::CreateFolders(dataFolder + "Temp");
  const auto mailbox = store.EnsureMailbox("Main", "");
  if (!mailbox) throw std::runtime_error("cannot prepare the data folder " + dataFolder);
  return *mailbox;
}

}  // namespace

// KXA_FUNCTIONS expands the macro once per host function, giving one name comparison each; a name
// that matches none gives nullptr.
void* HostFunction(const char* name) {
#define KESTRIX_HOST_FUNCTION(ret, fn, args) \
  if (std::strcmp(name, #fn) == 0) return reinterpret_cast<void*>(&fn);
  KXA_FUNCTIONS(KESTRIX_HOST_FUNCTION)
#undef KESTRIX_HOST_FUNCTION
  return nullptr;
}

HostDouble::HostDouble(const std::string& dataFolder) : HostDouble(dataFolder, Quiet()) {}

// Members initialize in declaration order: store_ must exist before the mailbox is made in it, and
// host_ takes the finished options_ and store_.
HostDouble::HostDouble(const std::string& dataFolder, Options options)
    : options_(std::move(options)),
      store_(dataFolder),
      mailbox_(PreparedMailbox(store_, store_.DataFolder())),
      host_(options_, store_) {
  host_.SetCurrentFolder(Inbox());
}

std::string HostDouble::AddMail(const std::string& message, const std::string& folderId) {
  // The message is normalized first, so the stored file has CR LF line ends and no NUL bytes.
  const auto id = store_.Add(folderId.empty() ? Inbox() : folderId, AsRetrieved(message));
  if (!id) throw std::runtime_error("cannot store a mail in " + (folderId.empty() ? Inbox() : folderId));
  return *id;
}

void HostDouble::SetCurrentMail(const std::string& mailId) {
  if (!host_.SetCurrentMail(mailId)) throw std::runtime_error("no mail " + mailId);
}

std::string HostDouble::Field(const std::string& mailId, const std::string& name) const {
  const auto source = store_.Source(mailId);
  // A missing mail and a missing field both give "".
  return source ? HeaderField(HeaderOf(*source), name).value_or("") : "";
}

}  // namespace kestrix
