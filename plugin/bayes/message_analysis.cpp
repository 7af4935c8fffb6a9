// AnalyseMessageText: the header scan, body decoding (parts, transfer
// encodings, character sets, HTML) and the analysed-text layout.
#include "plugin/bayes/tokenizer.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/files.hpp"
#include "platform/message_pump.hpp"
#include "plugin/bayes/classifier_state.hpp"
#include "plugin/bayes/html_text.hpp"
#include "plugin/core/log.hpp"
#include "plugin/core/process_state.hpp"
#include "plugin/core/text.hpp"
#include "plugin/host/kestrix_api.hpp"
#include "sparrel/messages.hpp"

namespace sparrel {
namespace {

constexpr int kMaxParts = 99;            // MIME parts decoded at most
constexpr std::size_t kMaxPartEnd = 1000;  // a closing boundary beyond this body line ends decoding

bool Verbose() { return State().settings.verboseTrace; }
bool NoJpMail() { return State().settings.bayes.noJpMail == "True"; }

// ASCII lower-casing that leaves double-byte characters alone (as
// ToLowerAscii), in one pass: the header scan lower-cases every header line.
std::string Lower(std::string_view s) {
  std::string r(s);
  const std::size_t n = r.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(r[i]);
    if (c < 0x80) {
      if (c >= 'A' && c <= 'Z') r[i] = static_cast<char>(c + 32);
    } else if (IsLeadByte(c) && i + 1 < n) {
      ++i;  // the trail byte is part of the character
    }
  }
  return r;
}

// Lines joined with CR LF after each (JoinLines without a temporary per line).
std::string JoinText(const std::vector<std::string>& lines) {
  std::size_t size = 0;
  for (const auto& l : lines) size += l.size() + 2;
  std::string out;
  out.reserve(size);
  for (const auto& l : lines) {
    out += l;
    out += "\r\n";
  }
  return out;
}

// ---- host converters ---------------------------------------------------------------------------

// A text converter of the host in decode direction.
std::string HostDecode(KXTextConverter TKestrixAPI::*member, const std::string& text) {
  return Api().Convert(Api().*member, text, 0);
}

std::string ScratchFolder() {
  const std::string& folder = State().hostTempFolder;
  return folder.empty() ? Api().TempFolder() : folder;
}

struct FileDecoder {
  const char* contains;       // transfer-encoding text that selects it
  const char* outName;        // scratch output file
  KXFileConverter TKestrixAPI::*convert;
  const char* startLog;
  const char* errorLog;
  const char* deleteErrorLog;
  const char* tmpDeleteErrorLog;
  const char* unknownLog;
};

const FileDecoder kFileDecoders[] = {
    {"base64", "Sparrel.b64", &TKestrixAPI::KXA_B64Convert, " [db anly]B64Decode", " [db anly]B64 Error!",
     " [db anly]B64 Delete Error!", " [db anly]B64 tmp Delete Error!", " [db anly]Unknown File...(B64)"},
    {"quoted-printable", "Sparrel.qp", &TKestrixAPI::KXA_QPConvert, " [db anly]QDecode", " [db anly]Q Error!",
     " [db anly]QP Delete Error!", " [db anly]QP tmp Delete Error!", " [db anly]Unknown File...(QDecode)"},
};

// Step 5: transfer decoding through the host's file converters and the
// scratch files of HostTempFolder. Both tests are made, base64 first.
std::vector<std::string> TransferDecode(std::vector<std::string> lines, const std::string& encoding, bool singlePart) {
  const std::string folder = ScratchFolder();
  const std::string tmp = folder + "Sparrel.tmp";
  for (const FileDecoder& d : kFileDecoders) {
    if (!ContainsText(encoding, d.contains)) continue;
    Log(d.startLog);
    const std::string out = folder + d.outName;
    try {
      if (platform::FileExists(out)) platform::RemoveFile(out);  // a file left by an earlier failure
      // A scratch file: written in place (no rename, which makes some file
      // systems flush), removed again below.
      if (platform::FileExists(tmp)) platform::RemoveFile(tmp);
      if (!platform::AppendFile(tmp, JoinText(lines))) throw std::runtime_error("cannot write " + tmp);
      auto convert = Api().*d.convert;
      convert(out.c_str(), tmp.c_str(), 0);
    } catch (const std::exception&) {
      Log(d.errorLog);
    }
    if (auto decoded = platform::ReadFile(out); decoded || platform::FileExists(out)) {
      lines = SplitLines(decoded.value_or(""));
      const bool outGone = platform::RemoveFile(out);
      const bool tmpGone = platform::RemoveFile(tmp);
      if (!outGone) Log(d.deleteErrorLog);
      if (!tmpGone) Log(singlePart ? d.tmpDeleteErrorLog : d.deleteErrorLog);
    } else {
      platform::RemoveFile(tmp);
      Log(d.unknownLog);
    }
  }
  return lines;
}

// Step 6: Japanese detection by a character-set (or content-type) text.
void DetectJapanese(const std::string& charset) {
  for (const char* cs : {"iso-2022-jp", "shift_jis", "utf-7", "euc-jp"})
    if (ContainsText(charset, cs)) Classifier().japaneseMailFlag = true;
}

// Step 6 conversions of a MIME part, in the order ISO-2022-JP, UTF-8, UTF-7, EUC-JP.
constexpr const char* kPartCharsets[] = {"iso-2022-jp", "utf-8", "utf-7", "euc-jp"};
std::string ConvertPartCharset(std::string text, const std::string& charset) {
  if (ContainsText(charset, "iso-2022-jp")) text = HostDecode(&TKestrixAPI::KXA_ISO_2022_JP, text);
  if (ContainsText(charset, "utf-8")) text = HostDecode(&TKestrixAPI::KXA_UTF_8, text);
  if (ContainsText(charset, "utf-7")) text = HostDecode(&TKestrixAPI::KXA_UTF_7, text);
  if (ContainsText(charset, "euc-jp")) text = HostDecode(&TKestrixAPI::KXA_EUC_JP, text);
  return text;
}

// Step 7: HTML text extraction.
std::string HtmlText(const std::string& text) {
  try {
    return ExtractHtmlText(text);
  } catch (const std::exception&) {
    Log(" [db anly]Html Parser Error!");
    return text;
  }
}

bool ContainsJisKanjiIn(std::string_view text) {
  for (std::size_t p = text.find('\x1b'); p != std::string_view::npos; p = text.find('\x1b', p + 1))
    if (p + 2 < text.size() && text[p + 1] == '$' && (text[p + 2] == 'b' || text[p + 2] == 'B')) return true;
  return false;
}

// The mailer / agent value: spaces removed, at most 19 bytes (never half a character).
std::string MailerValue(std::string_view afterMarker) {
  std::string v;
  for (char c : afterMarker)
    if (c != ' ') v += c;
  std::size_t cut = 0;
  while (cut < v.size() && cut + CharLength(v, cut) <= 19) cut += CharLength(v, cut);
  v.resize(cut);
  return v;
}

// ---- step 3: multipart body ---------------------------------------------------------------------

struct PartScan {
  int typeLine = -1;
  bool text = false, html = false;
  std::string encoding, charset;
};

PartScan ScanPartHeader(std::vector<std::string>& part) {
  PartScan s;
  bool haveType = false, haveEncoding = false, haveCharset = false;
  for (std::size_t j = 0; j < part.size(); ++j) {
    const std::string lower = Lower(part[j]);
    if (ContainsText(lower, "content-type")) {
      s.typeLine = static_cast<int>(j);
      haveType = true;
      Log(" [db anly]" + part[j]);
      if (ContainsText(lower, "text/plain")) s.text = true;
      if (ContainsText(lower, "text/html")) {
        s.text = s.html = true;
        Log(" [db anly]HTML Message.");
      }
    }
    if (ContainsText(lower, "content-transfer-encoding")) {
      s.encoding = lower;
      haveEncoding = true;
      part[j].clear();
    }
    if (ContainsText(lower, "charset")) {
      s.charset = lower;
      haveCharset = true;
      part[j].clear();
    }
    if (haveType && haveEncoding && haveCharset) break;
  }
  return s;
}

std::vector<std::string> DecodeMultipart(std::vector<std::string>& body, const std::string& boundary) {
  Log(" [db anly]Boundary Found...");
  std::vector<std::size_t> marks;
  for (std::size_t k = 0; k < body.size(); ++k) {
    const auto p = body[k].find(boundary);
    if (p == std::string::npos || p + 1 > 5) continue;
    marks.push_back(k);
    Log(" [db anly]Boundary Lines " + std::to_string(k) + ":" + std::to_string(p + 1) + " " + body[k]);
    body[k].clear();
  }
  Log(" [db anly]Boundary Lines Count " + std::to_string(marks.size()));
  Log(" [db anly]Boundary Analyze...");
  if (marks.size() < 2) return std::move(body);

  std::vector<std::string> decoded;
  for (std::size_t k = 0; k < static_cast<std::size_t>(kMaxParts); ++k) {
    const std::size_t start = k < marks.size() ? marks[k] : 0;
    const std::size_t end = k + 1 < marks.size() ? marks[k + 1] : 0;
    Log(" [db anly]Boundary " + std::to_string(start));
    if (end == 0 || end > kMaxPartEnd || end < start + 4) {
      Log(" [db anly]Boundary Exit ... " + std::to_string(end));
      break;
    }
    Log(" [db anly]To Boundary " + std::to_string(end));
    std::vector<std::string> part(body.begin() + static_cast<std::ptrdiff_t>(start + 1),
                                  body.begin() + static_cast<std::ptrdiff_t>(end));
    if (Verbose()) Trace(" [db anly]Base[" + std::to_string(part.size()) + "] " + JoinLines(part));
    PartScan scan = ScanPartHeader(part);
    Log(std::string(" [db anly]Message Anlyze Start ") + (scan.text ? "-1" : "0"));
    if (scan.typeLine >= 0) part[static_cast<std::size_t>(scan.typeLine)].clear();
    if (scan.text) {
      Log(" [db anly]Text Message...");
      part = TransferDecode(std::move(part), scan.encoding, false);
      DetectJapanese(scan.charset);
      const bool converts = std::any_of(std::begin(kPartCharsets), std::end(kPartCharsets),
                                        [&](const char* cs) { return ContainsText(scan.charset, cs); });
      if (!converts && !scan.html) {
        // Nothing to convert: the lines go as they are (see DecodeSinglePart).
        for (auto& l : part) decoded.push_back(std::move(l));
      } else {
        std::string text = ConvertPartCharset(JoinText(part), scan.charset);
        if (scan.html) {
          Log(" [db anly]HTML Parse...");
          text = HtmlText(text);
        }
        for (auto& l : SplitLines(text)) decoded.push_back(std::move(l));
      }
    }
    Log(" [db anly]Message Anlyze End");
  }
  return decoded;
}

// ---- step 4: single-part body -----------------------------------------------------------------

std::vector<std::string> DecodeSinglePart(std::vector<std::string> body, const MailHeaderScan& h) {
  body = TransferDecode(std::move(body), h.transferEncoding, true);
  DetectJapanese(h.contentType);
  // The conversions work on the whole text; plain mail needs none, and its
  // lines are kept as they are (joining and splitting again gives the same
  // lines: none holds a line break).
  std::string text;
  bool joined = false;
  auto whole = [&]() -> std::string& {
    if (!joined) {
      text = JoinText(body);
      joined = true;
    }
    return text;
  };
  if (ContainsText(h.contentType, "iso-2022-jp")) {
    Log(" [db anly]iso-2022-jp Decode");
    text = HostDecode(&TKestrixAPI::KXA_ISO_2022_JP, whole());
  }
  const bool jis = joined ? ContainsJisKanjiIn(text)
                          : std::any_of(body.begin(), body.end(), [](const std::string& l) { return ContainsJisKanjiIn(l); });
  if (jis) {
    Log(" [db anly]iso-2022-jp(2) Decode");
    Classifier().japaneseMailFlag = true;
    if (!NoJpMail()) text = HostDecode(&TKestrixAPI::KXA_ISO_2022_JP, whole());
  }
  if (ContainsText(h.contentType, "utf-8")) {
    Log(" [db anly]utf-8 Decode");
    text = HostDecode(&TKestrixAPI::KXA_UTF_8, whole());
  }
  if (ContainsText(h.contentType, "utf-7")) {
    Log(" [db anly]utf-7 Decode");
    text = HostDecode(&TKestrixAPI::KXA_UTF_7, whole());
  }
  if (ContainsText(h.contentType, "euc-jp")) {
    Log(" [db anly]euc-jp Decode");
    text = HostDecode(&TKestrixAPI::KXA_EUC_JP, whole());
  }
  if (ContainsText(h.contentType, "text/html")) text = HtmlText(whole());
  Log(" [db anly]Decode OK");
  return joined ? SplitLines(text) : std::move(body);
}


}  // namespace

