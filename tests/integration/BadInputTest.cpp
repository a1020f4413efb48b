// Bad input and faults met by the whole program, run headless: nothing hangs, nothing the user
// had is lost, and every failure is told in words the user can act on. One table per group.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <functional>
#include <mutex>
#include <thread>

#include "tests/support/MsgBoxLog.h"
#include "tests/support/ProgramRunner.h"
#include "tests/support/Loopback.h"

using namespace std::chrono_literals;
using testsupport::ProgramSandbox;

namespace {

using testsupport::WaitFor;

// Upper bound for the trace line that marks a finished start; when it runs out, the test fails.
constexpr auto StartTimeout = 20s;
constexpr auto CloseTimeout = 10s;
// A close held up by something waiting forever; far beyond any close on a loaded machine.
constexpr auto HangTimeout = 60s;
// ExpectSavedOverCrystalModel looks for the SDRModelNo=13 stored here, so the two have to change
// together.
constexpr const char* CrystalModel = "[frmMain]\r\nSDRModelNo=13\r\n";  // Soft Rock 40, no port

// Compares whole lines: a line that merely contains Text does not count. WaitUntilUp and the
// forged-line case depend on that.
bool HasLine(const std::vector<std::string>& Lines, const std::string& Text) {
    return std::find(Lines.begin(), Lines.end(), Text) != Lines.end();
}

// rfind with position 0 can match only at the start of the line, so this is a prefix test that
// does not search the rest.
bool HasLineStarting(const std::vector<std::string>& Lines, const std::string& Start) {
    return std::any_of(Lines.begin(), Lines.end(), [&](const std::string& L) { return L.rfind(Start, 0) == 0; });
}

// Moves on by one character after each hit, so overlapping hits count too: "aa" is found twice in
// "aaa", at 0 and at 1.
int CountOf(const std::string& Text, const std::string& Part) {
    int N = 0;
    for (size_t At = Text.find(Part); At != std::string::npos; At = Text.find(Part, At + 1)) ++N;
    return N;
}

// A rig daemon that takes every connection and never answers. Writes down how long each
// connection stayed open: one connection is one tuning step.
class SilentPeer {
public:
    // The worker starts last, because Run reads Listener as soon as it begins.
    SilentPeer() {
        const testsupport::LoopbackListener L = testsupport::ListenOnLoopback(16);
        Listener = L.Fd;
        PortNo = L.Port;
        Worker = std::thread([this] { Run(); });
    }
    // The order matters: the worker polls Listener until it sees Stop, so the descriptor may be
    // closed only after the join. The join waits for at most about one poll timeout, 20 ms.
    ~SilentPeer() {
        Stop = true;
        Worker.join();
        ::close(Listener);
    }
    int Port() const { return PortNo; }
    // The most connections open at once.
    int MostAtOnce() {
        std::lock_guard Lock(Guard);
        return Most;
    }
    // Counts the connections the worker still holds. A connection closed by the program leaves
    // this count only when the worker notices it in a later round, so callers wait for 0 instead
    // of reading once.
    int Open() {
        std::lock_guard Lock(Guard);
        return static_cast<int>(Clients.size());
    }

private:
    struct Client {
        int Fd;
        std::chrono::steady_clock::time_point Since;
    };
    void Run() {
        while (!Stop) {
            // Rebuilt in each round: entry 0 is the listener and the entries from 1 on are the
            // clients known at this moment.
            std::vector<pollfd> Fds{{Listener, POLLIN, 0}};
            {
                // The lock ends with this block, before the poll, so that Open and MostAtOnce do
                // not have to wait out the poll timeout.
                std::lock_guard Lock(Guard);
                for (const Client& C : Clients) Fds.push_back({C.Fd, POLLIN, 0});
            }
            // The 20 ms limit bounds how late Stop is noticed. A timeout (0) and a failed or
            // interrupted poll (-1) both just start the next round.
            if (::poll(Fds.data(), Fds.size(), 20) <= 0) continue;
            std::lock_guard Lock(Guard);
            // Takes one connection per round; others stay in the listen queue and make the next
            // poll return at once.
            if (Fds[0].revents & POLLIN)
                if (const int Fd = ::accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC); Fd >= 0)
                    Clients.push_back({Fd, std::chrono::steady_clock::now()});
            // The peak is taken after the accept and before the removals below, so it includes
            // connections that end in this same round.
            Most = std::max(Most, static_cast<int>(Clients.size()));
            // Runs over Fds and not Clients: entry 0 is the listener, and a client accepted just
            // above has no poll result yet.
            for (size_t I = 1; I < Fds.size(); ++I) {
                if (!(Fds[I].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                char Buffer[256];
                // Up to 256 bytes are read and dropped; what remains is reported by the next poll.
                // A result of 0 means the other side closed, and that or an error leads to the
                // removal below. MSG_DONTWAIT keeps the worker from blocking while it holds Guard.
                if (::recv(Fds[I].fd, Buffer, sizeof Buffer, MSG_DONTWAIT) > 0) continue;  // a command: ignored
                auto It = std::find_if(Clients.begin(), Clients.end(), [&](const Client& C) { return C.Fd == Fds[I].fd; });
                ::close(It->Fd);
                Clients.erase(It);
            }
        }
        // Connections still open when Stop is seen are closed here; the destructor closes only the
        // listener.
        for (const Client& C : Clients) ::close(C.Fd);
    }

    int Listener = -1;
    int PortNo = 0;
    // Atomic because the destructor sets it while the worker reads it without taking Guard.
    std::atomic<bool> Stop{false};
    // Covers Clients and Most, which the worker changes while the test thread reads them.
    std::mutex Guard;
    std::vector<Client> Clients;
    int Most = 0;
    std::thread Worker;
};

// Makes a file unwritable even for root (which ignores permission bits): the immutable flag.
bool SetImmutable(const std::filesystem::path& File, bool On) {
    // Read access is enough for the flag calls, and it is needed for clearing: a file that is
    // already immutable can no longer be opened for writing.
    const int Fd = ::open(File.c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0) return false;
    int Flags = 0;
    // The present flags are read first so that the file's other attributes are written back
    // unchanged. If the read fails, nothing is written and the result is false, as on a file
    // system without such flags.
    bool Ok = ::ioctl(Fd, FS_IOC_GETFLAGS, &Flags) == 0;
    Flags = On ? (Flags | FS_IMMUTABLE_FL) : (Flags & ~FS_IMMUTABLE_FL);
    Ok = Ok && ::ioctl(Fd, FS_IOC_SETFLAGS, &Flags) == 0;
    ::close(Fd);
    return Ok;
}

// Declared ahead because FaultCase's functions take a BadInput, while BadInput in turn needs
// FaultCase as its test parameter.
class BadInput;

// One fault: how the sandbox is spoilt, what is done to the running program, and what must hold.
struct FaultCase {
    // Becomes the last part of the test's name, so it must be unique within its table and hold
    // only letters, digits and underscores.
    const char* Name;
    // Runs after SetUp and before the program starts, so it can also undo what SetUp placed. May
    // be left empty.
    std::function<void(BadInput&)> Prepare;
    // Drives the program once it is up; the default asks it to close (SIGTERM).
    std::function<void(BadInput&, pid_t)> Act;
    int ExitCode = 0;
    // The boxes shown, in order: the start of each prompt.
    std::vector<std::string> Boxes;
    // Runs last, when the program has ended and the number of boxes has been confirmed, so it may
    // index the box log up to the size of Boxes. May be left empty.
    std::function<void(BadInput&)> Check;
};

// GoogleTest finds this overload by argument type and prints the case's name; without it a failure
// would show the struct as raw bytes.
void PrintTo(const FaultCase& C, std::ostream* Os) { *Os << C.Name; }

// Runs one FaultCase against its own sandbox. Run calls the case's Prepare, starts the program,
// lets Act (or UpThenClose) end it through CloseWith, and then compares exit code, boxes and
// Check. The members are public because the table's lambdas are not members and reach them through
// the reference they are given.
class BadInput : public ::testing::TestWithParam<FaultCase> {
public:
    ProgramSandbox Box;
    // Owned by the fixture so that the peer outlives the program and Check can still ask it about
    // its connections.
    std::unique_ptr<SilentPeer> Rig;
    // Files whose immutable flag TearDown has to clear again.
    std::vector<std::filesystem::path> Immutable;
    // Stays empty until CloseWith has run, and also when the program outlasted the timeout; Run
    // reports both as a program that did not end.
    std::optional<int> Exit;
    std::chrono::milliseconds CloseTook{0};

