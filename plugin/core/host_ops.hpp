// The plug-in's wrappers of host functions ("Kxa"): the host operations its
// own units call, which the library also exports by name.
#pragma once
#include <functional>
#include <string>

#include "plugin/host/kxa.h"

namespace sparrel {

std::string KxaDisplayName(const std::string& folderId);
std::string KxaDataFolder();
std::string KxaCurrentMailFolder();
// Sets a header field of the current mail; a failure is logged, not passed on.
void KxaSetHeader(const std::string& field, const std::string& value);
void KxaCommand(const std::string& command);
std::string KxaISO_2022_JP(const std::string& text, int flag);
// Opens a host compose window addressed to "mailto:" + `to` ("%" and "?" escaped) and puts in the
// body, the attachment and the subject given (each only when not empty).
// `fillSubject`, when given, rewrites the subject as the window holds it
// (trimmed) before it is set again. Logs " [ComposeMail]Start" and "OK".
// KxaComposeMail, which fills the subject from a reported mail, is the
// reporting layer's (plugin/report/report_compose.hpp).
KXHANDLE ComposeHostMail(const std::string& to, const std::string& body, const std::string& attachment,
                         const std::string& subject, int mode,
                         const std::function<std::string(const std::string&)>& fillSubject = {});

}  // namespace sparrel
