/*
 * Gives access to the current ReportState that ProcessObject holds.
 */
#include "plugin/report/report_state.hpp"

#include "plugin/core/process_object.hpp"

namespace sparrel {

ReportState& Reports() { return ProcessObject<ReportState>::Current(); }

}  // namespace sparrel
