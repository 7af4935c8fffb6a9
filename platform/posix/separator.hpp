// The separator of folder texts on POSIX systems.
#pragma once

namespace platform {

inline constexpr char kSeparator = '/';

}  // namespace platform
