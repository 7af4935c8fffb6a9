/*
 * Turns a raw mail text into the list of tokens the classifier uses. AnalyseMessageText splits the
 * source into lines, scans the header and decodes the body (as one part or as boundary-delimited
 * parts) through the host's converters. It then caps the body lines and lays the From domain, From
 * local part, mailer, subject and body out as lines. SplitIntoTokens breaks that text at the
 * separator table, CandidateViews cuts it into lines, and RemoveShortCandidates and
 * ForEachAcceptedToken filter them. Classifier().japaneseMailFlag is cleared at the start of
 * AnalyseMessageText and set during decoding, so it must be read only after that call, as
 * TokensOfMessage does.
 */
#include "plugin/bayes/tokenizer.hpp"

#include <algorithm>
#include <array>
#include <bitset>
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

// Declared here because the header scan uses it before its definition further down; every unnamed
// namespace block of the file is one namespace, so that later definition is this function.
std::string_view TrimView(std::string_view s);

// DecodeMultipart's loop stops below this count, and each part also needs a following boundary
// line.
constexpr int kMaxParts = 99;            // MIME parts decoded at most
constexpr std::size_t kMaxPartEnd = 1000;  // a closing boundary beyond this body line ends decoding
// AcceptToken rejects longer tokens after their edges are stripped; candidates are first cut to
// kCandidateCut bytes, so an overlong line costs little.
constexpr std::size_t kMaxTokenBytes = 19;
constexpr std::size_t kCandidateCut = 255;

bool Verbose() { return State().settings.verboseTrace; }
// Only the exact text "True" turns the setting on; any other spelling or case counts as off.
bool NoJpMail() { return State().settings.bayes.noJpMail == "True"; }

// ASCII lower-casing that leaves double-byte characters alone (as
// ToLowerAscii), in one pass: the header scan lower-cases every header line.
std::string Lower(std::string_view s) {
  // Lowering keeps the byte length, so a position found in the result is the same position in the
  // input.
  std::string r(s);
  const std::size_t n = r.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(r[i]);
    if (c < 0x80) {
      if (c >= 'A' && c <= 'Z') r[i] = static_cast<char>(c + 32);
    } else if (IsLeadByte(c) && i + 1 < n) {
      // Skipping the trail keeps a trail byte that lies in 'A' to 'Z' from being lowered; a lead
      // byte in the last position has no trail and is left as it is.
      ++i;  // the trail byte is part of the character
    }
  }
  return r;
}

// Lines joined with CR LF after each (JoinLines without a temporary per line).
std::string JoinText(const std::vector<std::string>& lines) {
  // The size is summed first so the output is allocated once; every line gets CR LF, the last one
  // included: {"a","b"} gives "a\r\nb\r\n".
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

using TextConverter = char* (*)(const char*, int);

// A text converter of the host in decode direction; the text unchanged when
// the host has none bound.
std::string HostDecode(TextConverter TKestrixAPI::*member, const std::string& text) {
  // The pointer to member picks one of the host's converter fields; a null field means the host
  // has bound no converter.
  TextConverter fn = Api().*member;
  if (!fn) return text;
  return Api().Convert(fn, text, 0);
}

std::string ScratchFolder() {
  // The folder text is joined to the file names with nothing in between, so "t/" gives
  // "t/Sparrel.tmp". The host is asked only when the state holds no folder and the call is bound.
  std::string folder = State().hostTempFolder;
  if (folder.empty() && Api().KXA_GetTempFolder) folder = Api().TempFolder();
  return folder;
}

// One row per transfer encoding: the text to look for, the output file, the host converter and the
// log lines of each outcome.
struct FileDecoder {
  const char* contains;       // transfer-encoding text that selects it
  const char* outName;        // scratch output file
  int (*TKestrixAPI::*convert)(const char*, const char*, int);
  const char* startLog;
  const char* errorLog;
  const char* deleteErrorLog;
  const char* tmpDeleteErrorLog;
  const char* unknownLog;
};

// The rows are tried in this order. An encoding text that holds both names is decoded twice, the
// second time on the output of the first.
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
      // The output file is removed first because its existence after the call is the only sign
      // that conversion worked.
      if (platform::FileExists(out)) platform::DeleteFile(out);  // a file left by an earlier failure
      // A scratch file: written in place (no rename, which makes some file
      // systems flush), removed again below.
      if (platform::FileExists(tmp)) platform::DeleteFile(tmp);
      if (!platform::AppendFile(tmp, JoinText(lines))) throw std::runtime_error("cannot write " + tmp);
      auto convert = Api().*d.convert;
      if (!convert) throw std::runtime_error("no converter");
      // The converter gets the output path, then the input path; its return value is not used.
      convert(out.c_str(), tmp.c_str(), 0);
    } catch (const std::exception&) {
      // A failed write or a missing converter is only logged; the existence test below still
      // decides what happens to the lines.
      Log(d.errorLog);
    }
    if (platform::FileExists(out)) {
      // The lines become the converted output; an output file that cannot be read is treated as an
      // empty text.
      lines = SplitLines(platform::ReadFile(out).value_or(""));
      const bool outGone = platform::DeleteFile(out);
      const bool tmpGone = platform::DeleteFile(tmp);
      if (!outGone) Log(d.deleteErrorLog);
      if (!tmpGone) Log(singlePart ? d.tmpDeleteErrorLog : d.deleteErrorLog);
    } else {
      // With no output, the lines stay as they were and only the scratch input is removed.
      platform::DeleteFile(tmp);
      Log(d.unknownLog);
    }
  }
  return lines;
}

