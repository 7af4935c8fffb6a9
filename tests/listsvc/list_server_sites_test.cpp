// The investigation and web-check sites that sparrel-list-server's version
// page announces, read back as the plug-in reads them.
#include <gtest/gtest.h>

#include "platform/http_client.hpp"
#include "platform/text_codec.hpp"
#include "plugin/core/settings.hpp"
#include "plugin/listsvc/service_directory.hpp"
#include "tests/support/list_server_process.hpp"

namespace sparrel {
namespace {

// Holds the two investigation site names and URLs plus the web-check host and URL, compared as a
// whole by the defaulted ==.
struct Announced {
  std::string first, firstUrl, second, secondUrl, webCheck, webCheckUrl;
  bool operator==(const Announced&) const = default;
};

// Fetches the version page, decodes its directory payload and lets two DirectoryCache objects read
// the keys from "SpamCheckHost" onward, the second with the flag true. Each yields one of the two
// investigation sites, and names are converted from CP932 so they compare as UTF-8.
Announced SitesOf(const test::ListServerProcess& server) {
  const std::string page = server.Get("/version.html");
  const std::string directory = DecodeDirectory(VersionPagePayload(page), SPARREL_DIRECTORY_SHIFT);
  DirectoryCache first, second;
  first.ReadServiceKeys(directory.substr(directory.find("SpamCheckHost")), false);
  second.ReadServiceKeys(directory.substr(directory.find("SpamCheckHost")), true);
  return {platform::Cp932ToUtf8(first.investigationSiteName), first.investigationSiteUrl,
          platform::Cp932ToUtf8(second.investigationSiteName), second.investigationSiteUrl,
          platform::Cp932ToUtf8(first.superHost), first.superUrl};
}

// There are three setups. In the first all sites are given. In the second a single investigation
// site fills both slots and the web check falls back to the server's own situation page. In the
// third nothing is given, so the server names itself everywhere.
TEST(ListServerSites, VersionPageNamesTheGivenSitesOrItself) {
  const std::string a = "http://127.0.0.1:1/a.cgi", b = "https://127.0.0.1:2/b?x=1&y=", w = "http://127.0.0.1:3/check?URL=";
  {
    test::ListServerProcess server("192.0.2.1\n", {"--investigation-site", "調査A=" + a, "--investigation-site",
                                                   "Site B=" + b, "--web-check", "Checker=" + w});
    EXPECT_EQ(SitesOf(server), (Announced{"調査A", a, "Site B", b, "Checker", w}));
  }
  {
    test::ListServerProcess server("192.0.2.1\n", {"--investigation-site", "Only=" + a});
    const std::string self = server.HostAndPort();
    EXPECT_EQ(SitesOf(server), (Announced{"Only", a, "Only", a, self, server.BaseUrl() + "/situation.cgi?URL="}));
  }
  {
    test::ListServerProcess server("192.0.2.1\n");
    const std::string own = server.BaseUrl() + "/situation.cgi?IP=";
    EXPECT_EQ(SitesOf(server), (Announced{"Sparrel list server", own, "Sparrel list server", own, server.HostAndPort(),
                                          server.BaseUrl() + "/situation.cgi?URL="}));
  }
}

TEST(ListServerSites, RefusesSitesThatAreNoWebAddressOrWouldAddLines) {
  // The server must refuse to start for each case: a web check without '=', one with an empty
  // name, a non-web scheme, a URL with CR LF that would add a key line, and a third investigation
  // site.
  for (const std::vector<std::string>& options : std::vector<std::vector<std::string>>{
           {"--web-check", "Checker"},
           {"--web-check", "=http://127.0.0.1:3/"},
           {"--web-check", "Checker=file:///etc/passwd"},
           {"--investigation-site", "A=http://127.0.0.1:1/\r\nSpamCheckHost=evil"},
           {"--investigation-site", "A=http://127.0.0.1:1/", "--investigation-site", "B=http://127.0.0.1:2/",
            "--investigation-site", "C=http://127.0.0.1:3/"}}) {
    // options[1] is the first option's value, which identifies the failing case in the message.
    EXPECT_THROW(test::ListServerProcess("192.0.2.1\n", options), std::runtime_error) << options[1];
  }
}

}  // namespace
}  // namespace sparrel
