// Form encoding of request texts: ASCII letters and digits and * . _ - $ !
// ' ( ) stay, a blank becomes "+", every other byte "%" and two lower-case
// hexadecimal digits (so a CP932 text travels byte for byte). "@" is written
// "%40", as browsers encode a form; the servers decode both forms alike.
#pragma once
#include <string>
#include <string_view>

namespace sparrel {

std::string FormEncode(std::string_view text);

}  // namespace sparrel