// Step 6: Japanese detection by a character-set (or content-type) text.
void DetectJapanese(const std::string& charset) {
  // Only these four names set the flag, and nothing here clears it; AnalyseMessageText resets it
  // per message.
  for (const char* cs : {"iso-2022-jp", "shift_jis", "utf-7", "euc-jp"})
    if (ContainsText(charset, cs)) Classifier().japaneseMailFlag = true;
}

// Step 6 conversions of a MIME part, in the order ISO-2022-JP, UTF-8, UTF-7, EUC-JP.
constexpr const char* kPartCharsets[] = {"iso-2022-jp", "utf-8", "utf-7", "euc-jp"};
// The tests are independent: a charset line that names several of these gets each conversion in
// turn, each working on the previous result.
std::string ConvertPartCharset(std::string text, const std::string& charset) {
  if (ContainsText(charset, "iso-2022-jp")) text = HostDecode(&TKestrixAPI::KXA_ISO_2022_JP, text);
  if (ContainsText(charset, "utf-8")) text = HostDecode(&TKestrixAPI::KXA_UTF_8, text);
  if (ContainsText(charset, "utf-7")) text = HostDecode(&TKestrixAPI::KXA_UTF_7, text);
  if (ContainsText(charset, "euc-jp")) text = HostDecode(&TKestrixAPI::KXA_EUC_JP, text);
  return text;
}

// Step 7: HTML text extraction.
std::string HtmlText(const std::string& text) {
  // When the parser throws, the text goes on unparsed.
  try {
    return ExtractHtmlText(text);
  } catch (const std::exception&) {
    Log(" [db anly]Html Parser Error!");
    return text;
  }
}

bool ContainsJisKanjiIn(std::string_view text) {
  // Each ESC is checked for '$' followed by 'b' or 'B'; the p + 2 test makes sure both bytes
  // exist.
  for (std::size_t p = text.find('\x1b'); p != std::string_view::npos; p = text.find('\x1b', p + 1))
    if (p + 2 < text.size() && text[p + 1] == '$' && (text[p + 2] == 'b' || text[p + 2] == 'B')) return true;
  return false;
}

// The mailer / agent value: spaces removed, at most 19 bytes (never half a character).
std::string MailerValue(std::string_view afterMarker) {
  std::string v;
  for (char c : afterMarker)
    if (c != ' ') v += c;
  // Whole characters are kept while the total stays at or below 19 bytes: with 18 ASCII bytes
  // followed by a double-byte character, the cut stays at 18.
  std::size_t cut = 0;
  while (cut < v.size() && cut + CharLength(v, cut) <= 19) cut += CharLength(v, cut);
  v.resize(cut);
  return v;
}

// ---- step 3: multipart body ---------------------------------------------------------------------

struct PartScan {
  // -1 means no content-type line was seen.
  int typeLine = -1;
  bool text = false, html = false;
  std::string encoding, charset;
};

