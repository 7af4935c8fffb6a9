// The commands that send a mail's sending addresses to the list service:
// CmdSpam registers the mail as spam (then learns, marks, counts and moves
// it), RequestRegistrationCheck asks the service to check a grey mail's
// addresses again, CmdSCheck opens the service's registration-state page for
// them. Each answers 0 when it did its work and 1 when it stopped early.
#pragma once
#include <string>

#include "plugin/listsvc/registration_cache.hpp"
#include "plugin/listsvc/registration_request.hpp"

namespace sparrel {

// What the commands send with and where they keep their addresses.
struct RegistrationContext {
  RegistrationSender& sender;
  AddressCache& cache;         // RegistrationCache
  std::string checkRequestHost;  // the check-request service (build setting or [Debug] key)
};

int CmdSpam(RegistrationContext& context);
int RequestRegistrationCheck(RegistrationContext& context);
int CmdSCheck(RegistrationContext& context);
// The same with the running plug-in's client, cache and settings.
int CmdSpam();
int RequestRegistrationCheck();
int CmdSCheck();

}  // namespace sparrel
