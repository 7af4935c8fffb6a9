// The statistics item of the menu bar: the report page of the settings dialog.
#pragma once

namespace sparrel {

// IsServiceReady: shows the dialog on its "Report" page and answers 0, or
// answers 1 with the not-available message while the service is gone.
int IsServiceReady();

}  // namespace sparrel
