/*
 * Parses a report template into a subject, body lines, an optional To value and an ISO-2022-JP
 * flag. It then builds the report body: each body line is converted when the flag is set, its
 * placeholders are replaced, and the quotation of the reported mail follows.
 */
#include "plugin/report/report_template.hpp"

#include "plugin/core/text.hpp"

namespace sparrel {
namespace {
constexpr std::string_view kSubjectKey = "Subject: ";
constexpr std::string_view kToKey = "To: ";
}  // namespace

ReportTemplate ParseTemplate(std::string_view text) {
  ReportTemplate tml;
  tml.iso2022jp = ContainsText(text, "ISO-2022-JP");
  bool inBody = false;
  for (const std::string& line : SplitLines(text)) {
    // The first matching line anywhere, header or body, sets To, and later matches never overwrite
    // it.
    if (!tml.to) {
      if (const auto at = line.find(kToKey); at != std::string::npos) tml.to = line.substr(at + kToKey.size());
    }
    if (inBody) {
      tml.bodyLines.push_back(line);
      continue;
    }
    if (line.empty()) {
      inBody = true;
      continue;
    }
    if (const auto at = line.find(kSubjectKey); at != std::string::npos) tml.subject = line.substr(at + kSubjectKey.size());
    // The line is non-empty here, so front() is valid. A continuation line is appended whole, its
    // leading blank or tab included.
    if (line.front() == ' ' || line.front() == '\t') tml.subject += line;
  }
  return tml;
}

std::string TemplateBodyText(const ReportTemplate& tml, const ReportMailFields& fields,
                             const std::function<std::string(const std::string&)>& toIso2022jp) {
  std::string body;
  for (const std::string& line : tml.bodyLines) {
    // Conversion runs before replacement, so the captured field values are inserted unconverted.
    // An empty converter leaves the lines as they are.
    body += ReplacePlaceholders(tml.iso2022jp && toIso2022jp ? toIso2022jp(line) : line, fields);
    body += "\r\n";
  }
  return body;
}

std::string ReportMailBody(const std::string& templateBody, const ReportMailFields& fields) {
  // The header text and the message text are joined directly, with no separator between them.
  return templateBody + "   ----- The original message was received -----\r\n\r\n" + "\r\n\r\n" + fields.headerText +
         fields.messageText;
}

}  // namespace sparrel
