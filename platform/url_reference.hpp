// A reference in a web page (a link, a form's action) made absolute against
// the page's address, as a browser does (RFC 3986, section 5). Written here
// rather than taken from a URL library so that both systems resolve alike.
#pragma once
#include <string>

namespace platform {

// The scheme comes out in lower case, and an empty path after a host as "/".
std::string ResolveReference(const std::string& baseUrl, const std::string& reference);

}  // namespace platform
