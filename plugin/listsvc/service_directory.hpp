// The list service's directory: which server to fetch the block list from,
// the addresses of the two list files, and the addresses of registration and
// investigation. It arrives on the service's version page, Base64-coded and
// moved by the Caesar shift DirectoryShift, inside a white FONT element.
#pragma once
#include <string>
#include <string_view>

namespace sparrel {

// The shifted Base64 text of a version page: after the tag
// <FONT COLOR="#FFFFFF"> (any case) and one more character, up to the next
// </FONT>, trimmed; without the tag the whole page.
std::string VersionPagePayload(std::string_view page);
// The directory text of a payload: every byte moved up by `shift`, then
// Base64-decoded.
std::string DecodeDirectory(std::string_view payload, int shift);

enum class ServiceState { Supported, Ended, Maintenance, Unsupported };
// "K2 Plug-in AntiSpam Bye!" ends the service, "...Stop!" is maintenance,
// and a directory without "K2 Plug-in AntiSpam V11" does not support us.
ServiceState ServiceStateOf(std::string_view directory);

// One of the ten list-server alternatives, with the service's news line.
struct ListServer {
  std::string teamMessage;
  std::string host, dataUrl, diffUrl;
};
// Looks up "TeamMessage", "SpamBLHost"n, "GetList1URL"n and "GetList2URL"n in
// this order, each in the text after the previous one found.
ListServer ListServerOf(std::string_view directory, int alternative);
// The directory from the "SpamCheckHost" key on (registration and
// investigation addresses); empty without that key.
std::string ServiceKeysOf(std::string_view directory);
// A list-file address of the small list: "-small" after the first "kxlist".
std::string SmallListAddress(std::string_view address);

// A team message is shown when it is not empty and differs from the last one.
bool IsNewTeamMessage(std::string_view message, std::string_view lastMessage);
// Its forms for the scrolling banner (backslash-n as a blank) and for a
// message box (backslash-n as a line break).
std::string TeamMessageBanner(std::string_view message);
std::string TeamMessageBoxText(std::string_view message);

}  // namespace sparrel
