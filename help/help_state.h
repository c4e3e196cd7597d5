// The help subsystem's state for the whole run.
#pragma once

namespace pagetwin {

struct HelpState {};

}  // namespace pagetwin
