// The program itself with a hand on the recorder strip: once the receiver runs it presses
// Record, retunes twice (a track each) and appends every block the recorder takes to the file named by
// ORVIK_DRIVER_BLOCKS. When three halves are on disk it writes ORVIK_DRIVER_READY, holding the
// number of samples written out (and with ORVIK_DRIVER_PAUSE=1 presses Pause first, so nothing
// more is taken). The test then ends it.
//
// With ORVIK_DRIVER_STEPS it follows that list instead, once the receiver runs: button numbers
// of the strip to press (0 Record ... 9 Close; boxes and file dialogs are answered by the
// program's answer script), "wait:MS" to let the receiver run on, and "ready" to write
// ORVIK_DRIVER_READY.
//
// With ORVIK_DRIVER_ERRORS the recorder's error messages are appended to that file (one line
// each, line breaks as blanks) in place of the error window.
#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "frame/core/SharedVars.h"
#include "hardware/ReceiverObjects.h"
#include "hardware/clsVFO.h"
#include "mainwindow/frmMain.h"
#include "recorder/clsWavFile.h"
#include "recorder/frmRecordFileError.h"

int OrvikSDRMain(int argc, char** argv);

namespace {

int BlockLog = -1;
int Stage = 0;
int64_t Blocks = 0;

// The sub-band timer offers the new frequency to the track log, as for any retune.
void Retune(int32_t By) {
    if (clsVFO* V = ReceiverObjects::VFO.get()) V->LetTunedFrequency(V->TunedFrequency() + By);
}

void Step() {
    frmMain& Main = frmMain::Instance();
    clsWavFile* W = Main.IsLoaded() ? Main.Recorder() : nullptr;
    if (!W) return;
    if (Stage == 0 && ReceiverRunning) {
        BlockLog = ::open(std::getenv("ORVIK_DRIVER_BLOCKS"), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        clsWavFile::BlockTaken = [](std::span<const int16_t> B) {
            ++Blocks;
            [[maybe_unused]] const ssize_t N = ::write(BlockLog, B.data(), B.size_bytes());
        };
        Main.cmdWavCtls_Click(0);
        Stage = 1;
    } else if (Stage == 1 && Blocks >= 3 && TrackLog.size() == 2) {
        Retune(200000);  // 20 kHz
        Stage = 2;
    } else if (Stage == 2 && TrackLog.size() == 3) {
        Retune(200000);
        Stage = 3;
    } else if (Stage == 3 && TrackLog.size() == 4 && W->TotSamplesOut >= 3 * W->RecBlockSizeInSamples()) {
        if (const char* P = std::getenv("ORVIK_DRIVER_PAUSE"); P && std::string(P) == "1") Main.cmdWavCtls_Click(2);
        // On a loaded machine more than three halves may be out by now: say how many samples are.
        const int R = ::open(std::getenv("ORVIK_DRIVER_READY"), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (R >= 0) {
            const std::string Out = std::to_string(W->TotSamplesOut);
            [[maybe_unused]] const ssize_t N = ::write(R, Out.data(), Out.size());
            ::close(R);
        }
        Stage = 4;
    }
}

std::vector<std::string> Steps;
size_t NextStep = 0;
std::chrono::steady_clock::time_point WaitUntil;

void Follow() {
    frmMain& Main = frmMain::Instance();
    if (!Main.IsLoaded() || !Main.Recorder() || !ReceiverRunning || NextStep >= Steps.size()) return;
    if (std::chrono::steady_clock::now() < WaitUntil) return;
    const std::string S = Steps[NextStep++];
    if (S.rfind("wait:", 0) == 0) {
        WaitUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::stoi(S.substr(5)));
    } else if (S == "ready") {
        const int R = ::open(std::getenv("ORVIK_DRIVER_READY"), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (R >= 0) ::close(R);
    } else {
        Main.cmdWavCtls_Click(std::stoi(S));
    }
}

void StartDriver() {
    if (const char* Errors = std::getenv("ORVIK_DRIVER_ERRORS")) {
        frmRecordFileError::Responder = [File = std::string(Errors)](const std::string& Text) {
            std::string Line = Text;
            for (char& C : Line)
                if (C == '\r' || C == '\n') C = ' ';
            Line += '\n';
            const int F = ::open(File.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
            if (F < 0) return;
            [[maybe_unused]] const ssize_t N = ::write(F, Line.data(), Line.size());
            ::close(F);
        };
    }
    if (const char* List = std::getenv("ORVIK_DRIVER_STEPS")) {
        std::string Rest = List;
        for (size_t Comma; (Comma = Rest.find(',')) != std::string::npos; Rest.erase(0, Comma + 1))
            Steps.push_back(Rest.substr(0, Comma));
        if (!Rest.empty()) Steps.push_back(Rest);
        auto* T = new QTimer(QCoreApplication::instance());
        QObject::connect(T, &QTimer::timeout, Follow);
        T->start(5);
        return;
    }
    auto* T = new QTimer(QCoreApplication::instance());
    QObject::connect(T, &QTimer::timeout, Step);
    T->start(5);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(StartDriver)

int main(int argc, char** argv) { return OrvikSDRMain(argc, argv); }
