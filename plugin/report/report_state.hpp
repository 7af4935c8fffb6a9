// The reporting subsystem's process object: the web window, the destination
// form, the fields of the mail being reported and the lookup's candidates.
#pragma once
#include <string>
#include <vector>

#include "plugin/report/destination_form.hpp"
#include "plugin/report/report_fields.hpp"
#include "plugin/report/web_window.hpp"

namespace sparrel {

struct ReportState {
  WebWindow web;
  DestinationForm destination;
  ReportMailFields fields;
  std::vector<std::string> abuseCandidates;  // sorted, no duplicates
};

ReportState& Reports();

}  // namespace sparrel