// Reads a part's lines for its type, transfer encoding and charset. The encoding and charset lines
// are cleared so they do not become tokens. The scan goes on until all three are found, which can
// reach past the part's header into its body.
PartScan ScanPartHeader(std::vector<std::string>& part) {
  PartScan s;
  bool haveType = false, haveEncoding = false, haveCharset = false;
  for (std::size_t j = 0; j < part.size(); ++j) {
    const std::string lower = Lower(part[j]);
    if (ContainsText(lower, "content-type")) {
      // When several lines name a content type, the last one read wins.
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
      // The whole lowercased line is kept; later tests search it for encoding names.
      s.encoding = lower;
      haveEncoding = true;
      part[j].clear();
    }
    if (ContainsText(lower, "charset")) {
      s.charset = lower;
      haveCharset = true;
      part[j].clear();
    }
    // Stops at the first line by which all three have been seen.
    if (haveType && haveEncoding && haveCharset) break;
  }
  return s;
}

std::vector<std::string> DecodeMultipart(std::vector<std::string>& body, const std::string& boundary) {
  Log(" [db anly]Boundary Found...");
  std::vector<std::size_t> marks;
  for (std::size_t k = 0; k < body.size(); ++k) {
    const auto p = body[k].find(boundary);
    // p + 1 is the 1-based column: only a boundary that starts in columns 1 to 5 counts. For a
    // boundary XYZ, the line "--XYZ" has it at column 3.
    if (p == std::string::npos || p + 1 > 5) continue;
    marks.push_back(k);
    Log(" [db anly]Boundary Lines " + std::to_string(k) + ":" + std::to_string(p + 1) + " " + body[k]);
    // Boundary lines are cleared even when decoding goes no further, so they never reach the
    // tokens.
    body[k].clear();
  }
  Log(" [db anly]Boundary Lines Count " + std::to_string(marks.size()));
  Log(" [db anly]Boundary Analyze...");
  // With fewer than two boundary lines the body is returned as it is, apart from the cleared
  // lines.
  if (marks.size() < 2) return std::move(body);

  std::vector<std::string> decoded;
  for (std::size_t k = 0; k < static_cast<std::size_t>(kMaxParts); ++k) {
    // A missing mark reads as 0, and an end of 0 ends the loop below.
    const std::size_t start = k < marks.size() ? marks[k] : 0;
    const std::size_t end = k + 1 < marks.size() ? marks[k + 1] : 0;
    Log(" [db anly]Boundary " + std::to_string(start));
    if (end == 0 || end > kMaxPartEnd || end < start + 4) {
      Log(" [db anly]Boundary Exit ... " + std::to_string(end));
      break;
    }
    Log(" [db anly]To Boundary " + std::to_string(end));
    // The part is the lines strictly between the two boundary lines.
    std::vector<std::string> part(body.begin() + static_cast<std::ptrdiff_t>(start + 1),
                                  body.begin() + static_cast<std::ptrdiff_t>(end));
    if (Verbose()) Trace(" [db anly]Base[" + std::to_string(part.size()) + "] " + JoinLines(part));
    PartScan scan = ScanPartHeader(part);
    Log(std::string(" [db anly]Message Anlyze Start ") + (scan.text ? "-1" : "0"));
    // The type line is cleared after the scan so its text is not tokenised; it may already be
    // empty if it also held the charset.
    if (scan.typeLine >= 0) part[static_cast<std::size_t>(scan.typeLine)].clear();
    // Parts that are neither plain text nor HTML add nothing to the decoded lines.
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
        // Conversions need the whole text, so the lines are joined, converted, parsed as HTML when
        // needed and split again.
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
  // The transfer decoding gets the header's encoding line; DetectJapanese reads the content-type
  // line, because a single-part mail has no separate charset line.
  body = TransferDecode(std::move(body), h.transferEncoding, true);
  DetectJapanese(h.contentType);
  // The conversions work on the whole text; plain mail needs none, and its
  // lines are kept as they are (joining and splitting again gives the same
  // lines: none holds a line break).
  std::string text;
  bool joined = false;
  // The first conversion joins the lines once; each later one works on the result of the one
  // before it.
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
  // Before any join, the test runs line by line, so plain mail is never joined.
  const bool jis = joined ? ContainsJisKanjiIn(text)
                          : std::any_of(body.begin(), body.end(), [](const std::string& l) { return ContainsJisKanjiIn(l); });
  if (jis) {
    Log(" [db anly]iso-2022-jp(2) Decode");
    // The flag is set even when NoJpMail is on; AnalyseMessageText then returns "JP", so leaving
    // the text undecoded changes no result.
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
  // HTML extraction comes after every charset conversion, on the converted text.
  if (ContainsText(h.contentType, "text/html")) text = HtmlText(whole());
  Log(" [db anly]Decode OK");
  // A text that was never joined returns the original lines unchanged.
  return joined ? SplitLines(text) : std::move(body);
}

// ---- SplitIntoTokens helpers --------------------------------------------------------------------

struct SeparatorSets {
  // The 18 ASCII separators come first, then the lines of msg::kSEPJ, in the order they are
  // applied.
  std::vector<std::string> table;
  std::bitset<256> ordinaryBytes, japaneseBytes;  // single-byte separators
  std::bitset<65536> japaneseDouble;             // double-byte single-character separators
  // 0 means no such entry has been found yet; entry 0 is " ", a single character, so it can never
  // be the real first word.
  std::size_t firstWord = 0;                      // first entry that is not a single character
};

// Built once, on the first call. If building throws, the static stays uninitialised and the next
// call tries again.
const SeparatorSets& Separators() {
  static const SeparatorSets sets = [] {
    SeparatorSets s;
    for (const char* c : {" ", ",", "<", ">", "(", ")", "_", "/", "&", ".", "=", "|", ":", "?", "*", "[", "]", "-"})
      s.table.emplace_back(c);
    for (auto& l : SplitLines(msg::kSEPJ))
      if (!l.empty()) s.table.push_back(l);
    // Any other count throws std::logic_error on the first call.
    if (s.table.size() != 123) throw std::logic_error("token separator table must have 123 entries");
    for (std::size_t i = 0; i < s.table.size(); ++i) {
      const std::string& e = s.table[i];
      // A single character is one byte, or two bytes whose first is a lead byte.
      const bool single = e.size() == 1 || (e.size() == 2 && IsLeadByte(static_cast<unsigned char>(e[0])));
      if (!single) {
        if (s.firstWord == 0) s.firstWord = i;
        continue;
      }
      // Single characters after the first word go into no set, so ReplaceAtCharacterStarts
      // replaces them in their table position, after the words before them.
      if (s.firstWord != 0) continue;  // single characters among the words keep their turn
      if (e.size() == 1) {
        (i < kOrdinarySeparators ? s.ordinaryBytes : s.japaneseBytes).set(static_cast<unsigned char>(e[0]));
        if (i < kOrdinarySeparators) s.japaneseBytes.set(static_cast<unsigned char>(e[0]));
      } else {
        // A character with lead byte L and trail byte T sits at index L * 256 + T.
        s.japaneseDouble.set(static_cast<unsigned char>(e[0]) << 8 | static_cast<unsigned char>(e[1]));
      }
    }
    return s;
  }();
  return sets;
}

// Replaces every single-character separator of the sets by CR LF in one
// pass. Single characters matched at character starts never overlap, so one
// pass gives what one pass per table entry gives.
std::string ReplaceSingleCharacters(const std::string& s, const std::bitset<256>& bytes,
                                    const std::bitset<65536>* doubles) {
  // Byte classes: 0 plain, 1 separator, 2 lead byte of a double-byte character.
  std::array<std::uint8_t, 256> kind{};
  // The class table is rebuilt on each call from the given byte set.
  for (int c = 0; c < 256; ++c)
    kind[static_cast<std::size_t>(c)] = IsLeadByte(static_cast<unsigned char>(c)) ? 2 : bytes.test(static_cast<std::size_t>(c)) ? 1 : 0;
  std::string out;
  out.reserve(s.size() + s.size() / 4);
  const std::size_t n = s.size();
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  std::size_t run = 0;  // start of the characters not yet copied
  for (std::size_t i = 0; i < n;) {
    const std::uint8_t k = kind[p[i]];
    if (k == 0) {
      ++i;
      continue;
    }
    std::size_t len = 1;
    bool sep = k == 1;
    if (k == 2) {
      if (i + 1 < n) {
        len = 2;
        // A double-byte character is tested only as a pair. With no pair set, it is never a
        // separator but is still stepped over whole, so a trail byte equal to a separator byte is
        // never split off.
        sep = doubles && doubles->test(static_cast<std::size_t>(p[i] << 8 | p[i + 1]));
      } else {
        sep = bytes.test(p[i]);  // a lone lead byte at the end is a character of its own
      }
    }
    // The unchanged run before the separator is copied in one append, then the separator becomes
    // CR LF.
    if (sep) {
      out.append(s, run, i - run);
      out += "\r\n";
      run = i + len;
    }
    i += len;
  }
  out.append(s, run, n - run);
  return out;
}

// Replaces every occurrence of `sep` that starts at a character start.
std::string ReplaceAtCharacterStarts(const std::string& s, const std::string& sep) {
  // A text without the separator is returned as a copy with no character walk.
  if (s.find(sep) == std::string::npos) return s;
  std::string out;
  out.reserve(s.size() + 16);
  for (std::size_t i = 0; i < s.size();) {
    if (s.compare(i, sep.size(), sep) == 0) {
      out += "\r\n";
      i += sep.size();
      continue;
    }
    // Without a match, the walk moves by a whole character, so a match can never start inside a
    // double-byte character.
    const std::size_t n = CharLength(s, i);
    out.append(s, i, n);
    i += n;
  }
  return out;
}

bool IsEdgeCharacter(unsigned char c) {
  // The set of ASCII punctuation and the space that StripEdgesView removes from token ends.
  static const std::bitset<256> edges = [] {
    std::bitset<256> b;
    for (unsigned char ch : std::string("!\"'`#$%&()=-~^|;:+*<>?[]{}@,._/ ")) b.set(ch);
    return b;
  }();
  return edges.test(c);
}

}  // namespace

// ---- header scan ---------------------------------------------------------------------------------

namespace {

// ASCII lower-casing into a reused buffer (double-byte characters untouched).
void LowerInto(std::string_view s, std::string& out) {
  // Assigning into the caller's buffer reuses its storage across header lines.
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

// One body serves both owned lines and views into the source.
template <typename Line>
MailHeaderScan ScanHeaderLines(const std::vector<Line>& lines) {
  MailHeaderScan h;
  std::string lower;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    // The header ends at the first line of 0 or 1 bytes; its index marks where the body starts.
    if (line.size() <= 1) {
      h.headerEnd = i;
      break;
    }
    // Lowering keeps the length, so each position found in lower also indexes the original line.
    LowerInto(line, lower);
    if (!h.hasSubject) {
      // Only the first line containing "subject:" anywhere is used; its value keeps the original
      // case.
      if (const auto p = lower.find("subject:"); p != std::string::npos) {
        h.hasSubject = true;
        h.subject = line.substr(p + 8);
        // Continuation lines of encoded words; joined without their blanks.
        for (std::size_t j = i + 1; j < lines.size(); ++j) {
          // Following lines that start with '=' after trimming are appended without their blanks:
          // " =?a?=" then " =?b?=" give "=?a?==?b?=".
          const std::string_view t = TrimView(lines[j]);
          if (t.empty() || t[0] != '=') break;
          h.subject += t;
        }
      }
    }
    // From must start the line; its value is lowercased and keeps the blank after the colon.
    if (StartsWith(lower, "from:")) h.from = lower.substr(5);
    // These markers may sit anywhere in a line, and a later line replaces an earlier value.
    if (const auto p = lower.find("content-type:"); p != std::string::npos) h.contentType = lower.substr(p + 13);
    if (const auto p = lower.find("content-transfer-encoding:"); p != std::string::npos)
      h.transferEncoding = lower.substr(p + 26);
    if (const auto p = lower.find("x-mailer:"); p != std::string::npos) h.mailer = MailerValue(line.substr(p + 9));
    if (const auto p = lower.find("x-mail-agent:"); p != std::string::npos) {
      h.hasAgent = true;
      h.agent = MailerValue(line.substr(p + 13));
    }
    // The boundary keeps its original case and runs up to the next quote, or to the line end when
    // there is none.
    if (const auto p = lower.find("boundary=\""); p != std::string::npos) {
      const std::string_view rest = line.substr(p + 10);
      h.boundary = rest.substr(0, rest.find('"'));
    }
  }
  // A boundary shorter than 4 bytes counts as none, so the mail is decoded as a single part.
  if (h.boundary.size() < 4) h.boundary.clear();
  return h;
}

}  // namespace

// Runs the header scan on owned lines.
MailHeaderScan ScanMailHeader(const std::vector<std::string>& lines) { return ScanHeaderLines(lines); }

// ---- AnalyseMessageText --------------------------------------------------------------------------

std::string AnalyseMessageText(const std::string& source) {
  // Cleared per message because the decoders only ever set it.
  auto& flag = Classifier().japaneseMailFlag;
  Log(" [db anly]Start!");
  flag = false;
  // The views point into source and last only as long as it does; the body lines are copied out of
  // them below.
  std::vector<std::string_view> lines = CandidateViews(source);  // the lines, as views into source
  Log(" [db anly]Total Count " + std::to_string(lines.size()));
  if (lines.empty()) {
    Log(" [db anly]Empty...");
    // "NO" tells TokensOfMessage that there is nothing to tokenise.
    return "NO";
  }
  if (Verbose()) Trace(" [db anly]" + source);

  MailHeaderScan h = ScanHeaderLines(lines);
  Log(" [db anly]Header Analyze OK");
  if (h.mailer.empty()) h.mailer = "NONEXMAILER";
  std::vector<std::string> body;
  // The min keeps the reserve from wrapping when the header end lies past the last line.
  body.reserve(lines.size() - std::min(lines.size(), h.headerEnd + 1));
  for (std::size_t i = h.headerEnd + 1; i < lines.size(); ++i) body.emplace_back(lines[i]);
  lines.clear();

  // The body lines are owned copies because the decoders clear and replace lines.
  body = h.boundary.empty() ? DecodeSinglePart(std::move(body), h) : DecodeMultipart(body, h.boundary);

  // Step 8: the line cap, ceil(0.7 x TokenMaxNum) in integers.
  Log(" [db anly]BCount " + std::to_string(body.size()));
  const long long maxNum = State().settings.bayes.tokenMaxNum;
  // The cap rounds up: 100 gives (700 + 9) / 10 = 70, and 1 gives 1. A setting of 0 or below gives
  // 0 and empties the body.
  const long long cap = maxNum > 0 ? (7 * maxNum + 9) / 10 : 0;
  if (static_cast<long long>(body.size()) > cap) body.resize(static_cast<std::size_t>(cap));
  Log(" [db anly]ACount " + std::to_string(body.size()));

  // Step 9: subject decoding.
  const std::string lowerSubject = Lower(h.subject);
  // The subject is decoded only when it names one of these charsets and the host binds the MIME
  // header call.
  if ((ContainsText(lowerSubject, "iso-2022-jp") || ContainsText(lowerSubject, "utf-8") ||
       ContainsText(lowerSubject, "euc-jp")) &&
      Api().KXA_MIMEHeader)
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
  // When the flag is set and NoJpMail is on, "JP" has already been returned. Otherwise the output
  // is the domain, ",", the local part, ",", the optional agent and ",", the mailer, ",", then the
  // subject, each line ending in CR LF, followed by the body lines.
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

// ---- SplitIntoTokens -----------------------------------------------------------------------------

const std::vector<std::string>& TokenSeparatorTable() { return Separators().table; }

// Breaks the analysed text at the separators into CR LF-separated candidates, calling the message
// pump once for each table entry.
std::string SplitIntoTokens(std::string_view text, bool japanese) {
  const SeparatorSets& sets = Separators();
  // 1-2: CR LF pairs go, TAB becomes a lone LF.
  std::string s;
  s.reserve(text.size() + 1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Dropping each CR LF pair joins neighbouring lines with nothing between them: "ab\r\ncd\tef"
    // becomes "abcd\nef"; a lone CR or LF stays.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      ++i;
      continue;
    }
    s += text[i] == '\t' ? '\n' : text[i];
  }
  // 3: Japanese mail loses its ASCII and ideographic spaces.
  if (japanese) {
    std::string t;
    t.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
      const std::size_t n = CharLength(s, i);
      // Characters are walked whole, so a space byte inside a double-byte character is never
      // removed.
      const bool space = (n == 1 && s[i] == ' ') || (n == 2 && s[i] == '\x81' && s[i + 1] == '\x40');
      if (!space) t.append(s, i, n);
      i += n;
    }
    s.swap(t);
  }
  // 4: the separators in table order; the message queue is serviced after each.
  if (!japanese) {
    s = ReplaceSingleCharacters(s, sets.ordinaryBytes, nullptr);
    // One pump call for each ordinary table entry, as if each entry had had a pass of its own.
    for (std::size_t k = 0; k < kOrdinarySeparators; ++k) platform::PumpMessages();
  } else {
    s = ReplaceSingleCharacters(s, sets.japaneseBytes, &sets.japaneseDouble);
    for (std::size_t k = 0; k < sets.firstWord; ++k) platform::PumpMessages();
    for (std::size_t k = sets.firstWord; k < sets.table.size(); ++k) {
      // Later entries see the text that earlier replacements left, so the table order decides the
      // result.
      s = ReplaceAtCharacterStarts(s, sets.table[k]);
      platform::PumpMessages();
    }
  }
  // 5
  return Trim(s) + " ";
}

