// The filter's entry points for hostile input, shared by the libFuzzer
// targets and the bounded replay test. Each returns false when a property
// that must hold for every input is broken.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "plugin/filter/header_analysis.hpp"
#include "plugin/filter/host_files.hpp"
#include "plugin/filter/sjis.hpp"
#include "plugin/filter/url_list.hpp"
#include "plugin/filter/white_list.hpp"

namespace filter_fuzz {

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Every address taken from a header is dotted digits and not reserved.
inline bool AddressesAreSound(const std::vector<std::string>& ips) {
  for (const auto& ip : ips) {
    if (ip.empty() || sparrel::IsReservedIp(ip) || ip.find_first_not_of("0123456789.") != std::string::npos)
      return false;
    (void)sparrel::IpToNumber(ip);
  }
  return true;
}

// The filter and command scans over a whole message; the first byte picks the options.
inline bool HeaderScan(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = AsText(data, size);
  const unsigned options = size > 0 ? data[0] : 0;
  const auto scan = sparrel::ScanFilterHeader(text, options & 1, options & 2);
  if (!AddressesAreSound(sparrel::ExtractSendingIps(scan.candidateLines, sparrel::IpExtraction::Filter))) return false;
  if (!AddressesAreSound(sparrel::ExtractSendingIps(sparrel::CollectCommandCandidates(text),
                                                    sparrel::IpExtraction::Command)))
    return false;
  (void)sparrel::TopLevelDomainOf(sparrel::ExtractMailAddress(scan.fromLine));
  (void)sparrel::ScanSentHeader(text);
  return true;
}

// Address reduction, its domain and the half-width conversion of one line.
inline bool MailAddress(const std::uint8_t* data, std::size_t size) {
  const std::string_view line = AsText(data, size);
  const std::string address = sparrel::ExtractMailAddress(line);
  if (!address.empty() && address.find('@') == std::string::npos) return false;
  if (address.size() > line.size()) return false;
  (void)sparrel::TopLevelDomainOf(address);
  (void)sparrel::ToHalfWidth(line);
  (void)sparrel::ExtractUrls(line);
  return true;
}

// A white-list file as read at start-up: what is saved again reads back the same.
inline bool WhiteListReader(const std::uint8_t* data, std::size_t size) {
  sparrel::WhiteList list(sparrel::WhiteListKind::Mail);
  list.LoadFileText(AsText(data, size));
  sparrel::WhiteList again(sparrel::WhiteListKind::Mail);
  again.LoadFileText(list.ToFileText());
  if (again.Rows().size() != list.Rows().size()) return false;
  for (std::size_t i = 0; i < list.Rows().size(); ++i) {
    if (again.Rows()[i].address != list.Rows()[i].address || again.Rows()[i].note != list.Rows()[i].note)
      return false;
  }
  (void)sparrel::FolderIndexSenders(AsText(data, size), {});
  (void)sparrel::AddressBookEntries(AsText(data, size));
  return true;
}

}  // namespace filter_fuzz
