// Report templates ("*.tml"): a header part up to the first empty line (its
// "Subject: " line and continuation lines make the subject), a body part
// after it, and the report mail's body built from them.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/report/report_fields.hpp"

namespace sparrel {

struct ReportTemplate {
  std::string subject;
  std::vector<std::string> bodyLines;
  // The rest of the first line of the whole file that contains "To: " (a
  // "Reply-To: " line too); used by the report through a template only.
  std::optional<std::string> to;
  // The file mentions "ISO-2022-JP" somewhere (a comment is enough): its
  // body lines go through the host's conversion.
  bool iso2022jp = false;
};

ReportTemplate ParseTemplate(std::string_view text);

// The body lines after conversion (when the template asks for it) and
// placeholder replacement, each ended by CR LF; empty without body lines.
std::string TemplateBodyText(const ReportTemplate& tml, const ReportMailFields& fields,
                             const std::function<std::string(const std::string&)>& toIso2022jp);

// The report mail: the template's body, then the quotation of the reported
// mail (its whole header and its text).
std::string ReportMailBody(const std::string& templateBody, const ReportMailFields& fields);

}  // namespace sparrel