std::vector<std::string> CandidateLines(std::string_view candidates) { return SplitLines(candidates); }

// Splits at CR LF, a lone CR or a lone LF: "a\r\n\nb" gives "a", "", "b". A trailing break adds no
// empty line. The views live only as long as text.
std::vector<std::string_view> CandidateViews(std::string_view text) {
  std::vector<std::string_view> lines;
  lines.reserve(text.size() / 8 + 4);
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  // The next CR and LF, each found with memchr and looked for again only
  // once passed.
  auto next = [end](const char* from, char c) {
    const void* p = from < end ? std::memchr(from, c, static_cast<std::size_t>(end - from)) : nullptr;
    return p ? static_cast<const char*>(p) : end;
  };
  const char* start = begin;
  const char* cr = next(begin, '\r');
  const char* lf = next(begin, '\n');
  while (start < end) {
    // Each break is searched for again only once the line start has passed it, so every byte is
    // scanned at most once for each of CR and LF.
    if (cr < start) cr = next(start, '\r');
    if (lf < start) lf = next(start, '\n');
    const char* brk = std::min(cr, lf);
    if (brk == end) break;
    lines.emplace_back(start, static_cast<std::size_t>(brk - start));
    start = brk + ((*brk == '\r' && brk + 1 < end && brk[1] == '\n') ? 2 : 1);
  }
  if (start < end) lines.emplace_back(start, static_cast<std::size_t>(end - start));
  return lines;
}

