// The plug-in's wrappers of host functions ("Kxa"): the host operations its
// own units call, which the library also exports by name.
#pragma once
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
KXHANDLE KxaComposeMail(const std::string& to, const std::string& body, const std::string& attachment,
                        const std::string& subject, int mode);

}  // namespace sparrel