// ---- header scan ---------------------------------------------------------------------------------

namespace {

// ASCII lower-casing into a reused buffer (double-byte characters untouched).
void LowerInto(std::string_view s, std::string& out) {
  out.assign(s);
  const std::size_t n = out.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(out[i]);
    if (c < 0x80) {
      if (c >= 'A' && c <= 'Z') out[i] = static_cast<char>(c + 32);
    } else if (IsLeadByte(c) && i + 1 < n) {
      ++i;
    }
  }
}

// Where a header name first occurs in a lower-cased line. Every name ends
// in ':' (the boundary's in '"'), so one pass over those characters finds
// each name's first place, as a search per name would, without scanning
// the line once per name.
struct HeaderNamePlaces {
  static constexpr std::size_t kNone = std::string_view::npos;
  std::size_t subject = kNone, contentType = kNone, transferEncoding = kNone, mailer = kNone, agent = kNone,
              boundary = kNone;
};

HeaderNamePlaces FindHeaderNames(std::string_view lower) {
  HeaderNamePlaces at;
  // Marks `place` with where `name` starts when it ends at `end`.
  auto mark = [lower](std::size_t& place, std::string_view name, std::size_t end) {
    if (place == HeaderNamePlaces::kNone && end + 1 >= name.size() && lower[end - 1] == name[name.size() - 2] &&
        lower.compare(end + 1 - name.size(), name.size(), name) == 0)
      place = end + 1 - name.size();
  };
  for (std::size_t c = lower.find(':'); c != std::string_view::npos; c = lower.find(':', c + 1)) {
    mark(at.subject, "subject:", c);
    mark(at.contentType, "content-type:", c);
    mark(at.transferEncoding, "content-transfer-encoding:", c);
    mark(at.mailer, "x-mailer:", c);
    mark(at.agent, "x-mail-agent:", c);
  }
  for (std::size_t q = lower.find('"'); q != std::string_view::npos && at.boundary == HeaderNamePlaces::kNone;
       q = lower.find('"', q + 1))
    mark(at.boundary, "boundary=\"", q);
  return at;
}