// ---- token acceptance ----------------------------------------------------------------------------

namespace {

// Every byte up to 0x20 is trimmed, control bytes included, not only blanks.
std::string_view TrimView(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= 0x20) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= 0x20) --e;
  return s.substr(b, e - b);
}

// "(abc)." becomes "abc". Leading edge bytes are removed byte by byte, which stops at any lead
// byte, since no edge character is 0x80 or above.
std::string_view StripEdgesView(std::string_view token) {
  std::size_t b = 0;
  while (b < token.size() && IsEdgeCharacter(static_cast<unsigned char>(token[b]))) ++b;
  // Trailing edge characters: only whole single-byte characters, so the
  // character starts of the rest are needed.
  std::size_t lastSafe = b;  // end of the last character that is not an edge character
  for (std::size_t i = b; i < token.size();) {
    const std::size_t n = CharLength(token, i);
    // A double-byte character always counts as kept, so only whole single-byte edge characters are
    // removed from the end.
    if (n == 2 || !IsEdgeCharacter(static_cast<unsigned char>(token[i]))) lastSafe = i + n;
    i += n;
  }
  // A second trim removes the blanks the stripping uncovers.
  return TrimView(token.substr(b, lastSafe - b));
}

}  // namespace

std::string StripTokenEdges(std::string_view token) { return std::string(StripEdgesView(token)); }

