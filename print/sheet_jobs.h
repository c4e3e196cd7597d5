// The print flow's part in drawn sheets: which document the printer gets, on which
// paper, and the passes' jobs made to send it.
#pragma once

#include "print/flow_windows.h"
#include "print/job_monitor.h"

namespace pagetwin {

// Puts the paper asked for in f.media and decides f.sheets from what the printer
// takes; false, told with the flow's message, when the server cannot say.
bool choose_document(Flow& f);

// Makes `job` send the drawn sheets where the printer gets them: the text filter's
// options dropped, the document's format named, nothing scaled, and every sheet
// turned where `turned`; `two_sided`: both sides in one job, the backs of raster
// drawn as the printer takes them. A job of text is left as it is.
void draw_job(const Flow& f, PassJob& job, bool turned, bool two_sided = false);

}  // namespace pagetwin
