#pragma once

// The named steps of the posting paths (copy-lines, issue-locked, issue-voucher,
// correction-taken-back, tmpdb-upgrading ...), where the crash tests kill a process to show that
// a write is whole or absent.

namespace tavrik::database {

// Marks the step `point`. The libraries' definition does nothing and is weak: only a test
// program that links a definition of its own (tests/retail/StopPoints.cpp) can be stopped at a
// step, so the shipped program and tavrik-admin have no such switch.
void IssueStopPoint(const char* point);

} // namespace tavrik::database