// Optional leading spaces, a sign, then an optional $, x or 0x prefix and at least one digit.
// "-2147483648" and "$FFFFFFFF" pass; "2147483648", "0x", "+" and "12 " fail.
bool IsIntegerLiteral(std::string_view t) {
  std::size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  unsigned base = 10;
  if (i < t.size() && t[i] == '$') {
    base = 16;
    ++i;
  } else if (i < t.size() && (t[i] == 'x' || t[i] == 'X')) {
    base = 16;
    ++i;
  } else if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= t.size()) return false;
  const std::uint64_t limit = base == 16 ? 0xFFFFFFFFull : negative ? 2147483648ull : 2147483647ull;
  std::uint64_t v = 0;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    unsigned d;
    if (c >= '0' && c <= '9')
      d = static_cast<unsigned>(c - '0');
    else if (base == 16 && c >= 'a' && c <= 'f')
      d = static_cast<unsigned>(c - 'a' + 10);
    else if (base == 16 && c >= 'A' && c <= 'F')
      d = static_cast<unsigned>(c - 'A' + 10);
    else
      return false;
    // v is at most 0xFFFFFFFF before this step, so the product cannot overflow 64 bits, and the
    // check right after it stops at the first digit over the limit.
    v = v * base + d;
    if (v > limit) return false;
  }
  return true;
}

