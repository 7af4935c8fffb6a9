/*
 * Cuts the coded directory out of the service's version page and decodes it. The other functions
 * read values from the decoded text: the service state, one server alternative, the registration
 * keys, and the team message in two display forms. Every function is stateless. ListServerOf
 * relies on its keys following one another in the directory.
 */
#include "plugin/listsvc/service_directory.hpp"

#include "plugin/core/text.hpp"
#include "plugin/core/value_forms.hpp"

namespace sparrel {
namespace {

constexpr std::string_view kPayloadTag = "<FONT COLOR=\"#FFFFFF\">";
constexpr std::string_view kPayloadEnd = "</FONT>";

// The value of `key` in `text` from `from` on; `from` moves past the key
// when it is found and stays when it is not.
std::string NextValue(std::string_view text, std::string_view key, std::size_t& from) {
  const auto at = text.find(key, from);
  if (at == std::string_view::npos) return "";
  from = at + key.size();
  return ValueAfterKey(text.substr(at), key);
}

}  // namespace

std::string VersionPagePayload(std::string_view page) {
  // The tag is searched in an upper-case copy of the page, so it is found in any case, and its
  // positions are also used to index the page itself.
  const std::string upper = ToUpperAscii(page);
  const auto tag = upper.find(kPayloadTag);
  if (tag == std::string::npos) return Trim(page);
  // The +1 skips one character after the tag. For `<font color="#FFFFFF">`, then a line break,
  // then `ABC</FONT>`, start is 23 and the payload is `ABC`.
  const std::size_t start = tag + kPayloadTag.size() + 1;
  if (start >= page.size()) return "";
  const auto end = upper.find(kPayloadEnd, start);
  return Trim(page.substr(start, end == std::string::npos ? std::string_view::npos : end - start));
}

std::string DecodeDirectory(std::string_view payload, int shift) { return DecodeSb64(payload, shift); }

ServiceState ServiceStateOf(std::string_view directory) {
  // Bye is tested before Stop, so a directory naming both counts as ended.
  if (ContainsText(directory, "K2 Plug-in AntiSpam Bye!")) return ServiceState::Ended;
  if (ContainsText(directory, "K2 Plug-in AntiSpam Stop!")) return ServiceState::Maintenance;
  if (!ContainsText(directory, "K2 Plug-in AntiSpam V11")) return ServiceState::Unsupported;
  return ServiceState::Supported;
}

ListServer ListServerOf(std::string_view directory, int alternative) {
  // Each lookup starts where the previous key ended, and a missing key leaves `from` where it was.
  // For alternative 3 the keys are SpamBLHost3, GetList1URL3 and GetList2URL3.
  const std::string n = std::to_string(alternative);
  std::size_t from = 0;
  ListServer server;
  server.teamMessage = NextValue(directory, "TeamMessage", from);
  server.host = NextValue(directory, "SpamBLHost" + n, from);
  server.dataUrl = NextValue(directory, "GetList1URL" + n, from);
  server.diffUrl = NextValue(directory, "GetList2URL" + n, from);
  return server;
}

std::string ServiceKeysOf(std::string_view directory) {
  const auto at = directory.find("SpamCheckHost");
  return at == std::string_view::npos ? std::string() : std::string(directory.substr(at));
}

std::string SmallListAddress(std::string_view address) {
  std::string result(address);
  const auto at = result.find("kxlist");
  // 6 is the length of "kxlist", so "x/kxlist.dat" becomes "x/kxlist-small.dat". An address
  // without kxlist is returned unchanged.
  if (at != std::string::npos) result.insert(at + 6, "-small");
  return result;
}

bool IsNewTeamMessage(std::string_view message, std::string_view lastMessage) {
  return !message.empty() && message != lastMessage;
}

std::string TeamMessageBanner(std::string_view message) { return ReplaceAll(std::string(message), "\\n", " "); }
std::string TeamMessageBoxText(std::string_view message) { return ExpandEscapedNewlines(message); }

}  // namespace sparrel
