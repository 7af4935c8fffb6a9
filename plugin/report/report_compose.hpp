// Opening a host compose window for a report mail.
#pragma once
#include <string>

#include "plugin/host/kxa.h"

namespace sparrel {

// Opens a compose window addressed to `to` with the body, the attachment and
// the subject given (each only when not empty). The subject's placeholders
// are replaced by the fields of the reported mail, which are then emptied.
// Answers the host's window handle.
KXHANDLE KxaComposeMail(const std::string& to, const std::string& body, const std::string& attachment,
                        const std::string& subject, int mode);

}  // namespace sparrel
