// The separator of folder texts on Windows.
#pragma once

namespace platform {

inline constexpr char kSeparator = '\\';

}  // namespace platform
