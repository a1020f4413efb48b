#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QListWidget>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <sstream>
#include <unistd.h>

#include "frame/core/SharedVars.h"
#include "frame/frmLog.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowPicture.h"

namespace {

// Splits the log at LF and strips the CR that must stand before it. A line without CR marks the
// test as failed but is still returned, so the checks that follow can show what was in the file.
// An empty file gives no lines.
std::vector<std::string> FileLines(const std::filesystem::path& File) {
    std::vector<std::string> Lines;
    std::istringstream In(testsupport::ReadFile(File));
    for (std::string L; std::getline(In, L);) {
        EXPECT_TRUE(!L.empty() && L.back() == '\r') << "line not ended by CR LF: " << L;
        if (!L.empty() && L.back() == '\r') L.pop_back();
        Lines.push_back(L);
    }
    return Lines;
}

class TraceLogTest : public ::testing::Test {
protected:
    // The instance outlives a single test, so a window or an open log left by an earlier one has
    // to go before this test's first line.
    void SetUp() override { frmLog::Reset(); }
    void TearDown() override {
        frmLog::Reset();
        TraceOn = false;
    }
    // Declared before HomeEnv, which takes its path, and so destroyed after it. TearDown runs
    // before either goes, so the log is reset while its folder still exists.
    testsupport::TempDir Home{"orvik-log"};
    testsupport::ScopedEnv HomeEnv{"ORVIKSDR_HOME", Home.Path().string()};
    std::filesystem::path LogFile() const { return Home / "OrvikSDR_256.log"; }
};

TEST_F(TraceLogTest, WithoutTraceNothingIsWrittenOrListed) {
    testsupport::WriteFile(LogFile(), "old run\r\n");
    TraceOn = false;
    // The window is loaded by hand here, so the empty list and the untouched file come from
    // TraceOn being false and not from a missing window.
    frmLog::Instance().Load();
    frmLog::AddLog("frmSupervisor.Initialise : Start");
    EXPECT_EQ(testsupport::ReadFile(LogFile()), "old run\r\n");
    ASSERT_NE(frmLog::Instance().lstLog(), nullptr);
    EXPECT_EQ(frmLog::Instance().lstLog()->ListCount(), 0);
    EXPECT_FALSE(frmLog::Instance().Visible());
}

TEST_F(TraceLogTest, FileStartsFreshAndHoldsExactlyTheListedLines) {
    testsupport::WriteFile(LogFile(), "old run\r\n");
    TraceOn = true;
    frmLog::Instance().Show(false);
    const std::vector<std::string> Sent = {"frmSupervisor.Initialise : Start", "RxDefinitions.Initialise:Start",
                                           "a line with = and : inside"};
    for (const auto& S : Sent) frmLog::AddLog(S);

    const auto Lines = FileLines(LogFile());
    ASSERT_EQ(Lines.size(), Sent.size() + 1);
    // rfind with position 0 can match at the start alone, which makes this a prefix test; the date
    // and time after it change from run to run.
    EXPECT_EQ(Lines[0].rfind("OrvikSDR Log File Started at Date=", 0), 0u) << Lines[0];
    EXPECT_NE(Lines[0].find(" Time="), std::string::npos);
    auto* List = frmLog::Instance().lstLog();
    ASSERT_EQ(List->ListCount(), static_cast<int>(Sent.size()));
    for (size_t I = 0; I < Sent.size(); ++I) {
        EXPECT_EQ(Lines[I + 1], Sent[I]);
        EXPECT_EQ(List->List(static_cast<int>(I)), Sent[I]);
    }
    EXPECT_EQ(List->ListIndex(), List->ListCount() - 1);  // scrolled to the newest line
}

// A name holding a line break (a band plan's file name can) must not forge a line of its own.
TEST_F(TraceLogTest, ControlCharactersAreEscapedNotWritten) {
    TraceOn = true;
    frmLog::Instance().Show(false);
    // Each pair holds the text sent and the text expected in both file and list. The NUL is added
    // as a single char because a string literal holding it would end there when turned into a
    // std::string. Bytes of a UTF-8 character lie above 0x7F and must pass unchanged.
    const std::pair<std::string, std::string> Cases[] = {
        {"Processing a.bpl\r\nfrmMain.Form_Load:End", "Processing a.bpl\\r\\nfrmMain.Form_Load:End"},
        {"tab\there", "tab\\there"},
        {std::string("nul") + '\0' + "bell\a del\x7f", "nul\\x00bell\\x07 del\\x7F"},
        {"UTF-8 \xC3\xA9 stays", "UTF-8 \xC3\xA9 stays"},
    };
    for (const auto& [Sent, Written] : Cases) frmLog::AddLog(Sent);
    const auto Lines = FileLines(LogFile());
    // Had the CR LF in the first case been written as it is, it would have made two lines and this
    // count would be one too high.
    ASSERT_EQ(Lines.size(), std::size(Cases) + 1);
    for (size_t I = 0; I < std::size(Cases); ++I) {
        EXPECT_EQ(Lines[I + 1], Cases[I].second);
        EXPECT_EQ(frmLog::Instance().lstLog()->List(static_cast<int>(I)), Cases[I].second);
    }
}

TEST_F(TraceLogTest, HiddenWindowKeepsLogging) {
    TraceOn = true;
    frmLog::Instance().Show(false);
    frmLog::Instance().Hide();
    frmLog::AddLog("after close");
    const auto Lines = FileLines(LogFile());
    ASSERT_EQ(Lines.size(), 2u);
    EXPECT_EQ(Lines[1], "after close");
}

TEST_F(TraceLogTest, SymlinkAtTheLogNameIsReplacedNotFollowed) {
    const auto Target = Home / "elsewhere.txt";
    testsupport::WriteFile(Target, "precious\n");
    ASSERT_EQ(::symlink(Target.c_str(), LogFile().c_str()), 0);
    TraceOn = true;
    frmLog::Instance().Load();
    frmLog::AddLog("line");
    EXPECT_EQ(testsupport::ReadFile(Target), "precious\n");
    EXPECT_FALSE(std::filesystem::is_symlink(LogFile()));
    // Two lines are the heading and the one sent, so logging went on in a new regular file in
    // place of the link.
    EXPECT_EQ(FileLines(LogFile()).size(), 2u);
}

// Something other than a regular file at the log's name is never written to or waited on:
// that is listed once, and the lines go on in the list. (A FIFO with a reader, so that a
// write into it shows and a blocking open cannot hang the test.)
TEST_F(TraceLogTest, ANameThatIsNoRegularFileIsToldOnceAndTheListGoesOn) {
    struct Case {
        const char* Name;
        // Returns void because ASSERT_EQ needs that; a failed assertion inside leaves just this
        // function, not the test.
        std::function<void(const std::filesystem::path&)> Make;
        const char* Why;
    };
    const Case Cases[] = {
        {"a FIFO", [](const std::filesystem::path& P) { ASSERT_EQ(::mkfifo(P.c_str(), 0600), 0); }, "is not a regular file"},
        {"a folder", [](const std::filesystem::path& P) { std::filesystem::create_directory(P); }, "is a folder, not a file"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        frmLog::Reset();
        std::filesystem::remove_all(LogFile());
        C.Make(LogFile());
        // With O_NONBLOCK, opening a FIFO for reading returns at once even with no writer. From
        // then on a write into the FIFO would succeed and leave bytes to be found below.
        const int Reader = ::open(LogFile().c_str(), O_RDONLY | O_NONBLOCK);
        TraceOn = true;
        frmLog::Instance().Show(false);
        frmLog::AddLog("first");
        frmLog::AddLog("second");
        std::vector<std::string> Listed;
        for (int I = 0; I < frmLog::Instance().lstLog()->ListCount(); ++I) Listed.push_back(frmLog::Instance().lstLog()->List(I));
        const std::vector<std::string> Expected = {
            "The trace log " + LogFile().string() + " " + C.Why + "; tracing goes on in this window only", "first", "second"};
        EXPECT_EQ(Listed, Expected);
        // Why is a plain character pointer, so one side is made a std::string to compare the text
        // and not the addresses.
        if (C.Why == std::string("is not a regular file")) {
            EXPECT_TRUE(testsupport::SaveWindowPicture(frmLog::Instance().Widget(),
                                                       testsupport::ScreenshotDir() / "trace-log-not-a-file.png"));
        }
        if (Reader >= 0) {
            char Buffer[64];
            // An empty FIFO gives 0 with no writer and -1 with one; a folder gives -1 as well. A
            // positive count would mean that log text had arrived.
            EXPECT_LE(::read(Reader, Buffer, sizeof Buffer), 0) << "lines went into the FIFO";
            ::close(Reader);
        }
        frmLog::Reset();
    }
    std::filesystem::remove_all(LogFile());
}

// A flood of lines or a line of megabytes must not freeze the window a user turned on to
// report a problem: the list takes lines in batches, keeps the newest MaxShownLines and cuts
// each line; the file keeps every line whole.
TEST_F(TraceLogTest, ManyOrLongLinesKeepTheListBoundedAndTheFileWhole) {
    TraceOn = true;
    frmLog& Log = frmLog::Instance();
    Log.Show(false);
    // The Qt widget under the list lets the test look at the rows without going through lstLog(),
    // which could itself bring waiting lines in.
    auto* Rows = qobject_cast<QListWidget*>(Log.lstLog()->Widget());
    ASSERT_NE(Rows, nullptr);
    int Inserted = 0;
    // First and Last are both included, so a signal for rows 0 to 9 adds 10.
    QObject::connect(Rows->model(), &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex&, int First, int Last) { Inserted += Last - First + 1; });

    constexpr int Sent = 5000;
    for (int I = 0; I < Sent; ++I) frmLog::AddLog("line " + std::to_string(I));
    // No events have been processed since the loop began, so the timed batch has had no chance to
    // run. Asking for the list just below is what brings the waiting lines in.
    EXPECT_EQ(Inserted, 0) << "the list waits for the batch";
    ui::ListBox* List = Log.lstLog();
    EXPECT_EQ(List->ListCount(), frmLog::MaxShownLines);
    EXPECT_EQ(Inserted, frmLog::MaxShownLines) << "lines pushed out before they showed never reach the list";
    EXPECT_EQ(List->List(List->ListCount() - 1), "line 4999");
    EXPECT_EQ(List->ListIndex(), List->ListCount() - 1);
    EXPECT_EQ(FileLines(LogFile()).size(), static_cast<size_t>(Sent) + 1);

    // The batch goes in by itself once the event loop runs.
    frmLog::AddLog("after the flood");
    // The deadline keeps a batch that never arrives from hanging the test; the checks after the
    // loop then fail instead.
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Rows->count() > 0 && Rows->item(Rows->count() - 1)->text() != "after the flood" &&
           std::chrono::steady_clock::now() < Deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(Rows->item(Rows->count() - 1)->text().toStdString(), "after the flood");
    EXPECT_LE(Rows->count(), frmLog::MaxShownLines);

    // 10 << 20 is 10,485,760 characters. With the 6 of "value=" the note in the list must name
    // 10,485,766.
    const std::string Long(10 << 20, 'v');
    frmLog::AddLog("value=" + Long);
    const std::string Shown = Log.lstLog()->List(Log.lstLog()->ListCount() - 1);
    // The 100 leaves room for the note on the full length that follows the cut text.
    EXPECT_LT(Shown.size(), frmLog::MaxShownChars + 100);
    EXPECT_EQ(Shown.rfind("value=vvv", 0), 0u);
    EXPECT_NE(Shown.find(std::to_string(Long.size() + 6) + " characters in all"), std::string::npos) << Shown.substr(900);
    const auto Lines = FileLines(LogFile());
    EXPECT_EQ(Lines.back(), "value=" + Long) << "the file keeps the whole line";
}

TEST_F(TraceLogTest, ACutLineEndsOnAWholeCharacter) {
    // The two-byte character starts at the last byte the limit allows, so a plain cut there would
    // keep its first byte and lose its second. The whole character has to go, and the space
    // expected in its place begins the note.
    const std::string Text = std::string(frmLog::MaxShownChars - 1, 'a') + "\xC3\xA9" + std::string(50, 'b');
    const std::string Shown = frmLog::ShownText(Text);
    EXPECT_EQ(Shown.substr(0, frmLog::MaxShownChars), std::string(frmLog::MaxShownChars - 1, 'a') + " ");
    EXPECT_EQ(frmLog::ShownText("short"), "short");
}

TEST_F(TraceLogTest, MinimisedResizeKeepsLayout) {
    TraceOn = true;
    frmLog& Log = frmLog::Instance();
    Log.Show(false);
    Log.Move(Log.Left(), Log.Top(), 6000, 4000);
    // Taken after the resize and before minimising, so any change to the layout that minimising
    // leaves behind shows as a different height.
    const int ListHeight = Log.lstLog()->Height();
    Log.SetWindowState(ui::vbMinimized);
    Log.SetWindowState(ui::vbNormal);
    EXPECT_GE(Log.lstLog()->Height(), 0);
    EXPECT_EQ(Log.lstLog()->Height(), ListHeight);
}

}  // namespace