// The candidate is trimmed, cut to 255 bytes, edge-stripped and trimmed again. It is then rejected
// when empty, longer than 19 bytes, a stop word, an integer or "*****". " (12345) " becomes
// "12345" and is rejected as an integer.
std::optional<std::string> AcceptToken(std::string_view candidate, const StopWordList* stopWords) {
  std::string_view t = TrimView(candidate);
  if (t.size() > kCandidateCut) t = t.substr(0, kCandidateCut);
  t = TrimView(StripEdgesView(t));
  if (t.empty()) return std::nullopt;
  if (t.size() > kMaxTokenBytes) return std::nullopt;
  if (stopWords && stopWords->Contains(t)) return std::nullopt;
  if (IsIntegerLiteral(t)) return std::nullopt;
  if (t == "*****") return std::nullopt;
  return std::string(t);
}

void RemoveShortCandidates(std::vector<std::string>& candidates) {
  // Candidates shorter than 3 bytes are dropped, which removes the "," layout lines.
  std::erase_if(candidates, [](const std::string& c) { return c.size() < 3; });
}

void RemoveShortCandidates(std::vector<std::string_view>& candidates) {
  std::erase_if(candidates, [](std::string_view c) { return c.size() < 3; });
}

namespace {
template <typename Line>
void AcceptEach(const std::vector<Line>& candidates, const StopWordList* stopWords, int tokenMaxNum,
                const std::function<void(std::size_t, const std::string&)>& fn) {
  // The counter starts at 1, so at most tokenMaxNum - 1 tokens are accepted: 3 gives two tokens, 0
  // or 1 gives none, and a negative value gives no limit. Rejected candidates do not count.
  int counter = 1;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (tokenMaxNum >= 0 && counter >= tokenMaxNum) break;
    // The message pump runs before every candidate except the first.
    if (i > 0) platform::PumpMessages();
    auto token = AcceptToken(candidates[i], stopWords);
    if (!token) continue;
    fn(i, *token);
    ++counter;
  }
}
}  // namespace