template <typename Line>
MailHeaderScan ScanHeaderLines(const std::vector<Line>& lines) {
  MailHeaderScan h;
  std::string lower;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (line.size() <= 1) {
      h.headerEnd = i;
      break;
    }
    LowerInto(line, lower);
    const HeaderNamePlaces at = FindHeaderNames(lower);
    if (!h.hasSubject && at.subject != HeaderNamePlaces::kNone) {
      h.hasSubject = true;
      h.subject = line.substr(at.subject + 8);
      // Continuation lines of encoded words; joined without their blanks.
      for (std::size_t j = i + 1; j < lines.size(); ++j) {
        const std::string_view t = TrimView(lines[j]);
        if (t.empty() || t[0] != '=') break;
        h.subject += t;
      }
    }
    if (StartsWith(lower, "from:")) h.from = lower.substr(5);
    if (at.contentType != HeaderNamePlaces::kNone) h.contentType = lower.substr(at.contentType + 13);
    if (at.transferEncoding != HeaderNamePlaces::kNone) h.transferEncoding = lower.substr(at.transferEncoding + 26);
    if (at.mailer != HeaderNamePlaces::kNone) h.mailer = MailerValue(line.substr(at.mailer + 9));
    if (at.agent != HeaderNamePlaces::kNone) {
      h.hasAgent = true;
      h.agent = MailerValue(line.substr(at.agent + 13));
    }
    if (at.boundary != HeaderNamePlaces::kNone) {
      const std::string_view rest = line.substr(at.boundary + 10);
      h.boundary = rest.substr(0, rest.find('"'));
    }
  }
  if (h.boundary.size() < 4) h.boundary.clear();
  return h;
}

}  // namespace

