/*
 * Converts CP932 text to UTF-8 through the shared converter, on a copy of the view.
 */
#include "platform/system_text.hpp"

#include "platform/text_codec.hpp"

namespace platform {

std::string SystemTextFromCp932(std::string_view cp932) { return Cp932ToUtf8(std::string(cp932)); }

}  // namespace platform
