/*
 * Reads the reported mail's Subject, From, Date, whole header and text from the host, splits From
 * into a name and an address, and substitutes the captured values into a template's placeholders.
 * CaptureReportFields fills the struct that ReplacePlaceholders later reads, and both report
 * commands use SplitFrom through it.
 */
#include "plugin/report/report_fields.hpp"

#include <vector>

#include "plugin/core/log.hpp"
#include "plugin/core/text.hpp"
#include "plugin/host/kestrix_api.hpp"

namespace sparrel {

FromParts SplitFrom(std::string_view from) {
  const std::string value = Trim(from);
  const auto open = value.find('<');
  if (open == std::string::npos) return {"", value};
  FromParts parts;
  parts.name = value.substr(0, open);
  std::string rest = value.substr(open + 1);
  if (!rest.empty()) rest.pop_back();
  parts.address = rest;
  return parts;
}

std::string ReplacePlaceholders(std::string text, const ReportMailFields& f) {
  text = ReplaceAll(std::move(text), "%f", f.from);
  text = ReplaceAll(std::move(text), "%s", f.subject);
  text = ReplaceAll(std::move(text), "%n", f.fromName);
  text = ReplaceAll(std::move(text), "%a", f.fromAddress);
  text = ReplaceAll(std::move(text), "%m", f.messageText);
  return ReplaceAll(std::move(text), "%d", f.date);
}

ReportMailFields CaptureReportFields(CaptureFor command) {
  const bool abuse = command == CaptureFor::Abuse;
  ReportMailFields f;
  f.subject = Api().SpecifiedHeader("Subject");
  f.from = Api().SpecifiedHeader("From");
  if (abuse) {
    f.subject = Trim(f.subject);
    f.from = Trim(f.from);
  }
  const FromParts parts = SplitFrom(f.from);
  f.fromName = parts.name;
  // The abuse report trimmed From as a whole beforehand, so blanks inside its angle brackets stay.
  // The template report trims only the cut address.
  f.fromAddress = abuse ? parts.address : Trim(parts.address);
  if (abuse) {
    Log(" [Abuse Send]Mail FromName " + f.fromName);
    Log(" [Abuse Send]Mail FromAddr " + f.fromAddress);
  }
  f.date = Api().SpecifiedHeader("Date");
  // The host names the text's MIME type too; the report does not use it.
  std::vector<char> mimeType(4096, '\0');
  // The text comes back through Take, and a missing text becomes an empty string. The buffer only
  // receives the MIME type.
  f.messageText = Api().Take(Api().KXA_GetText(mimeType.data(), static_cast<int>(mimeType.size()))).value_or("");
  f.headerText = Api().Header("").value_or("");
  return f;
}

}  // namespace sparrel
