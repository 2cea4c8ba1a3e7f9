#include "database/procedures/stop_points.h"

namespace tavrik::database {

// Weak, so that a crash test's own definition takes its place when the test program is linked.
__attribute__((weak)) void IssueStopPoint(const char*) {}

} // namespace tavrik::database
