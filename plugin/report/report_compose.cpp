#include "plugin/report/report_compose.hpp"

#include "plugin/core/host_ops.hpp"
#include "plugin/report/report_state.hpp"

namespace sparrel {

KXHANDLE KxaComposeMail(const std::string& to, const std::string& body, const std::string& attachment,
                        const std::string& subject, int mode) {
  return ComposeHostMail(to, body, attachment, subject, mode, [](const std::string& written) {
    auto& fields = Reports().fields;
    std::string filled = ReplacePlaceholders(written, fields);
    // The fields served this mail; the header and text go when the report ends.
    fields.subject.clear();
    fields.from.clear();
    fields.fromName.clear();
    fields.fromAddress.clear();
    fields.messageText.clear();
    fields.date.clear();
    return filled;
  });
}

}  // namespace sparrel
