// Test-only access to the trace's process-wide state. Product code never includes this.
#pragma once

namespace QZ_STD::traceTesting
{
// Back to the state at load: call counter 0, destination not chosen yet. A log file the
// chooser returned is forgotten, not closed: its owner closes it.
void resetState();
} // namespace QZ_STD::traceTesting
