// The filter's entry points for hostile input, shared by the libFuzzer
// targets and the bounded replay test. Each returns false when a property
// that must hold for every input is broken.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "kestrix-sim/message.hpp"
#include "plugin/core/block_list_lock.hpp"
#include "plugin/core/process_state.hpp"
#include "plugin/filter/filter_lists.hpp"
#include "plugin/filter/header_analysis.hpp"
#include "plugin/filter/incoming_filter.hpp"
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

inline std::size_t CountOf(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The lists a hostile message meets in the filter: a white-listed sender,
// a rejected domain, a blocked web host and blocked relays. Needs a host
// bound and a plug-in folder (the caller's).
inline void PrepareFilterLists() {
  auto& lists = sparrel::FilterLists();
  lists.mailWhiteList.FillOrAppend("a@b", "fuzz");
  lists.ipWhiteList.FillOrAppend("192.0.2.1", "fuzz");
  lists.urlBlockList.Load("example.jp\r\n");
  lists.rejectedTldList.LoadEntries(".jp  -  Japan\r\n.cn  -  China\r\n");
  lists.rejectedTldList.SetTicked(1, true);
  sparrel::BlockLists().snapshot.Assign({sparrel::IpToNumber("192.0.2.1"), sparrel::IpToNumber("1.1.1.1"),
                                         sparrel::IpToNumber("12.12.12.12")});
}

// One retrieved message through the filter as the mail client calls it:
// the inserted header lines go into the message and the filter is called
// again for as long as it asks, up to the mail client's 16 calls. The first
// byte picks the settings. Every message must end within two calls, carry at
// most one result line of the plug-in and keep its own text.
inline bool IncomingMail(const std::uint8_t* data, std::size_t size) {
  const unsigned knobs = size > 0 ? data[0] : 0;
  auto& state = sparrel::State();
  auto& s = state.settings;
  s.xSpamFlag = knobs & 1;
  s.whiteToAdd = knobs & 2;
  s.urlblOn = knobs & 4;
  s.bayes.bayesOn = (knobs & 8) ? "False" : "True";
  s.mailOpe = (knobs & 16) ? "Sel" : (knobs & 32) ? "Other" : "Trash";
  s.selFol = "\\Spam\\";
  s.noMoveFolder = knobs & 64;
  s.combzMode = knobs & 128;
  s.combzCheck = "a@b";
  s.combzError = "err@b";
  state.flags.retrievalInProgress = true;  // the snapshot of PrepareFilterLists stands
  sparrel::FilterServices services;
  services.postCombz = [knobs](const std::string&, const std::string&) {
    return std::string((knobs & 1) ? "success" : "NG");
  };
  const std::string original(reinterpret_cast<const char*>(data), size);
  std::string message = original;
  int calls = 0;
  for (;;) {
    if (++calls > 2) return false;
    // The mail client hands the text over as a C string: it ends at a NUL.
    const sparrel::FilterAnswer answer = sparrel::FilterIncomingMail(message.c_str(), services);
    if (answer.action == sparrel::kActionAddHeader) message = kestrix::InsertHeaderLines(message, answer.parameter);
    if (answer.result != sparrel::kFilterCallAgain) break;
  }
  if (state.flags.pendingMove) return false;
  // The plug-in's lines went on top; the message below them is untouched.
  if (!message.ends_with(original)) return false;
  return CountOf(message, "X-Sparrel-Result:") <= CountOf(original, "X-Sparrel-Result:") + 1;
}

}  // namespace filter_fuzz