    std::filesystem::path Settings() const { return Box.ConfigDir() / "OrvikSDR.ini"; }
    std::string SettingsText() const { return testsupport::ReadFile(Settings()); }
    std::filesystem::path TraceFile() const { return Box.ProgramDir() / "OrvikSDR_256.log"; }
    std::vector<std::string> Trace() const { return testsupport::SplitLines(testsupport::ReadFile(TraceFile())); }
    std::string Stderr() const { return testsupport::ReadFile(Box.StderrLog()); }
    void Store(const std::string& Text) { testsupport::WriteFile(Settings(), Text); }

    // Reads the trace afresh on each try. The line is written when the main form has finished
    // loading, and it exists only because Run starts the program with the "trace" argument.
    bool WaitUntilUp() { return WaitFor([&] { return HasLine(Trace(), "frmMain.frm:frmMain:Form_Load:End"); }, StartTimeout); }
    // Sends Signal and waits for the end; the time the close took is kept.
    void CloseWith(pid_t P, int Signal, std::chrono::milliseconds Timeout = CloseTimeout) {
        // The clock starts before the signal, so CloseTook covers the whole close. If the wait
        // runs out, it holds roughly Timeout.
        const auto Begin = std::chrono::steady_clock::now();
        ::kill(P, Signal);
        Exit = testsupport::WaitForExit(P, Timeout);
        CloseTook = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - Begin);
    }
    // A failed ASSERT leaves only this function. Exit then stays empty, Run stops at its own
    // check, and TearDown kills the program that is still running.
    void UpThenClose(pid_t P, int Signal) {
        ASSERT_TRUE(WaitUntilUp()) << "the main window did not come up";
        CloseWith(P, Signal);
    }

protected:
    void SetUp() override {
        Box.AddDspLibrary();
        Box.AddBandPlan("HF_Bands.bpl");
    }
    void TearDown() override {
        // Reached also after a fatal failure, when the program may still be running. Child is -1
        // if it was never started.
        if (Child > 0 && testsupport::IsRunning(Child)) testsupport::KillAndReap(Child);
        // An immutable file cannot be deleted, not even by root, so the flag has to go before the
        // sandbox can be cleared away.
        for (const auto& F : Immutable) SetImmutable(F, false);
    }
    void Run() {
        const FaultCase& C = GetParam();
        if (C.Prepare) C.Prepare(*this);
        Child = Box.Start({"trace"});
        ASSERT_GT(Child, 0);
        // Without an Act of its own, a case gets the plain course: wait for the main window, then
        // SIGTERM.
        if (C.Act) C.Act(*this, Child);
        else UpThenClose(Child, SIGTERM);
        ASSERT_TRUE(Exit.has_value()) << "the program did not end";
        EXPECT_EQ(*Exit, C.ExitCode);
        const auto Shown = testsupport::ReadMsgBoxLog(Box.MsgBoxLog());
        // Collected only so that a wrong number of boxes is reported together with their texts.
        std::vector<std::string> Prompts;
        for (const auto& B : Shown) Prompts.push_back(B.Prompt);
        // Must be fatal, because the loop below uses the same index for Shown and C.Boxes.
        ASSERT_EQ(Shown.size(), C.Boxes.size()) << ::testing::PrintToString(Prompts);
        for (size_t I = 0; I < Shown.size(); ++I)
            EXPECT_EQ(Shown[I].Prompt.rfind(C.Boxes[I], 0), 0u) << Shown[I].Prompt;
        if (C.Check) C.Check(*this);
    }

private:
    pid_t Child = -1;
};

// The full beginning of the box shown when saving fails. It holds the sandbox's path, which is not
// known when the tables are built, so Boxes lists only the fixed opening words and Check compares
// the rest.
std::string SavedTo(const BadInput& T, const std::string& Reason) {
    return "The settings could not be saved to " + T.Settings().string() + "\n" + Reason + "\n";
}

// The close saved the session: the main window's unload wrote its keys, the old ones stayed.
void ExpectSavedOverCrystalModel(BadInput& T) {
    const std::string Ini = T.SettingsText();
    // CrystalModel does not contain this key, so finding it proves that the close really wrote the
    // file. The next check proves that the write kept what was there before.
    EXPECT_NE(Ini.find("DRM.DreamCloseOnExit=True"), std::string::npos) << Ini;
    EXPECT_NE(Ini.find("SDRModelNo=13"), std::string::npos) << Ini;
    EXPECT_EQ(CountOf(T.Stderr(), "could not be saved"), 0) << T.Stderr();
}

// ---- Hangs ------------------------------------------------------------------------------

class Hangs : public BadInput {};
TEST_P(Hangs, NeitherStartNorCloseWaitsForEver) { Run(); }

std::vector<FaultCase> HangCases() {
    std::vector<FaultCase> Cases;
    Cases.push_back({"SettingsFileIsAFifo",
                     [](BadInput& T) {
                         // mkfifo fails if the path already exists, while removing a path that
                         // does not exist is no error.
                         std::filesystem::remove(T.Settings());
                         ASSERT_EQ(::mkfifo(T.Settings().c_str(), 0600), 0);
                     },
                     {},
                     0,
                     {"The settings could not be saved to "},
                     [](BadInput& T) {
                         const auto Shown = testsupport::ReadMsgBoxLog(T.Box.MsgBoxLog());
                         EXPECT_EQ(Shown.back().Prompt.rfind(SavedTo(T, "not a regular file"), 0), 0u);
                         struct stat St {};
                         // Uses lstat and not SettingsText: opening a FIFO for reading blocks
                         // until somebody opens it for writing, which would hang the test itself.
                         ASSERT_EQ(::lstat(T.Settings().c_str(), &St), 0);
                         EXPECT_TRUE(S_ISFIFO(St.st_mode)) << "the FIFO was replaced";
                         const std::string Told = "settings file " + T.Settings().string() +
                                                  " cannot be read (not a regular file); starting with defaults";
                         EXPECT_EQ(CountOf(T.Stderr(), Told), 1) << T.Stderr();
                         EXPECT_TRUE(HasLineStarting(T.Trace(), "Settings: " + Told));
                     }});
    // A damaged or mistyped bit period: every line change of the model's frames waits it.
    const std::pair<const char*, const char*> Waits[] = {
        {"WaitTime1e308", "1e308"}, {"WaitTime2pow31", "2147483648"}, {"WaitTimeTypedInSeconds", "1"}};
    // Each value is stored for both wait keys. 2147483648 is one more than a signed 32-bit integer
    // can hold, and 1e308 is close to the largest double.
    for (const auto& [Name, Stored] : Waits) {
        const std::string Value = Stored;
        Cases.push_back({Name,
                         [Value](BadInput& T) {
                             // The AD9850 model bit-bangs its frames over the (simulated) parallel port.
                             T.Store("[frmMain]\r\nSDRModelNo=2\r\n[RXModel.IQ,AD9850 DDS]\r\nWaitTime=" + Value +
                                     "\r\nParallelWaitTime=" + Value + "\r\n");
                         },
                         {},
                         0,
                         {},
                         [Value](BadInput& T) {
                             // Only the start of each line is compared, up to "stored wait ", so
                             // the rest of the wording may vary.
                             const auto Lines = T.Trace();
                             EXPECT_TRUE(HasLineStarting(Lines, "modSetupRx.SetRx: RXModel.IQ,AD9850 DDS.WaitTime: stored wait "));
                             EXPECT_TRUE(HasLineStarting(Lines, "DDSInterface.Parallel.RestoreSettings: RXModel.IQ,AD9850 "
                                                                "DDS.ParallelWaitTime: stored wait "));
                             const std::string Ini = T.SettingsText();
                             EXPECT_NE(Ini.find("SDRModelNo=2"), std::string::npos) << Ini;
                             // The stored text must survive the close as it was typed. The line
                             // end is part of the search so that a value of 1 is not satisfied by
                             // a longer number such as 10.
                             EXPECT_NE(Ini.find("WaitTime=" + Value + "\r\n"), std::string::npos) << Ini;
                         }});
    }
    Cases.push_back({"SilentNetworkRig",
                     [](BadInput& T) {
                         // The peer has to exist before the settings are stored, because its port
                         // number goes into RigPort.
                         T.Rig = std::make_unique<SilentPeer>();
                         ASSERT_GT(T.Rig->Port(), 0);
                         // AutoUpdate: the main window's periodic refresh re-sends the frequency.
                         T.Store("[frmMain]\r\nSDRModelNo=18\r\n[RXModel.Hamlib]\r\nRigNo=2\r\nAutoUpdate=True\r\n"
                                 "RigPort=127.0.0.1:" + std::to_string(T.Rig->Port()) + "\r\n");
                     },
                     {},
                     0,
                     {},
                     // Without a periodic refresh the headless program tunes only on user input, so
                     // the rig may see no step here (hardware_tests time one against a silent peer);
                     // a silent rig must hold up neither start nor close, its retries wait on one
                     // connection, and none lingers after the close.
                     [](BadInput& T) {
                         EXPECT_TRUE(WaitFor([&] { return T.Rig->Open() == 0; }, 3s)) << "a connection to the rig stayed open";
                         // At most 1 and not exactly 1, since a run without any tuning step opens
                         // no connection at all.
                         EXPECT_LE(T.Rig->MostAtOnce(), 1) << "retries opened connections beside the one waiting";
                         const std::string Port = "127.0.0.1:" + std::to_string(T.Rig->Port());
                         EXPECT_NE(T.SettingsText().find("RigPort=" + Port), std::string::npos);
                     }});
    Cases.push_back({"TerminationWhileABoxWaitsForNobody",
                     [](BadInput& T) {
                         std::filesystem::remove(T.Box.ProgramDir() / "libOrvik.so");
                         T.Store(CrystalModel);
                         T.Box.ScriptedBoxes = false;  // the library question waits for a person
                     },
                     [](BadInput& T, pid_t P) {
                         // Waits for the library line instead of the end of Form_Load, because
                         // this case needs the program at its question and not at its main window.
                         ASSERT_TRUE(WaitFor([&] { return HasLine(T.Trace(), "frmSupervisor.Initialise : Orvik.DLL : Ver="); },
                                             StartTimeout));
                         std::this_thread::sleep_for(300ms);  // the box is up and waiting
                         // Shows that the program has not ended by itself, so the exit seen by
                         // CloseWith is the answer to the signal.
                         ASSERT_TRUE(testsupport::IsRunning(P));
                         T.CloseWith(P, SIGTERM, HangTimeout);
                     },
                     0,
                     {"FATAL ERROR - Unable to locate Orvik.DLL", "FATAL ERROR - Incorrect Version of Orvik.DLL"},
                     [](BadInput& T) {
                         EXPECT_LT(T.CloseTook, HangTimeout) << "the box held up the close";
                         for (const auto& B : testsupport::ReadMsgBoxLog(T.Box.MsgBoxLog())) EXPECT_EQ(B.Source, "closing");
                         ExpectSavedOverCrystalModel(T);
                     }});
    Cases.push_back({"OneMegabyteSettingsFile",
                     [](BadInput& T) {
                         // One value of 1,048,576 characters, in a section the case adds after the
                         // model's own.
                         T.Store(std::string(CrystalModel) + "[Notes]\r\nBig=" + std::string(1 << 20, 'x') + "\r\n");
                     },
                     {},
                     0,
                     {},
                     [](BadInput& T) {
                         // The watchdog's tick (1 s) is part of every close and the save is one write;
                         // work growing with the file's size per key would take far longer than this
                         // bound, which leaves room for a loaded machine.
                         EXPECT_LT(T.CloseTook, 10s);
                         ExpectSavedOverCrystalModel(T);
                         // Searches for the whole value with its line end, so a shortened or split
                         // value fails.
                         EXPECT_NE(T.SettingsText().find("Big=" + std::string(1 << 20, 'x') + "\r\n"), std::string::npos);
                     }});
    return Cases;
}

// Gives names such as Table/Hangs.NeitherStartNorCloseWaitsForEver/SettingsFileIsAFifo. The table
// is built before any test runs, so a case may not use a sandbox path directly; it gets them from
// the BadInput passed to its functions.
INSTANTIATE_TEST_SUITE_P(Table, Hangs, ::testing::ValuesIn(HangCases()),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// ---- Data ------------------------------------------------------------------------------

class Data : public BadInput {};
TEST_P(Data, NothingTheUserHadIsLostWithoutAWord) { Run(); }

std::vector<FaultCase> DataCases() {
    std::vector<FaultCase> Cases;
    // By default SIGHUP ends a process at once. Exit code 0 together with a saved session shows
    // that the program closes in order instead.
    Cases.push_back({"HangupSavesLikeTermination",
                     [](BadInput& T) { T.Store(CrystalModel); },
                     [](BadInput& T, pid_t P) { T.UpThenClose(P, SIGHUP); },
                     0,
                     {},
                     ExpectSavedOverCrystalModel});
    Cases.push_back({"BrokenPipeIsIgnored",
                     [](BadInput& T) { T.Store(CrystalModel); },
                     [](BadInput& T, pid_t P) {
                         ASSERT_TRUE(T.WaitUntilUp());
                         ::kill(P, SIGPIPE);
                         // Gives the signal time to take effect; checked at once, a dying program
                         // could still count as running.
                         std::this_thread::sleep_for(300ms);
                         ASSERT_TRUE(testsupport::IsRunning(P)) << "SIGPIPE ended the program";
                         T.CloseWith(P, SIGTERM);
                     },
                     0,
                     {},
                     ExpectSavedOverCrystalModel});
    Cases.push_back({"ReadOnlySettingsAreToldOnceAndKept",
                     [](BadInput& T) {
                         // The added section lets the check see that the user's own lines survive
                         // as well as the model number.
                         T.Store(std::string(CrystalModel) + "[Mine]\r\nKeep=1\r\n");
                         // Replaces the whole mode, leaving read access for the owner and nothing
                         // else. Root is not held back by that, hence the immutable flag below.
                         std::filesystem::permissions(T.Settings(), std::filesystem::perms::owner_read);
                         if (::geteuid() == 0) {
                             if (!SetImmutable(T.Settings(), true)) GTEST_SKIP() << "no immutable flag on this file system";
                             // Noted only once the flag is really set, so that TearDown clears it.
                             T.Immutable.push_back(T.Settings());
                         }
                     },
                     {},
                     0,
                     {"The settings could not be saved to "},
                     [](BadInput& T) {
                         // The two ways of blocking the write fail differently: the immutable flag
                         // gives EPERM, the missing write permission EACCES. This test of the user
                         // must therefore match the one in Prepare.
                         const std::string Reason = ::geteuid() == 0 ? "Operation not permitted" : "Permission denied";
                         const auto Shown = testsupport::ReadMsgBoxLog(T.Box.MsgBoxLog());
                         EXPECT_EQ(Shown[0].Prompt.rfind(SavedTo(T, Reason), 0), 0u) << Shown[0].Prompt;
                         // Compares the complete text, so even an added key or a changed line end
                         // fails.
                         EXPECT_EQ(T.SettingsText(), std::string(CrystalModel) + "[Mine]\r\nKeep=1\r\n");
                         const std::string Told = "settings could not be saved to " + T.Settings().string() + ": " + Reason;
                         EXPECT_EQ(CountOf(T.Stderr(), Told), 1) << T.Stderr();
                         EXPECT_TRUE(HasLine(T.Trace(), "frmSupervisor.End: " + Told));
                     }});
    Cases.push_back({"TemporariesOfAKilledRunAreRemoved",
                     [](BadInput& T) {
                         T.Store(CrystalModel);
                         // A settings text that breaks off in the middle of a key, lying beside
                         // the intact file. The close must save over the intact one and the
                         // fragment must be gone.
                         testsupport::WriteFile(T.Box.ConfigDir() / ".OrvikSDR.ini.tmp.2147483646.7", "[frmMain]\r\nSDRMo");
                     },
                     {},
                     0,
                     {},
                     [](BadInput& T) {
                         EXPECT_FALSE(std::filesystem::exists(T.Box.ConfigDir() / ".OrvikSDR.ini.tmp.2147483646.7"));
                         ExpectSavedOverCrystalModel(T);
                     }});
    return Cases;
}

INSTANTIATE_TEST_SUITE_P(Table, Data, ::testing::ValuesIn(DataCases()),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// ---- Messages ----------------------------------------------------------------------------

class Messages : public BadInput {};
TEST_P(Messages, EachFaultIsToldOnceInWordsTheUserCanActOn) { Run(); }

std::vector<FaultCase> MessageCases() {
    std::vector<FaultCase> Cases;
    Cases.push_back({"UnknownDDSChipNamesTheStoredValue",
                     [](BadInput& T) { T.Store(std::string(CrystalModel) + "[RXModel.Soft Rock 40-7.055MHz]\r\nDDSChip=1234\r\n"); },
                     {},
                     0,
                     {"Unknown DDSChip"},
                     [](BadInput& T) {
                         // The whole line is compared: it has to name the stored value, the
                         // section and the model, so that the user can find the entry.
                         EXPECT_TRUE(HasLine(T.Trace(), "modSetupRx.SetRx: Unknown DDSChip 1234 stored in RXModel.Soft Rock "
                                                        "40-7.055MHz (model 13); using the software oscillator"));
                         // Falling back to the software oscillator must not overwrite what was
                         // stored.
                         EXPECT_NE(T.SettingsText().find("DDSChip=1234"), std::string::npos);
                     }});
    Cases.push_back({"AbsentSerialPortGivesOnlyTheTransportsBox",
                     // "Sat Schneider DRT1" drives its chip over the serial port; COM300 cannot exist.
                     [](BadInput& T) { T.Store("[frmMain]\r\nSDRModelNo=0\r\n[RXModel.Sat Schneider DRT1]\r\nPortNo=300\r\n"); },
                     // The box follows the window's load, from the event loop: closed only once it is there.
                     [](BadInput& T, pid_t P) {
                         ASSERT_TRUE(T.WaitUntilUp());
                         // The result is not checked here: if no box appears, Run fails on the
                         // number of boxes.
                         WaitFor([&] { return !testsupport::ReadMsgBoxLog(T.Box.MsgBoxLog()).empty(); }, 5s);
                         T.CloseWith(P, SIGTERM);
                     },
                     0,
                     {"clsDDSSerialIF:clsDDSSerialIF:OpenPort : "},
                     [](BadInput& T) {
                         for (const auto& B : testsupport::ReadMsgBoxLog(T.Box.MsgBoxLog())) {
                             EXPECT_EQ(B.Prompt.find("Error Code="), std::string::npos) << B.Prompt;
                             EXPECT_NE(B.Prompt.find("there is no port number 300"), std::string::npos) << B.Prompt;
                         }
                         EXPECT_TRUE(HasLine(T.Trace(), "modSetupRx.InitialiseRX: Unable to open Serial Interface COM300"));
                     }});
    Cases.push_back({"LineBreakInABandPlanNameForgesNoTraceLine",
                     [](BadInput& T) {
                         T.Store(CrystalModel);
                         // The file name contains a real line break, and what follows it looks
                         // like the line WaitUntilUp waits for, plus ".bpl". Written unescaped, it
                         // would stand in the trace as a line of its own.
                         T.Box.AddBandPlan("a\nfrmMain.frm:frmMain:Form_Load:End.bpl");
                     },
                     {},
                     0,
                     {},
                     [](BadInput& T) {
                         const auto Lines = T.Trace();
                         // The trace must show the break as the two characters backslash and n,
                         // which keeps the name on a single line.
                         EXPECT_TRUE(HasLine(Lines, "frmSupervisor.Initialise:Processing a\\nfrmMain.frm:frmMain:Form_Load:End.bpl"));
                         EXPECT_FALSE(HasLine(Lines, "frmMain.frm:frmMain:Form_Load:End.bpl"));
                     }});
    return Cases;
}

INSTANTIATE_TEST_SUITE_P(Table, Messages, ::testing::ValuesIn(MessageCases()),
                         [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