MailHeaderScan ScanMailHeader(const std::vector<std::string>& lines) { return ScanHeaderLines(lines); }

// ---- AnalyseMessageText --------------------------------------------------------------------------

std::string AnalyseMessageText(const std::string& source) {
  auto& flag = Classifier().japaneseMailFlag;
  Log(" [db anly]Start!");
  flag = false;
  std::vector<std::string_view> lines = CandidateViews(source);  // the lines, as views into source
  Log(" [db anly]Total Count " + std::to_string(lines.size()));
  if (lines.empty()) {
    Log(" [db anly]Empty...");
    return "NO";
  }
  if (Verbose()) Trace(" [db anly]" + source);

  MailHeaderScan h = ScanHeaderLines(lines);
  Log(" [db anly]Header Analyze OK");
  if (h.mailer.empty()) h.mailer = "NONEXMAILER";
  std::vector<std::string> body;
  body.reserve(lines.size() - std::min(lines.size(), h.headerEnd + 1));
  for (std::size_t i = h.headerEnd + 1; i < lines.size(); ++i) body.emplace_back(lines[i]);
  lines.clear();

  body = h.boundary.empty() ? DecodeSinglePart(std::move(body), h) : DecodeMultipart(body, h.boundary);

  // Step 8: the line cap, ceil(0.7 x TokenMaxNum) in integers.
  Log(" [db anly]BCount " + std::to_string(body.size()));
  const long long maxNum = State().settings.bayes.tokenMaxNum;
  const long long cap = maxNum > 0 ? (7 * maxNum + 9) / 10 : 0;
  if (static_cast<long long>(body.size()) > cap) body.resize(static_cast<std::size_t>(cap));
  Log(" [db anly]ACount " + std::to_string(body.size()));

  // Step 9: subject decoding.
  const std::string lowerSubject = Lower(h.subject);
  if (ContainsText(lowerSubject, "iso-2022-jp") || ContainsText(lowerSubject, "utf-8") ||
      ContainsText(lowerSubject, "euc-jp"))
    h.subject = Api().MimeHeader(h.subject, 1024, 0);
  if (Verbose()) Trace(" [db anly]Subject:" + h.subject + "\r\n" + JoinLines(body));
  Log(" [db anly]End...");

  // Step 10: the From split.
  std::string local, domain;
  if (const auto at = h.from.find('@'); at != std::string::npos) {
    local = h.from.substr(0, at);
    domain = h.from.substr(at + 1);
  } else {
    domain = h.from;
  }

  // Step 11: the analysed-text layout.
  if (flag && NoJpMail()) return "JP";
  std::vector<std::string> head{domain, ",", local, ","};
  if (h.hasAgent) {
    head.push_back(h.agent);
    head.push_back(",");
  }
  head.push_back(h.mailer);
  head.push_back(",");
  head.push_back(h.subject);
  std::string out = JoinText(head);
  out += JoinText(body);
  return out;
}

}  // namespace sparrel
