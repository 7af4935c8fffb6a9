// Messages to retrieve from files: single messages (.eml or any file),
// folders of them (in file-name order, hidden files skipped) and mbox files
// (a file whose first line starts "From "; each "From " line starts a
// message, ">From " lines lose one '>'). Each message arrives as a POP3
// retrieval delivers it: CR LF line ends, and a NUL byte (which the
// zero-terminated host texts cannot carry) becomes a blank.
#pragma once
#include <string>
#include <vector>

namespace kestrix {

struct ImportedMessage {
  std::string origin;  // file, and "#n" for the n-th message of an mbox
  std::string text;
};

// Appends the messages of `path`; false (with `error`) when it cannot be read.
bool ReadMessages(const std::string& path, std::vector<ImportedMessage>& out, std::string& error);
// One message text as retrieved (line ends, NULs).
std::string AsRetrieved(const std::string& raw);

// True when the text holds nothing but blanks and line ends: a mail server
// never delivers that, so it is no message to retrieve.
bool IsEmptyMessage(const std::string& text);
// True when the text starts as a mail does: with a header field line
// ("Name: value", a name of printable characters without ':').
bool StartsWithHeaderField(const std::string& text);

}  // namespace kestrix
