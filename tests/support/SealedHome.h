#pragma once
// Every test process runs in a home of its own: HOME and the XDG folders point into a fresh
// folder under the build tree, made at the start of main and removed when the process ends
// (after every static object is gone), so no test reads or writes the user's own files and a
// first run is the same as every later one.
namespace testsupport {

// Call first thing in main: also installs the check that every test leaves the current
// folder and the environment as it found them (tests/support/ProcessGuard.h), the end of
// whatever the process started once it is gone and a deadline for each test
// (tests/support/Leftovers.h). Idempotent.
void SealTestHome();

// Call with the tests' result as main returns it. Anything written into the home after this
// (a static object's destructor storing settings at exit) fails the process.
int TestsEnded(int Result);

}  // namespace testsupport
