#pragma once
// A test process that is ended from outside (a timeout kills it) or that hangs leaves nothing
// running behind it: no X server, window manager, rig daemon or sound server of its own.
namespace testsupport {

// Marks every process started from here on (ORVIK_TEST_OWNER in its environment) and starts
// a watcher process that, once this process is gone however it ended, ends every process that
// still carries the mark. Call first thing in main, before any thread starts.
void EndLeftoversWithTheProcess();

// Ends the process, naming the test, when one test runs longer than the deadline (240 s, or
// ORVIK_TEST_DEADLINE_SECONDS): a hang fails in its own time rather than in the runner's.
void InstallTestDeadline();

}  // namespace testsupport
