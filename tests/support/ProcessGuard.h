#pragma once
// Checks after every test that it left the process as it found it: the current folder and
// the environment. A test that changes either and does not put it back would make the tests
// after it, in the same process, fail for reasons of their own; it is put back and the
// process fails with the test named.
namespace testsupport {

// Installs the check into GoogleTest's listeners; call after InitGoogleTest.
void InstallProcessGuard();

// False once a test left something behind.
bool ProcessGuardClean();

}  // namespace testsupport
