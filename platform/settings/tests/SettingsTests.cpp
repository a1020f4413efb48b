/*
 * Exercises the settings store through its public calls and checks the result in two ways: by
 * reading values back and by comparing the raw bytes, inode or kind of the file on disk.
 * SettingsStore gives a test its own folder through ORVIKSDR_CONFIG_DIR, and CollectedSaves adds a
 * long write delay so that changes stay in memory until a test asks for them. The store's cache,
 * write delay, notice hook and save problem are shared by the whole process, so tests must put
 * them back. The last test kills a forked writer during its saves and checks the file.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <future>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/profile/IniDocument.h"
#include "platform/settings/Settings.h"
#include "tests/support/TestSupport.h"

namespace {

using testsupport::ReadFile;
using testsupport::ScopedEnv;
using testsupport::TempDir;
using testsupport::WriteFile;

constexpr const char* App = "OrvikSDR";

// Every test gets its own store folder and starts with nothing cached.
class SettingsStore : public testing::Test {
protected:
    SettingsStore() : Env("ORVIKSDR_CONFIG_DIR", Dir.Path().string()) { plat::ReloadSettings(); }
    // Runs while Env still points at Dir, and drops changes still held in memory so that a later
    // test cannot write them.
    ~SettingsStore() override { plat::ReloadSettings(); }
    std::filesystem::path StoreFile() const { return Dir / "OrvikSDR.ini"; }

    // Dir must stay declared before Env, which is built from its path.
    TempDir Dir{"settings"};
    ScopedEnv Env;
};

TEST_F(SettingsStore, NamesMatchWithoutRegardToCase) {
    ASSERT_TRUE(plat::SaveSetting(App, "RXModel.SDR-14", "CLKIn", "200000000"));
    EXPECT_EQ(plat::GetSetting(App, "rxmodel.sdr-14", "ClkIn", "0"), "200000000");
    // A save under another spelling changes the same line, which keeps its first spelling.
    ASSERT_TRUE(plat::SaveSetting(App, "RXMODEL.SDR-14", "clkin", "100000000"));
    // The raw bytes are compared because a second line under the other spelling could hide behind
    // GetSetting. A new file gets CRLF line ends.
    EXPECT_EQ(ReadFile(StoreFile()), "[RXModel.SDR-14]\r\nCLKIn=100000000\r\n");
}

TEST_F(SettingsStore, MissingGivesTheDefaultButEmptyIsAValue) {
    EXPECT_EQ(plat::GetSetting(App, "frmMain", "SDRModelNo", "0"), "0");
    ASSERT_TRUE(plat::SaveSetting(App, "frmMain", "DreamPath", ""));
    EXPECT_EQ(plat::GetSetting(App, "frmMain", "DreamPath", "dflt"), "");
    // A missing key, a missing section and a missing file look alike to the caller: the answer is
    // the default, not an error.
    EXPECT_EQ(plat::GetSetting(App, "frmMain", "Other", "dflt"), "dflt");
    EXPECT_EQ(plat::GetSetting(App, "NoiseBlanker", "DreamPath", "dflt"), "dflt");
    EXPECT_EQ(plat::GetSetting("OtherApp", "frmMain", "DreamPath", "dflt"), "dflt");
}

TEST_F(SettingsStore, ValuesSurviveARestartInAReadableFile) {
    ASSERT_TRUE(plat::SaveSetting(App, "frmMain", "SDRModelNo", "3"));
    ASSERT_TRUE(plat::SaveSetting(App, "NoiseBlanker", "Active", "True"));
    ASSERT_TRUE(plat::SaveSetting(App, "frmMain", "EnableShaftEncoder", "False"));
    ASSERT_TRUE(plat::FlushSettings());
    plat::ReloadSettings();
    EXPECT_EQ(plat::GetSetting(App, "frmMain", "SDRModelNo", "0"), "3");
    EXPECT_EQ(plat::GetSetting(App, "NoiseBlanker", "Active", "False"), "True");
    // EnableShaftEncoder was saved after the second section existed, yet it stands at the end of
    // its own section.
    EXPECT_EQ(ReadFile(StoreFile()),
              "[frmMain]\r\nSDRModelNo=3\r\nEnableShaftEncoder=False\r\n\r\n[NoiseBlanker]\r\nActive=True\r\n");
}

// The file's reader trims blanks; values must still come back exactly as saved.
TEST_F(SettingsStore, AnyOneLineValueReadsBackExactly) {
    // Blanks at the ends and outer quotes are what reading would strip: the value " lead" is
    // stored as Folder=" lead" with the quotes, and a value already in quotes gets a second pair.
    // The value x=y;[z] shows that only the first "=" splits the line.
    const char* Values[] = {"",          "0",       "-12.5",         "True",        " lead",
                            "trail ",    "\t tab",  "\"quoted\"",    "\"",          "\"\"",
                            "a \"b\" c", "x=y;[z]", "/home/u/a b/c", "\"half",      " \"both\" "};
    for (const char* Value : Values) {
        ASSERT_TRUE(plat::SaveSetting(App, "WavFile", "Folder", Value)) << Value;
        // Without this the value would come back from memory and the quoting in the file would go
        // untested.
        plat::ReloadSettings();
        EXPECT_EQ(plat::GetSetting(App, "WavFile", "Folder", "dflt"), Value);
    }
}

TEST_F(SettingsStore, HandWrittenQuotesAndBlanksAreRead) {
    WriteFile(StoreFile(), "; edited by hand\n[WavFile]\n  Folder = \"/a b \"  \nName =  x y  \n");
    EXPECT_EQ(plat::GetSetting(App, "WavFile", "Folder", ""), "/a b ");
    EXPECT_EQ(plat::GetSetting(App, "WavFile", "Name", ""), "x y");
    // Saving keeps the person's layout and line ends.
    ASSERT_TRUE(plat::SaveSetting(App, "WavFile", "Name", "z"));
    // Just "x y" turns into "z": the blanks around it, the LF line ends, the comment and the
    // quoted Folder line stay as they were.
    EXPECT_EQ(ReadFile(StoreFile()), "; edited by hand\n[WavFile]\n  Folder = \"/a b \"  \nName =  z  \n");
}

TEST_F(SettingsStore, RefusesWhatCannotBeStoredAndKeepsTheOldValue) {
    ASSERT_TRUE(plat::SaveSetting(App, "frmMain", "Caption", "old"));
    const std::string Before = ReadFile(StoreFile());
    // A line break would start a second line, "=" in a key would move the split between key and
    // value, and "]" would end a section name early.
    EXPECT_FALSE(plat::SaveSetting(App, "frmMain", "Caption", "two\nlines"));
    EXPECT_FALSE(plat::SaveSetting(App, "frmMain", "Cap=tion", "x"));
    EXPECT_FALSE(plat::SaveSetting(App, "frm]Main", "Caption", "x"));
    EXPECT_FALSE(plat::SaveSetting(App, "frmMain", "", "x"));
    // App becomes part of a file name, so an empty one, or one that climbs out of the settings
    // folder, is refused as well.
    EXPECT_FALSE(plat::SaveSetting("", "frmMain", "Caption", "x"));
    EXPECT_FALSE(plat::SaveSetting("../OrvikSDR", "frmMain", "Caption", "x"));
    EXPECT_EQ(plat::GetSetting(App, "frmMain", "Caption", ""), "old");
    EXPECT_EQ(ReadFile(StoreFile()), Before);
}

TEST_F(SettingsStore, SavingTheStoredValueWritesNothing) {
    ASSERT_TRUE(plat::SaveSetting(App, "ComDlg", "CustomColour(0)", "16777215"));
    // A write renames a new file over the old one, so the inode number tells whether a write took
    // place.
    struct stat First {}, Second {}, Third {};
    ASSERT_EQ(::stat(StoreFile().c_str(), &First), 0);
    ASSERT_TRUE(plat::SaveSetting(App, "comdlg", "customcolour(0)", "16777215"));
    ASSERT_EQ(::stat(StoreFile().c_str(), &Second), 0);
    EXPECT_EQ(First.st_ino, Second.st_ino);
    // A real change replaces the file (a new inode from the rename).
    ASSERT_TRUE(plat::SaveSetting(App, "ComDlg", "CustomColour(0)", "0"));
    ASSERT_EQ(::stat(StoreFile().c_str(), &Third), 0);
    EXPECT_NE(First.st_ino, Third.st_ino);
}

TEST_F(SettingsStore, DeleteKeyOrWholeSection) {
    ASSERT_TRUE(plat::SaveSetting(App, "LMSNoiseReducer", "Mu(0)", "0.5"));
    ASSERT_TRUE(plat::SaveSetting(App, "LMSNoiseReducer", "Active", "True"));
    ASSERT_TRUE(plat::SaveSetting(App, "LMSNotchFilter", "Active", "True"));

    plat::DeleteSetting(App, "lmsnoisereducer", "MU(0)");
    EXPECT_EQ(plat::GetSetting(App, "LMSNoiseReducer", "Mu(0)", "gone"), "gone");
    EXPECT_EQ(plat::GetSetting(App, "LMSNoiseReducer", "Active", ""), "True");

    plat::DeleteSetting(App, "LMSNOISEREDUCER");
    plat::ReloadSettings();
    EXPECT_EQ(plat::GetSetting(App, "LMSNoiseReducer", "Active", "gone"), "gone");
    EXPECT_EQ(plat::GetSetting(App, "LMSNotchFilter", "Active", ""), "True");
    EXPECT_EQ(ReadFile(StoreFile()), "[LMSNotchFilter]\r\nActive=True\r\n");
}

TEST_F(SettingsStore, DeleteReachesEveryCopyOfAHandEditedSection) {
    WriteFile(StoreFile(), "[A]\r\nk=1\r\n[B]\r\nk=2\r\n[a]\r\nk=3\r\n");
    // Were only the first copy changed, k=3 in the later [a] section would come to light as the
    // value.
    plat::DeleteSetting(App, "A", "K");
    EXPECT_EQ(plat::GetSetting(App, "A", "k", "gone"), "gone");
    plat::DeleteSetting(App, "a");
    // Both copies of the section go, though the earlier delete had already emptied them.
    EXPECT_EQ(ReadFile(StoreFile()), "[B]\r\nk=2\r\n");
}

TEST_F(SettingsStore, FolderIsCreatedByTheFirstSaveOnly) {
    const auto Nested = Dir / "deeper" / "OrvikSDR";
    ScopedEnv Deeper("ORVIKSDR_CONFIG_DIR", Nested.string());
    EXPECT_EQ(plat::GetSetting(App, "frmMain", "SDRModelNo", "0"), "0");
    // Deleting from a store that does not exist has nothing to do, and must not create the folder
    // either.
    plat::DeleteSetting(App, "frmMain", "SDRModelNo");
    EXPECT_FALSE(std::filesystem::exists(Dir / "deeper"));
    ASSERT_TRUE(plat::SaveSetting(App, "frmMain", "SDRModelNo", "2"));
    EXPECT_EQ(ReadFile(Nested / "OrvikSDR.ini"), "[frmMain]\r\nSDRModelNo=2\r\n");
}

TEST_F(SettingsStore, StoreFollowsTheConfigFolderWithoutReload) {
    TempDir Other("settings-other");
    ASSERT_TRUE(plat::SaveSetting(App, "frmMain", "SDRModelNo", "1"));
    {
        ScopedEnv Switch("ORVIKSDR_CONFIG_DIR", Other.Path().string());
        // The 1 cached for the first folder must not answer here: the cache belongs to a path, not
        // to the application name alone.
        EXPECT_EQ(plat::GetSetting(App, "frmMain", "SDRModelNo", "0"), "0");
        ASSERT_TRUE(plat::SaveSetting(App, "frmMain", "SDRModelNo", "7"));
    }
    EXPECT_EQ(plat::GetSetting(App, "frmMain", "SDRModelNo", "0"), "1");
    EXPECT_EQ(ReadFile(Other / "OrvikSDR.ini"), "[frmMain]\r\nSDRModelNo=7\r\n");
}

TEST_F(SettingsStore, FailedWriteReportsFalseAndMemoryFollowsTheDisk) {
    // The folder cannot be made under a plain file.
    WriteFile(Dir / "plain", "x");
    {
        // "plain" is a file, so no folder can be made beneath it, even by a privileged user.
        ScopedEnv Blocked("ORVIKSDR_CONFIG_DIR", (Dir / "plain" / "sub").string());
        EXPECT_FALSE(plat::SaveSetting(App, "frmMain", "SDRModelNo", "5"));
        // With writing at once, a value that did not reach the file is not kept in memory.
        EXPECT_EQ(plat::GetSetting(App, "frmMain", "SDRModelNo", "0"), "0");
    }
    // A store that cannot be read is not overwritten with a fresh one.
    std::filesystem::create_directory(StoreFile());
    EXPECT_FALSE(plat::SaveSetting(App, "frmMain", "SDRModelNo", "5"));
    EXPECT_EQ(plat::GetSetting(App, "frmMain", "SDRModelNo", "0"), "0");
    EXPECT_TRUE(std::filesystem::is_directory(StoreFile()));
}

// A person may edit the file while the program runs; the next save must not undo that.
TEST_F(SettingsStore, EditsMadeOnDiskMeanwhileAreKept) {
    ASSERT_TRUE(plat::SaveSetting(App, "frmMain", "SDRModelNo", "1"));
    // Changes the file after the store has read it. A save built from the cache alone would drop
    // AddedByHand, so the store must take in the file as it is now.
    WriteFile(StoreFile(), "[frmMain]\r\nSDRModelNo=1\r\nAddedByHand=yes\r\n");
    ASSERT_TRUE(plat::SaveSetting(App, "frmMain", "SDRModelNo", "2"));
    EXPECT_EQ(ReadFile(StoreFile()), "[frmMain]\r\nSDRModelNo=2\r\nAddedByHand=yes\r\n");
    EXPECT_EQ(plat::GetSetting(App, "frmMain", "AddedByHand", ""), "yes");
}

// A settings path that is no regular file is never opened for a wait, never written, and
// told once.
TEST_F(SettingsStore, StoreThatIsNoRegularFileIsLeftAloneAndTold) {
    // Make puts an odd object at the store's path; Reason must appear both in the notice and in
    // the reported save problem.
    struct Case {
        const char* Name;
        std::function<void(const std::filesystem::path&)> Make;
        const char* Reason;
    };
    const Case Cases[] = {
        {"Fifo", [](const std::filesystem::path& F) { ASSERT_EQ(::mkfifo(F.c_str(), 0600), 0); }, "not a regular file"},
        {"Folder", [](const std::filesystem::path& F) { std::filesystem::create_directory(F); }, "it is a folder"},
        {"LinkToDevice", [](const std::filesystem::path& F) { std::filesystem::create_symlink("/dev/zero", F); },
         "not a regular file"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // A file is told once per run, so a case needs a path of its own.
        TempDir Own("settings-odd");
        ScopedEnv Here("ORVIKSDR_CONFIG_DIR", Own.Path().string());
        plat::ReloadSettings();
        // The first problem is kept until cleared, so one left by the previous case would be
        // reported here.
        plat::ClearSettingsSaveProblem();
        const auto File = Own / "OrvikSDR.ini";
        C.Make(File);
        plat::SetSettingsNoticeHook([](const std::string&) {});  // takes what earlier tests left
        std::vector<std::string> Notices;
        plat::SetSettingsNoticeHook([&](const std::string& T) { Notices.push_back(T); });
        // A blocking open of the FIFO would never return: read on another thread, and give up.
        auto Read = std::async(std::launch::async, [] { return plat::GetSetting(App, "frmMain", "SDRModelNo", "dflt"); });
        ASSERT_EQ(Read.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "the read waits for a writer";
        EXPECT_EQ(Read.get(), "dflt");
        EXPECT_FALSE(plat::SaveSetting(App, "frmMain", "SDRModelNo", "3"));
        EXPECT_FALSE(plat::SaveSetting(App, "frmMain", "SDRModelNo", "4"));
        // The hook writes to the local Notices and must be gone before that is destroyed.
        plat::SetSettingsNoticeHook(nullptr);
        // One read and two refused saves met the same file, yet one notice is given.
        ASSERT_EQ(Notices.size(), 1u);
        EXPECT_NE(Notices[0].find(File.string()), std::string::npos) << Notices[0];
        EXPECT_NE(Notices[0].find(C.Reason), std::string::npos) << Notices[0];
        const auto Problem = plat::SettingsSaveProblem();
        ASSERT_TRUE(Problem.has_value());
        EXPECT_EQ(Problem->File, File);
        EXPECT_EQ(Problem->Reason, C.Reason);
        // symlink_status looks at the link itself, so a link replaced by a regular file would be
        // found out.
        EXPECT_FALSE(std::filesystem::is_regular_file(std::filesystem::symlink_status(File)));
    }
    plat::ClearSettingsSaveProblem();
}

TEST_F(SettingsStore, NoticesGivenBeforeTheHookReachItLater) {
    std::filesystem::create_directory(StoreFile());
    plat::SetSettingsNoticeHook([](const std::string&) {});  // takes what earlier tests left
    // With no hook installed, the notice caused by the next read is held until the recording hook
    // below is set.
    plat::SetSettingsNoticeHook(nullptr);
    EXPECT_EQ(plat::GetSetting(App, "frmMain", "SDRModelNo", "0"), "0");
    std::vector<std::string> Notices;
    plat::SetSettingsNoticeHook([&](const std::string& T) { Notices.push_back(T); });
    plat::SetSettingsNoticeHook(nullptr);
    ASSERT_EQ(Notices.size(), 1u);
    EXPECT_NE(Notices[0].find("starting with defaults"), std::string::npos) << Notices[0];
    plat::ClearSettingsSaveProblem();
}

// Saves collected in memory: nothing on disk until the delay has passed or a flush, then
// one replacement holding every change, and hand edits made meanwhile kept.
class CollectedSaves : public SettingsStore {
protected:
    // One hour keeps changes from falling due during a test; tests of the timed write set a
    // shorter delay.
    CollectedSaves() { plat::SetSettingsWriteDelay(std::chrono::hours(1)); }
    // Runs before the base destructor. The delay is process-wide and would otherwise carry over to
    // tests that expect writing at once.
    ~CollectedSaves() override { plat::SetSettingsWriteDelay(std::chrono::milliseconds(0)); }
    ino_t Inode() const {
        struct stat St {};
        return ::stat(StoreFile().c_str(), &St) == 0 ? St.st_ino : 0;
    }
};

TEST_F(CollectedSaves, ManyKeysReachTheDiskInOneWrite) {
    WriteFile(StoreFile(), "[Keep]\r\nx=1\r\n");
    const ino_t Before = Inode();
    // Key K goes to section S(K % 9), so K12 lands in S3, since 12 % 9 = 3.
    for (int K = 0; K < 170; ++K) ASSERT_TRUE(plat::SaveSetting(App, "S" + std::to_string(K % 9), "K" + std::to_string(K), std::to_string(K)));
    plat::DeleteSetting(App, "Keep", "x");
    EXPECT_EQ(plat::GetSetting(App, "S3", "K12", ""), "12") << "memory holds the collected change";
    EXPECT_EQ(plat::GetSetting(App, "Keep", "x", "gone"), "gone");
    // True although nothing was written: changes that still wait are no failure.
    EXPECT_TRUE(plat::WriteDueSettings());
    EXPECT_EQ(Inode(), Before) << "written before its delay";
    EXPECT_EQ(ReadFile(StoreFile()), "[Keep]\r\nx=1\r\n");

    ASSERT_TRUE(plat::FlushSettings());
    EXPECT_NE(Inode(), Before);
    plat::ReloadSettings();
    for (int K = 0; K < 170; ++K)
        EXPECT_EQ(plat::GetSetting(App, "S" + std::to_string(K % 9), "K" + std::to_string(K), ""), std::to_string(K));
    EXPECT_EQ(plat::GetSetting(App, "Keep", "x", "gone"), "gone");
    for (const auto& E : std::filesystem::directory_iterator(Dir.Path()))
        EXPECT_EQ(E.path().filename(), "OrvikSDR.ini") << "left behind: " << E.path();
}

TEST_F(CollectedSaves, DueChangesAreWrittenByTheTimerCall) {
    plat::SetSettingsWriteDelay(std::chrono::milliseconds(20));
    ASSERT_TRUE(plat::SaveSetting(App, "frmMain", "SDRModelNo", "4"));
    EXPECT_FALSE(std::filesystem::exists(StoreFile()));
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    EXPECT_TRUE(plat::WriteDueSettings());
    EXPECT_EQ(ReadFile(StoreFile()), "[frmMain]\r\nSDRModelNo=4\r\n");
}

// A store that cannot be written (a full disk) is not rewritten at every timer call.
TEST_F(CollectedSaves, AFailedTimedWriteWaitsAnotherDelay) {
    plat::ClearSettingsSaveProblem();
    plat::SetSettingsWriteDelay(std::chrono::milliseconds(200));
    // True, because a collected save succeeds once it is in memory; the disk is not touched yet.
    ASSERT_TRUE(plat::SaveSetting(App, "frmMain", "SDRModelNo", "4"));
    std::filesystem::create_directory(StoreFile());  // nothing can replace a folder
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    EXPECT_FALSE(plat::WriteDueSettings());
    // True means that nothing was due: the failed try restarted the 200 ms, so no second try is
    // made yet.
    EXPECT_TRUE(plat::WriteDueSettings()) << "tried again before its delay";
    std::filesystem::remove(StoreFile());
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    EXPECT_TRUE(plat::WriteDueSettings());
    EXPECT_EQ(ReadFile(StoreFile()), "[frmMain]\r\nSDRModelNo=4\r\n");
    plat::ClearSettingsSaveProblem();
}

TEST_F(CollectedSaves, EditsMadeOnDiskMeanwhileAreKept) {
    ASSERT_TRUE(plat::SaveSetting(App, "frmMain", "SDRModelNo", "1"));
    ASSERT_TRUE(plat::FlushSettings());
    ASSERT_TRUE(plat::SaveSetting(App, "frmMain", "SDRModelNo", "2"));
    // Still holds the old 1. Writing memory as it is would lose the two hand edits, and taking the
    // file as it is would lose the collected 2.
    WriteFile(StoreFile(), "; by hand\r\n[frmMain]\r\nSDRModelNo=1\r\nAddedByHand=yes\r\n");
    ASSERT_TRUE(plat::FlushSettings());
    EXPECT_EQ(ReadFile(StoreFile()), "; by hand\r\n[frmMain]\r\nSDRModelNo=2\r\nAddedByHand=yes\r\n");
}

TEST_F(CollectedSaves, AFailedWriteKeepsTheOldFileAndTheChangesAndTellsWhy) {
    plat::ClearSettingsSaveProblem();
    WriteFile(StoreFile(), "[frmMain]\r\nSDRModelNo=1\r\n");
    ASSERT_TRUE(plat::SaveSetting(App, "frmMain", "SDRModelNo", "2"));
    // A folder where the file was: nothing can replace it, whoever runs the test.
    const auto Moved = Dir / "moved";
    std::filesystem::create_directory(Moved);
    std::filesystem::rename(StoreFile(), Moved / "OrvikSDR.ini");
    std::filesystem::create_directory(StoreFile());
    EXPECT_FALSE(plat::FlushSettings());
    EXPECT_TRUE(std::filesystem::is_directory(StoreFile()));
    const auto Problem = plat::SettingsSaveProblem();
    ASSERT_TRUE(Problem.has_value());
    EXPECT_EQ(Problem->File, StoreFile());
    EXPECT_EQ(Problem->Reason, "it is a folder");
    // Unlike a failed write at once, a failed flush leaves the new value in memory.
    EXPECT_EQ(plat::GetSetting(App, "frmMain", "SDRModelNo", ""), "2") << "the session's value is kept";

    // Once the file can be written again the changes reach it.
    std::filesystem::remove(StoreFile());
    std::filesystem::rename(Moved / "OrvikSDR.ini", StoreFile());
    EXPECT_TRUE(plat::FlushSettings());
    EXPECT_EQ(ReadFile(StoreFile()), "[frmMain]\r\nSDRModelNo=2\r\n");
    // The later success does not clear the problem, so it is cleared for the tests that follow.
    plat::ClearSettingsSaveProblem();
}

TEST_F(SettingsStore, TemporariesOfKilledWritersAreRemovedAtTheFirstRead) {
    // A pid that cannot be running: above the kernel's largest.
    const auto Stale = Dir / ".OrvikSDR.ini.tmp.2147483646.0";
    // The parent process is running while this test does, so a file carrying its pid counts as in
    // use.
    const auto Live = Dir / (".OrvikSDR.ini.tmp." + std::to_string(::getppid()) + ".3");
    const auto Other = Dir / ".OrvikSDR.ini.tmp.notapid";
    for (const auto& F : {Stale, Live, Other}) WriteFile(F, "half");
    EXPECT_EQ(plat::GetSetting(App, "frmMain", "SDRModelNo", "0"), "0");
    EXPECT_FALSE(std::filesystem::exists(Stale));
    EXPECT_TRUE(std::filesystem::exists(Live)) << "a running writer's file";
    EXPECT_TRUE(std::filesystem::exists(Other));
}

// An empty optional stands for a variable that is not set.
struct DirCase {
    const char* Name;
    std::optional<std::string> ConfigDir, XdgConfigHome, Home;
    std::string Expected;
};

TEST(SettingsDir, FollowsTheEnvironment) {
    // In order of precedence. The program's own variable is taken as the folder itself; the other
    // two get a subfolder appended.
    const DirCase Cases[] = {
        {"OwnVariableFirst", "/tmp/cfg", "/xdg", "/home/u", "/tmp/cfg"},
        {"EmptyOwnVariableIsUnset", "", "/xdg", "/home/u", "/xdg/OrvikSDR"},
        {"XdgConfigHome", std::nullopt, "/xdg", "/home/u", "/xdg/OrvikSDR"},
        {"RelativeXdgIsIgnored", std::nullopt, "rel", "/home/u", "/home/u/.config/OrvikSDR"},
        {"HomeConfig", std::nullopt, std::nullopt, "/home/u", "/home/u/.config/OrvikSDR"},
    };
    for (const DirCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Covering the three variables in each case keeps the tester's own environment out of the
        // result.
        ScopedEnv Own("ORVIKSDR_CONFIG_DIR", C.ConfigDir), Xdg("XDG_CONFIG_HOME", C.XdgConfigHome),
            Home("HOME", C.Home);
        EXPECT_EQ(plat::SettingsDir(), std::filesystem::path(C.Expected));
    }
}

// The values the writer child saves: long enough that a torn write would show, and each
// one tells which key it belongs to and what its whole text must be.
std::string SequenceValue(long N) {
    // For N = 27 this is "27:", 47 times "b" and ":27": 20 + 27 % 300 letters, and 27 % 26 = 1
    // picks the second letter.
    return std::to_string(N) + ":" + std::string(static_cast<size_t>(20 + N % 300), static_cast<char>('a' + N % 26)) +
           ":" + std::to_string(N);
}
// With 3 sections and 7 keys, which share no factor, the pair repeats after 21 numbers: 1 and 22
// both mean Sec1, Key1.
std::string SectionOf(long N) { return "Sec" + std::to_string(N % 3); }
std::string KeyOf(long N) { return "Key" + std::to_string(N % 7); }

bool IsWellFormed(const std::string& Text) {
    // The closing line end is demanded first, so the search in the loop finds one for each line.
    if (Text.size() < 2 || !Text.ends_with("\r\n")) return false;
    size_t Pos = 0;
    while (Pos < Text.size()) {
        const size_t End = Text.find("\r\n", Pos);
        const std::string Line = Text.substr(Pos, End - Pos);
        const bool Ok = Line.empty() || Line.front() == ';' || (Line.front() == '[' && Line.back() == ']') ||
                        Line.find('=') != std::string::npos;
        if (!Ok) return false;
        Pos = End + 2;
    }
    return true;
}

// kill -9 at any moment during a save leaves the old or the new complete file.
TEST_F(SettingsStore, KillDuringSavesLeavesACompleteFile) {
    WriteFile(StoreFile(), "; kept by hand\r\n[Keep]\r\nx=1\r\n");
    std::mt19937 Rng(20240611);
    std::uniform_int_distribution<int> DelayUs(0, 15000);
    int ValuesSeen = 0;
    for (int Run = 0; Run < 20; ++Run) {
        const std::string Before = ReadFile(StoreFile());
        const pid_t Child = ::fork();
        ASSERT_GE(Child, 0);
        if (Child == 0) {
            // The child leaves by SIGKILL or _exit, so it runs neither the rest of the test nor
            // the fixture's destructors, which belong to the parent.
            for (long N = 0; N < 1000000; ++N)
                plat::SaveSetting(App, SectionOf(N), KeyOf(N), SequenceValue(N));
            ::_exit(0);
        }
        // On a busy machine the child may not have run at all within the delay: every other
        // run waits for its first rewrite of the file before the delay.
        if (Run % 2 == 1)
            for (int Wait = 0; Wait < 30000 && ReadFile(StoreFile()) == Before; ++Wait) ::usleep(1000);
        ::usleep(static_cast<useconds_t>(DelayUs(Rng)));
        ::kill(Child, SIGKILL);
        int Status = 0;
        // Once the child is reaped, none of its writes can still be under way when the file is
        // read.
        ASSERT_EQ(::waitpid(Child, &Status, 0), Child);

        SCOPED_TRACE(testing::Message() << "run " << Run);
        const std::string Text = ReadFile(StoreFile());
        ASSERT_TRUE(IsWellFormed(Text)) << Text;
        EXPECT_TRUE(Text.starts_with("; kept by hand\r\n[Keep]\r\nx=1\r\n"));
        // The fork gave the child its own copy of the store's memory, so the parent must read the
        // file again to see what was saved.
        plat::ReloadSettings();
        for (long Slot = 0; Slot < 21; ++Slot) {
            const std::string Value = plat::GetSetting(App, SectionOf(Slot), KeyOf(Slot), "");
            if (Value.empty()) continue;
            const long N = std::stol(Value);
            // The number inside the value must lead back to the slot it was read from; comparing
            // the full text then shows that nothing was cut or mixed.
            EXPECT_EQ(N % 21, Slot);
            EXPECT_EQ(Value, SequenceValue(N));
            ++ValuesSeen;
        }
    }
    EXPECT_GT(ValuesSeen, 0) << "the writer never got a save done";
}

}  // namespace
