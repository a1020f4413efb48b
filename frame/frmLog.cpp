#include "frame/frmLog.h"

#include <QDateTime>
#include <QLocale>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "frame/core/SharedVars.h"
#include "platform/process/AppPaths.h"

namespace {

// Never destroyed at the process's end: the window's widgets must not outlive the application.
std::unique_ptr<frmLog>& TheLog = *new std::unique_ptr<frmLog>;

// Lines arriving within this time reach the list together.
constexpr int ShowBatchMs = 100;

std::string StartLine() {
    const QDateTime Now = QDateTime::currentDateTime();
    const QLocale Locale = QLocale::system();
    QString TimeFormat = Locale.timeFormat(QLocale::LongFormat);
    TimeFormat.remove(QLatin1Char('t'));  // no time-zone name
    const QString Text = QStringLiteral("OrvikSDR Log File Started at Date=") +
                         Locale.toString(Now.date(), QLocale::ShortFormat) + QStringLiteral(" Time=") +
                         Locale.toString(Now.time(), TimeFormat.trimmed());
    return Text.toStdString();
}

// A traced name or value may hold a line break (a file name can); written as it is, it would
// start a line the program never wrote. Control characters are written as escapes instead.
std::string Escaped(std::string_view Text) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string Out;
    Out.reserve(Text.size());
    for (const char C : Text) {
        const auto U = static_cast<unsigned char>(C);
        if (U >= 0x20 && U != 0x7F) {
            Out += C;
            continue;
        }
        switch (C) {
        case '\n': Out += "\\n"; break;
        case '\r': Out += "\\r"; break;
        case '\t': Out += "\\t"; break;
        default:
            Out += "\\x";
            Out += Hex[U >> 4];
            Out += Hex[U & 15];
        }
    }
    return Out;
}

}  // namespace

frmLog::frmLog() : ui::Form("frmLog") {
    FilePath = plat::DataDir() / (std::string(ApplicationTitle) + ".log");
    if (!TraceOn) return;
    WriteFileLine(StartLine(), true);
}

frmLog& frmLog::Instance() {
    if (!TheLog) TheLog = std::make_unique<frmLog>();
    return *TheLog;
}

void frmLog::Reset() { TheLog.reset(); }

void frmLog::AddLog(std::string_view Text) {
    if (!TraceOn) return;
    Instance().Append(Escaped(Text));
}

std::string frmLog::ShownText(std::string_view Line) {
    if (Line.size() <= MaxShownChars) return std::string(Line);
    size_t Cut = MaxShownChars;
    while (Cut > 0 && (static_cast<unsigned char>(Line[Cut]) & 0xC0) == 0x80) --Cut;  // not inside a UTF-8 character
    return std::string(Line.substr(0, Cut)) + " ... (" + std::to_string(Line.size()) +
           " characters in all; the log file holds the whole line)";
}

void frmLog::Append(std::string_view Text) {
    if (Busy) return;  // a line arriving through the message pump while one is written is lost
    Busy = true;
    if (!IsLoaded()) Load();
    if (List) {
        Pending.push_back(ShownText(Text));
        if (Pending.size() > static_cast<size_t>(MaxShownLines)) Pending.pop_front();
        if (tmrShow && tmrShow->Interval() == 0) tmrShow->SetInterval(ShowBatchMs);
    }
    WriteFileLine(Text, false);
    Busy = false;
}

void frmLog::ShowPending() {
    if (tmrShow) tmrShow->SetInterval(0);
    if (!List || Pending.empty()) return;
    const int Count = static_cast<int>(Pending.size());
    if (List->ListCount() + Count > MaxShownLines) {
        // Full: the list is rebuilt with room to spare, so that this happens once in many
        // batches and not row by row.
        const int Keep = std::clamp(MaxShownLines * 3 / 4 - Count, 0, List->ListCount());
        std::vector<std::string> Kept;
        Kept.reserve(static_cast<size_t>(Keep));
        for (int I = List->ListCount() - Keep; I < List->ListCount(); ++I) Kept.push_back(List->List(I));
        List->Clear();
        for (const std::string& Line : Kept) List->AddItem(Line);
    }
    for (const std::string& Line : Pending) List->AddItem(Line);
    Pending.clear();
    List->SetListIndex(List->ListCount() - 1);
}

