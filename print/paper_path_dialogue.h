// The paper-path dialogue: how both sides get printed on this printer. Given for
// this run, kept for the printer in the settings file, or asked for (with the
// one-sheet test on offer) and kept.
#pragma once

#include "print/flow_windows.h"

namespace pagetwin {

// Sets the flow's path, or its duplex for a printer that prints both sides itself;
// false for Esc.
bool choose_paper_path(Flow& f);

}  // namespace pagetwin
