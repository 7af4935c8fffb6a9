// Header scan and address extraction of a typical retrieved message (eight
// Received lines), as the incoming filter runs them for every mail.
// Usage: sparrel-header-bench [messages]  (default 200000)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "plugin/filter/header_analysis.hpp"

namespace {

// Variant sets the third octet of every relay address (100 to 107) and hop sets the fourth (1 to
// 8), so the eight messages carry different sending addresses but the same shape.
std::string TypicalMessage(int variant) {
  std::string m = "Return-Path: <news@shop.example.com>\r\nDelivered-To: user@example.jp\r\n";
  for (int hop = 0; hop < 8; ++hop) {
    m += "Received: from relay" + std::to_string(hop) + ".example.net (relay" + std::to_string(hop) +
         ".example.net [198.51." + std::to_string(100 + variant) + "." + std::to_string(hop + 1) + "])\r\n";
    m += "\tby mx" + std::to_string(hop) + ".example.jp (Postfix) with ESMTP id 4F3A2B1C" + std::to_string(hop) +
         "\r\n\tfor <user@example.jp>; Tue, 15 Mar 2005 10:2" + std::to_string(hop) + ":00 +0900 (JST)\r\n";
  }
  // A folded Cc line and an encoded Subject sit among the headers the scan passes over.
  m += "Message-ID: <20050315102000.1234@shop.example.com>\r\n"
       "Date: Tue, 15 Mar 2005 10:20:00 +0900\r\n"
       "From: \"Example Shop\" <news@shop.example.com>\r\n"
       "To: user@example.jp\r\n"
       "Cc: other@example.jp,\r\n\tthird@example.jp\r\n"
       "Subject: =?ISO-2022-JP?B?GyRCJUYlOSVIGyhC?=\r\n"
       "MIME-Version: 1.0\r\n"
       "Content-Type: text/plain; charset=ISO-2022-JP\r\n"
       "Content-Transfer-Encoding: 7bit\r\n"
       "X-Mailer: Example Mailer 1.0\r\n"
       "\r\n";
  // Forty body lines follow the blank line that ends the header.
  for (int i = 0; i < 40; ++i) m += "This is line " + std::to_string(i) + " of the body, http://www.example.com/\r\n";
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  const long messages = argc > 1 ? std::atol(argv[1]) : 200000;
  std::vector<std::string> corpus;
  // Eight prepared messages are reused round-robin, which keeps string building out of the timed
  // loop.
  for (int v = 0; v < 8; ++v) corpus.push_back(TypicalMessage(v));

  std::size_t checksum = 0;
  const auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < messages; ++i) {
    const auto scan = sparrel::ScanFilterHeader(corpus[static_cast<std::size_t>(i) % corpus.size()], false, false);
    const auto ips = sparrel::ExtractSendingIps(scan.candidateLines, sparrel::IpExtraction::Filter);
    const auto from = sparrel::ExtractMailAddress(scan.fromLine);
    // The checksum folds in every result and is printed, so each call's output is used.
    checksum += ips.size() + from.size() + sparrel::TopLevelDomainOf(from).size();
    // Adds only the low bit of each address's numeric form.
    for (const auto& ip : ips) checksum += sparrel::IpToNumber(ip) & 1u;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The rate is messages divided by seconds: 200,000 messages in 0.5 s print 400000 messages/s.
  std::printf("header scan + address extraction: %ld messages in %.3f s = %.0f messages/s (checksum %zu)\n",
              messages, seconds, static_cast<double>(messages) / seconds, checksum);
  return 0;
}
