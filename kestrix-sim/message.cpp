/*
 * Splits a stored message at its first empty line, reads and rewrites header fields, and finds the
 * text a reader sees. SplitPoint is the one place that finds the boundary; HeaderOf, BodyOf and
 * SetHeaderField all rely on it. HeaderFields unfolds fields for reading, while FindField finds a
 * field's raw byte span so it can be replaced. ReadableText goes down through multipart bodies
 * with FindText, undoes the transfer encoding and converts the character set to CP932.
 */
#include "kestrix-sim/text.hpp"
#include "kestrix-sim/message.hpp"

#include <cctype>

#include "kestrix-sim/converters.hpp"

namespace kestrix {
namespace {

// Offsets of the header's end (start of the empty line) and of the body.
std::pair<std::size_t, std::size_t> SplitPoint(const std::string& message) {
  // An empty line is one with no content, or only a CR before its LF. For "A: b\r\n\r\nbody" the
  // second line gives {6, 8}, so the header is "A: b\r\n" and the body is "body".
  std::size_t lineStart = 0;
  while (lineStart < message.size()) {
    std::size_t lineEnd = message.find('\n', lineStart);
    const std::size_t contentEnd = lineEnd == std::string::npos ? message.size() : lineEnd;
    std::size_t len = contentEnd - lineStart;
    if (len > 0 && message[contentEnd - 1] == '\r') --len;
    if (len == 0) return {lineStart, lineEnd == std::string::npos ? message.size() : lineEnd + 1};
    if (lineEnd == std::string::npos) break;
    lineStart = lineEnd + 1;
  }
  return {message.size(), message.size()};
}

// Both offsets stay npos when the field is absent; the span includes the line ends.
struct FieldSpan {
  std::size_t begin = std::string::npos, end = std::string::npos;  // whole field with continuation lines
};

// A line starting with a blank is a continuation and never starts a field. Names are trimmed and
// compared case-insensitively, and the span grows over every following line that starts with a
// space or tab.
FieldSpan FindField(const std::string& header, const std::string& name) {
  const std::string wanted = Lower(name);
  std::size_t pos = 0;
  while (pos < header.size()) {
    std::size_t lineEnd = header.find('\n', pos);
    lineEnd = lineEnd == std::string::npos ? header.size() : lineEnd + 1;
    const std::string line = header.substr(pos, lineEnd - pos);
    const auto colon = line.find(':');
    if (line[0] != ' ' && line[0] != '\t' && colon != std::string::npos &&
        Lower(TrimBlanks(line.substr(0, colon))) == wanted) {
      std::size_t end = lineEnd;
      while (end < header.size() && (header[end] == ' ' || header[end] == '\t')) {
        const std::size_t next = header.find('\n', end);
        end = next == std::string::npos ? header.size() : next + 1;
      }
      return {pos, end};
    }
    pos = lineEnd;
  }
  return {};
}

// Any other encoding (7bit, 8bit or none) leaves the bytes as they are.
std::string DecodeTransfer(const std::string& body, const std::string& encoding) {
  const std::string e = Lower(TrimBlanks(encoding));
  if (e == "base64") return Base64Decode(body);
  if (e == "quoted-printable") return QuotedPrintableDecode(body);
  return body;
}

// ok is false when the part holds no text part; type is the lowercased MIME type.
struct Found {
  bool ok = false;
  std::string text, type;
};

// Each subpart runs from the line after a boundary marker up to the next marker, and the closing
// "--boundary--" marker stops the scan. The first text/plain subpart wins, else the first text
// subpart found: for text/html followed by text/plain, the plain one is returned. At depth 8 a
// multipart part is no longer split and yields nothing.
Found FindText(const std::string& part, int depth) {
  const std::string header = HeaderOf(part);
  const std::string type = Lower(TrimBlanks(HeaderField(header, "Content-Type").value_or("text/plain")));
  const std::string mime = TrimBlanks(type.substr(0, type.find(';')));
  if (mime.rfind("multipart/", 0) == 0 && depth < 8) {
    const std::string boundary = HeaderParameter(HeaderField(header, "Content-Type").value_or(""), "boundary");
    if (boundary.empty()) return {};
    const std::string body = BodyOf(part);
    const std::string marker = "--" + boundary;
    std::vector<std::string> parts;
    std::size_t pos = body.find(marker);
    while (pos != std::string::npos) {
      std::size_t start = body.find('\n', pos);
      if (start == std::string::npos || body.compare(pos, marker.size() + 2, marker + "--") == 0) break;
      ++start;
      std::size_t next = body.find(marker, start);
      std::size_t stop = next == std::string::npos ? body.size() : next;
      parts.push_back(body.substr(start, stop - start));
      pos = next;
    }
    Found other;
    for (const auto& p : parts) {
      Found f = FindText(p, depth + 1);
      if (f.ok && f.type == "text/plain") return f;
      if (f.ok && !other.ok) other = f;
    }
    return other;
  }
  // A missing Content-Type counts as text/plain, and so does a present but empty one.
  if (!mime.empty() && mime.rfind("text/", 0) != 0) return {};
  const std::string bytes = DecodeTransfer(BodyOf(part), HeaderField(header, "Content-Transfer-Encoding").value_or(""));
  std::string charset = HeaderParameter(HeaderField(header, "Content-Type").value_or(""), "charset");
  // A part without a character set that carries JIS escapes is ISO-2022-JP.
  if (charset.empty() && bytes.find("\x1b$B") != std::string::npos) charset = "iso-2022-jp";
  return {true, CharsetToCp932(bytes, charset), mime.empty() ? "text/plain" : mime};
}

}  // namespace

// A CR LF stays one CR LF, and a lone CR or a lone LF each becomes CR LF, so "a\rb\nc\r\n" gives
// "a\r\nb\r\nc\r\n".
std::string NormalizeLineEnds(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      out += "\r\n";
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

// A single CR LF anywhere makes the whole message count as CR LF.
std::string LineEndOf(const std::string& message) {
  return message.find("\r\n") != std::string::npos ? "\r\n" : "\n";
}

std::string HeaderOf(const std::string& message) { return message.substr(0, SplitPoint(message).first); }
std::string BodyOf(const std::string& message) { return message.substr(SplitPoint(message).second); }

// A continuation line keeps its leading blanks, so "Subject: a" followed by " b" gives "a b". A
// line without a colon, or a continuation before any field, is dropped. Only leading blanks are
// trimmed from the value.
std::vector<HeaderFieldEntry> HeaderFields(const std::string& header) {
  std::vector<HeaderFieldEntry> fields;
  std::size_t pos = 0;
  while (pos < header.size()) {
    std::size_t lineEnd = header.find('\n', pos);
    lineEnd = lineEnd == std::string::npos ? header.size() : lineEnd + 1;
    std::string line = header.substr(pos, lineEnd - pos);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if ((line.starts_with(" ") || line.starts_with("\t")) && !fields.empty()) {
      fields.back().value += line;
    } else if (const auto colon = line.find(':'); colon != std::string::npos) {
      std::string value = line.substr(colon + 1);
      value.erase(0, value.find_first_not_of(" \t") == std::string::npos ? value.size() : value.find_first_not_of(" \t"));
      fields.push_back({TrimBlanks(line.substr(0, colon)), value});
    }
    pos = lineEnd;
  }
  return fields;
}

// The whole header is parsed again on each call.
std::optional<std::string> HeaderField(const std::string& header, const std::string& name) {
  const std::string wanted = Lower(name);
  for (const auto& f : HeaderFields(header))
    if (Lower(f.name) == wanted) return f.value;
  return std::nullopt;
}

// A CR or LF in the value becomes a space, so the value cannot add lines. The new line replaces
// the field's whole span, continuations included, or is appended after a line end is added to an
// unterminated last line. For example, "A: b" with no empty line becomes "A: b\n", then "X: y\n",
// then "\n".
std::string SetHeaderField(const std::string& message, const std::string& name, const std::string& value) {
  const auto [headerEnd, bodyStart] = SplitPoint(message);
  const std::string eol = LineEndOf(message);
  std::string cleanValue = value;
  for (auto& c : cleanValue)
    if (c == '\r' || c == '\n') c = ' ';
  const std::string line = name + ": " + cleanValue + eol;
  std::string header = message.substr(0, headerEnd);
  const FieldSpan span = FindField(header, name);
  if (span.begin != std::string::npos) {
    header.replace(span.begin, span.end - span.begin, line);
  } else {
    if (!header.empty() && header.back() != '\n') header += eol;
    header += line;
  }
  // A message that had no empty line gets one, so the new field stays in the header.
  const std::string rest = headerEnd < message.size() ? message.substr(headerEnd) : eol;
  return header + rest;
}

// Lines are split at CR, LF or CR LF, and empty ones are dropped. Each line is rewritten with the
// message's line end, so "X-A: 1\nX-B: 2" put into a CR LF message gives "X-A: 1\r\nX-B: 2\r\n" in
// front of it.
std::string InsertHeaderLines(const std::string& message, const std::string& lines) {
  const std::string eol = LineEndOf(message);
  std::string out;
  std::size_t pos = 0;
  while (pos < lines.size()) {
    std::size_t end = lines.find_first_of("\r\n", pos);
    const std::string line = lines.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    if (!line.empty()) out += line + eol;
    if (end == std::string::npos) break;
    pos = end + 1;
    if (lines[end] == '\r' && pos < lines.size() && lines[pos] == '\n') ++pos;
  }
  return out + message;
}

// The key is searched in a lowercased copy, but the value is cut from the original, and a match
// counts only at the start or after ';', a space or a tab. A quoted value runs to the next quote,
// or to the end when there is none; an unquoted value stops at ';', a blank or a line end. For
// example, 'text/plain; charset="ISO-2022-JP"' gives ISO-2022-JP.
std::string HeaderParameter(const std::string& value, const std::string& parameter) {
  const std::string lower = Lower(value);
  const std::string key = Lower(parameter) + "=";
  std::size_t pos = 0;
  while ((pos = lower.find(key, pos)) != std::string::npos) {
    if (pos == 0 || lower[pos - 1] == ';' || lower[pos - 1] == ' ' || lower[pos - 1] == '\t') {
      std::size_t start = pos + key.size();
      if (start < value.size() && value[start] == '"') {
        const std::size_t end = value.find('"', start + 1);
        return value.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
      }
      const std::size_t end = value.find_first_of("; \t\r\n", start);
      return value.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }
    pos += key.size();
  }
  return "";
}

// When no text part is found, the result is "" and the type is still reported as text/plain.
std::string ReadableText(const std::string& message, std::string* mimeType) {
  Found f = FindText(message, 0);
  if (mimeType) *mimeType = f.ok ? f.type : "text/plain";
  return f.ok ? f.text : "";
}

}  // namespace kestrix
