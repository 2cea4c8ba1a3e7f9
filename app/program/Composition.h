#pragma once

// The whole program put together: every subsystem's windows registered with the main window,
// the report support handed to the company-year module and the modules of the subsystems above
// the start-up handed to the start-up chain. The
// executable calls it before the start-up; so do the tests that run the whole chain.

#include "app/ui/UStartup.h"

#include <vector>

namespace tavrik::program {

// Registers every subsystem's windows and hands the start-up its modules; runs once.
void ComposeTavrik();
// The modules of the subsystems above the start-up, in the order the chain creates them.
std::vector<app::ui::StartupModule> TavrikStartupModules();

} // namespace tavrik::program
