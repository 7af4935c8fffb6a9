// The fields of a mail being reported that a report mail quotes: captured
// from the current mail when a report starts, read by the template's
// placeholders and by the compose window's subject.
#pragma once
#include <string>
#include <string_view>

namespace sparrel {

struct ReportMailFields {
  std::string subject;      // %s
  std::string from;         // %f
  std::string fromName;     // %n
  std::string fromAddress;  // %a
  std::string date;         // %d
  std::string messageText;  // %m
  std::string headerText;   // the whole header; no placeholder
};

// The name and address parts of a From value: the name is the trimmed value
// up to the first "<" (empty without one), the address what follows it
// without its last character (the whole trimmed value without "<").
struct FromParts {
  std::string name, address;
};
FromParts SplitFrom(std::string_view from);

// "%f", "%s", "%n", "%a", "%m", "%d" replaced in this order, every
// occurrence; a value that holds a later placeholder is replaced again.
std::string ReplacePlaceholders(std::string text, const ReportMailFields& fields);

// Which command captures: the abuse report trims Subject and From; the
// report through a template keeps them and trims the cut address instead.
enum class CaptureFor { Abuse, Etc };
// Reads the fields of the host's current mail.
ReportMailFields CaptureReportFields(CaptureFor command);

}  // namespace sparrel