frmLog::~frmLog() {
    if (Fd >= 0) ::close(Fd);
}

// Opens without following a symbolic link (a link planted in the program folder must not
// redirect our writes) and without waiting (a FIFO of that name would hold the start for ever,
// a device would take lines that are not its own): only a regular file is kept.
bool frmLog::OpenFile(bool Truncate) {
    if (Fd >= 0) return true;
    if (FileRefused) return false;
    if (Truncate) {
        struct stat St {};
        if (::lstat(FilePath.c_str(), &St) == 0 && S_ISLNK(St.st_mode)) ::unlink(FilePath.c_str());
    }
    const int F = ::open(FilePath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    std::string Why;
    struct stat St {};
    if (F >= 0 ? ::fstat(F, &St) == 0 : ::stat(FilePath.c_str(), &St) == 0) {
        if (S_ISDIR(St.st_mode)) Why = "is a folder, not a file";
        else if (!S_ISREG(St.st_mode)) Why = "is not a regular file";
    }
    if (Why.empty() && F < 0) return false;  // the list keeps working; the next line tries the file again
    if (!Why.empty()) {
        if (F >= 0) ::close(F);
        FileRefused = true;
        const std::string Note = "The trace log " + FilePath.string() + " " + Why + "; tracing goes on in this window only";
        std::fprintf(stderr, "%s\n", Note.c_str());
        Pending.push_back(ShownText(Escaped(Note)));
        return false;
    }
    ::fcntl(F, F_SETFL, O_APPEND);  // writes may wait from now on, as for any file
    if (Truncate && ::ftruncate(F, 0) != 0) {
        // Kept as it is: the new lines still follow.
    }
    Fd = F;
    return true;
}

void frmLog::WriteFileLine(std::string_view Text, bool Truncate) {
    if (!OpenFile(Truncate)) return;
    std::string Line(Text);
    Line += "\r\n";
    const char* P = Line.data();
    size_t Left = Line.size();
    while (Left > 0) {
        const ssize_t N = ::write(Fd, P, Left);
        if (N < 0 && errno == EINTR) continue;
        if (N <= 0) break;
        P += N;
        Left -= static_cast<size_t>(N);
    }
}

void frmLog::Form_Load() {
    SetBorderStyle(ui::BorderStyle::Sizable);
    SetCaption("Form1");
    Move(Left(), Top(), 6660, 4905);
    List = std::make_unique<ui::ListBox>(*this, "lstLog");
    List->Move(0, 0, 6615, 3960);
    cmdClose = std::make_unique<ui::CommandButton>(*this, "cmdClose");
    cmdClose->SetCaption("&Close");
    cmdClose->Move(2400, 4320, 975, 375);
    cmdClose->OnClick = [this] { Hide(); };
    tmrShow = std::make_unique<ui::Timer>(*this, "tmrShow");
    tmrShow->OnTimer = [this] { ShowPending(); };
    if (!TraceOn) return;
    SetCaption(plat::ExecutableName() + " Log Display");
    List->Clear();
}

void frmLog::Form_Unload(int& /*Cancel*/) {
    tmrShow.reset();
    Pending.clear();
    cmdClose.reset();
    List.reset();
}

void frmLog::Form_Resize() {
    if (!TraceOn || !List || !cmdClose) return;
    if (WindowState() == ui::vbMinimized) return;
    const int W = ScaleWidth();
    const int H = ScaleHeight();
    const int ButtonHeight = cmdClose->Height();
    cmdClose->Move((W - cmdClose->Width()) / 2, H - ButtonHeight, cmdClose->Width(), ButtonHeight);
    List->Move(0, 0, W, std::max(0, H - ButtonHeight));
}
