#pragma once

namespace tavrik::app {

// Registers the demo step that stores the shipped report templates in RepItem; idempotent.
// Called by tavrik-admin and the tests that make the demo company.
void registerReportDemo();

} // namespace tavrik::app
