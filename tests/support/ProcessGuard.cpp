/*
 * Compares the process before and after each test through a GoogleTest listener. OnTestStart takes
 * a snapshot of the folder and environment; OnTestEnd takes another, reports each difference on
 * stderr, undoes it and clears the Clean flag. The flag does not fail a test by itself: the caller
 * has to ask ProcessGuardClean once the tests have run.
 */
#include "tests/support/ProcessGuard.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <unistd.h>

extern char** environ;

namespace testsupport {
namespace {

// Nothing here sets it back to true, so one test marks the whole run.
bool Clean = true;

std::map<std::string, std::string> Environment() {
    std::map<std::string, std::string> Out;
    for (char** E = environ; E && *E; ++E) {
        const std::string Entry(*E);
        const size_t Eq = Entry.find('=');
        // An entry without "=" is kept under its whole text with an empty value.
        Out[Entry.substr(0, Eq)] = Eq == std::string::npos ? "" : Entry.substr(Eq + 1);
    }
    return Out;
}

std::string CurrentFolder() {
    // The error code form does not throw when the folder has been deleted; the name is then empty.
    std::error_code Ec;
    const auto P = std::filesystem::current_path(Ec);
    return Ec ? std::string() : P.string();
}

class Guard : public ::testing::EmptyTestEventListener {
    std::string Folder;
    std::map<std::string, std::string> Env;

    void OnTestStart(const ::testing::TestInfo&) override {
        Folder = CurrentFolder();
        Env = Environment();
    }

    void OnTestEnd(const ::testing::TestInfo& Info) override {
        const std::string Name = std::string(Info.test_suite_name()) + "." + Info.name();
        if (CurrentFolder() != Folder) {
            std::fprintf(stderr, "%s left the current folder changed (was %s)\n", Name.c_str(), Folder.c_str());
            if (::chdir(Folder.c_str()) != 0) std::perror("chdir");
            Clean = false;
        }
        const auto Now = Environment();
        if (Now == Env) return;
        for (const auto& [Key, Value] : Now) {
            const auto It = Env.find(Key);
            if (It != Env.end() && It->second == Value) continue;
            std::fprintf(stderr, "%s left %s set to \"%s\"\n", Name.c_str(), Key.c_str(), Value.c_str());
            // Only a variable the test added is removed here; the loop over Env restores a changed
            // one. Now is a copy, so the loop is not disturbed.
            if (It == Env.end()) ::unsetenv(Key.c_str());
        }
        for (const auto& [Key, Value] : Env) {
            const auto It = Now.find(Key);
            if (It != Now.end() && It->second == Value) continue;
            if (It == Now.end()) std::fprintf(stderr, "%s left %s unset\n", Name.c_str(), Key.c_str());
            ::setenv(Key.c_str(), Value.c_str(), 1);
        }
        Clean = false;
    }
};

}  // namespace

// The listener list takes ownership of the guard.
void InstallProcessGuard() { ::testing::UnitTest::GetInstance()->listeners().Append(new Guard); }

bool ProcessGuardClean() { return Clean; }

}  // namespace testsupport
