// Operations on a stored message (RFC 5322 text, CP932 or raw bytes as
// retrieved): header and body, fields, and the readable text of the body.
#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestrix {

// Every bare LF or CR becomes CR LF, as a POP3 retrieval delivers a message.
std::string NormalizeLineEnds(const std::string& text);
// "\r\n" when the message has a CR LF, else "\n".
std::string LineEndOf(const std::string& message);

// The header: the text up to the first empty line, with the line ends of its
// lines (a message without an empty line is all header). The body follows the empty line.
std::string HeaderOf(const std::string& message);
std::string BodyOf(const std::string& message);

struct HeaderFieldEntry {
  std::string name;
  std::string value;  // unfolded (continuation line breaks removed), leading blanks trimmed
};
std::vector<HeaderFieldEntry> HeaderFields(const std::string& header);
// The first field of that name (compared case-insensitively), or nothing.
std::optional<std::string> HeaderField(const std::string& header, const std::string& name);
// Replaces the first field of that name (with its continuation lines) or
// adds it at the end of the header; the rest of the message is kept byte for byte.
std::string SetHeaderField(const std::string& message, const std::string& name, const std::string& value);
// Inserts header lines (any line ends) at the top of the message, in the message's line ends.
std::string InsertHeaderLines(const std::string& message, const std::string& lines);

// A parameter of a structured field value such as Content-Type ("charset", "boundary"); "" when absent.
std::string HeaderParameter(const std::string& value, const std::string& parameter);

// The text a reader sees, in CP932: the first text/plain part (else the
// first text part) with its transfer encoding and character set decoded.
// `mimeType` gets that part's type ("text/plain").
std::string ReadableText(const std::string& message, std::string* mimeType = nullptr);

}  // namespace kestrix