void ForEachAcceptedToken(const std::vector<std::string>& candidates, const StopWordList* stopWords,
                          int tokenMaxNum, const std::function<void(std::size_t, const std::string&)>& fn) {
  AcceptEach(candidates, stopWords, tokenMaxNum, fn);
}

void ForEachAcceptedToken(const std::vector<std::string_view>& candidates, const StopWordList* stopWords,
                          int tokenMaxNum, const std::function<void(std::size_t, const std::string&)>& fn) {
  AcceptEach(candidates, stopWords, tokenMaxNum, fn);
}

// Runs the whole pipeline for one message; "JP" and "NO" give an empty list.
std::vector<std::string> TokensOfMessage(const std::string& source) {
  std::vector<std::string> tokens;
  const std::string analysed = AnalyseMessageText(source);
  if (analysed == "JP" || analysed == "NO") return tokens;
  const std::string split = SplitIntoTokens(analysed, Classifier().japaneseMailFlag);
  // The views point into split, which lives until the function returns.
  std::vector<std::string_view> candidates = CandidateViews(split);
  RemoveShortCandidates(candidates);
  ForEachAcceptedToken(candidates, &Classifier().stopWords, State().settings.bayes.tokenMaxNum,
                       [&](std::size_t, const std::string& t) { tokens.push_back(t); });
  return tokens;
}

}  // namespace sparrel
