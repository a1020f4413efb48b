// The recorder strip of the main window: the ten buttons, the recording rate, the progress
// labels, the track list laid over the presets, and the two one-shot timers that do the
// recorder's disk work between blocks.
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "frame/core/Format.h"
#include "frame/core/PublicConstants.h"
#include "frame/core/PublicVars.h"
#include "frame/core/SharedVars.h"
#include "hardware/ReceiverObjects.h"
#include "hardware/clsVFO.h"
#include "mainwindow/frmMain.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Units.h"
#include "recorder/clsWavFile.h"
#include "recorder/frmRecordFileError.h"

namespace {

// Drives the recorder strip by turning button clicks, list clicks and WavFile's callbacks into
// calls on WavFile and updates of the controls. WireRecorder must run first, because it connects
// both directions. When WavFile asks for a disk block, the callback just starts a timer, and the
// timer handler does the read or write later. The track list and TrackRows are filled together, so
// a list row can be turned back into its TrackLog record. Several busy flags keep a handler from
// being entered again by the control changes it makes itself.
constexpr uint32_t Red = 0x000000FF, DarkCyan = 0x00C0C000, Cyan = 0x00FFFF00, Yellow = 0x0000FFFF;
enum Button { Record, Play, PauseButton, Stop, Next, Previous, Loop, LoadFile, SaveButton, CloseButton };

// Buttons enabled after each action, 0 to 9.
constexpr const char* AfterLoadWindow = "1000000100";
// The character position is the Button index and '1' means enabled. Here Play, PauseButton, Stop,
// SaveButton and CloseButton are usable, while Record, the track buttons, Loop and LoadFile are
// not.
constexpr const char* AfterRecord = "0111000011";
constexpr const char* AfterPlayFile = "0111111101";
constexpr const char* AfterStopRecording = "1111000011";
constexpr const char* AfterAll = "1111111111";
constexpr const char* AfterLoadOrSave = "1111111101";

}  // namespace

// Splits the seconds by successive floors, so a fraction is dropped and not rounded: 3725.9 gives
// 1 hour, 2 minutes and 5 seconds, "01:02:05". From 100 hours on the first field simply grows
// wider.
std::string frmMain::SecondsToHMS(double Seconds) {
    const double H = std::floor(Seconds / 3600.0);
    const double M = std::floor((Seconds - 3600.0 * H) / 60.0);
    const double S = std::floor(Seconds - 3600.0 * H - 60.0 * M);
    char Out[64];
    std::snprintf(Out, sizeof Out, "%02.0f:%02.0f:%02.0f", H, M, S);
    return Out;
}

// Needs both WavFile and C to exist, since it dereferences them directly. The callbacks that use C
// test it again when they run, because the window's controls may be gone by then.
void frmMain::WireRecorder() {
    clsWavFile& W = *WavFile;
    W.TempFileName = SaveRecordingsPath + "/~OrvikWAV.TMP";
    // The callback only arms the timer. The read itself happens in tmrPlaybackRead_Timer, outside
    // the call in which WavFile asked for the block.
    W.ReadNextBlockFromDisk = [this] {
        if (!C) return;
        C->tmrPlaybackRead.SetEnabled(true);
        C->tmrPlaybackRead.SetInterval(4);
    };
    W.WriteNextBlockToDisk = [this] {
        if (!C) return;
        C->tmrRecorderWrite.SetEnabled(true);
        C->tmrRecorderWrite.SetInterval(2);
    };
    W.PlayEndEvent = [this] { WavFile_PlayEnd(); };
    W.CatalogueLoaded = [this](int32_t N) { WavFile_CatalogueLoaded(N); };
    W.DiskRead = [this](int32_t Offset) { WavFile_DiskRead(Offset); };
    W.SamplesPlayed = [this](int32_t, int64_t N) { WavFile_SamplesPlayed(N); };
    W.SelectRateOption = [this](int Index) {
        if (C) C->optRecordSampleRate.Item(Index).SetValue(true);
    };
    W.TunedFrequency = [] { return ReceiverObjects::VFO ? ReceiverObjects::VFO->TunedFrequency() : 0; };
    frmMainControls& K = *C;
    for (int I = 0; I < 10; ++I) K.cmdWavCtls.Item(I).OnClick = [this, I] { cmdWavCtls_Click(I); };
    // The pictures stand in the order of the Button enumeration. Reordering one list without the
    // other puts the wrong picture on a button.
    const ui::ButtonPicture Pictures[] = {
        ui::ButtonPicture::MediaRecord, ui::ButtonPicture::MediaPlay,         ui::ButtonPicture::MediaPause,
        ui::ButtonPicture::MediaStop,   ui::ButtonPicture::MediaSkipForward,  ui::ButtonPicture::MediaSkipBackward,
        ui::ButtonPicture::MediaLoop,   ui::ButtonPicture::OpenFile,          ui::ButtonPicture::SaveFile,
        ui::ButtonPicture::Close};
    for (int I = 0; I < 10; ++I) {
        K.cmdWavCtls.Item(I).SetCaption("");
        K.cmdWavCtls.Item(I).SetPicture(Pictures[I]);
    }
    K.txtRecordFileName.SetLocked(true);
    // The colour scheme gives text boxes its background only: the name is written in the labels' colour.
    K.txtRecordFileName.SetForeColor(static_cast<uint32_t>(PublicVars::SDRColourSchemes.Label));
    K.txtRecordFileName.SetToolTipText("Filename for recording");
    K.txtRecordFileName.OnLostFocus = [this] { txtRecordFileName_LostFocus(); };
    K.lstRecordingLogs.OnClick = [this] { lstRecordingLogs_Click(); };
    K.tmrPlaybackRead.OnTimer = [this] { tmrPlaybackRead_Timer(); };
    K.tmrRecorderWrite.OnTimer = [this] { tmrRecorderWrite_Timer(); };
}

// Reads ten characters without checking the length, so each mask must have one character for each
// button.
void frmMain::SetRecorderButtons(const char* Enabled) {
    for (int I = 0; I < 10; ++I) C->cmdWavCtls.Item(I).SetEnabled(Enabled[I] == '1');
}

void frmMain::SetRateColours(uint32_t Colour) {
    for (int I : C->optRecordSampleRate.Indexes()) C->optRecordSampleRate.Item(I).SetForeColor(Colour);
    C->frRecordSampling.SetForeColor(Colour);
}

// Runs one button action at a time. A click is dropped while another is being handled or while the
// file error window is showing. ClearMark lowers WavCtlsBusy on each way out, including the early
// returns, so a failed action doesn't leave the strip dead. WavFile_PlayEnd also comes through
// here, to press Play or Stop.
void frmMain::cmdWavCtls_Click(int Index) {
    if (!C || !WavFile) return;
    if (WavCtlsBusy || frmRecordFileError::Instance().Visible()) return;
    WavCtlsBusy = true;
    HandlerScope Scope(HandlerDepth);
    struct Clear {
        bool& B;
        ~Clear() { B = false; }
    } ClearMark{WavCtlsBusy};
    C->picWavCtlsOffFocus.SetFocus();
    clsWavFile& W = *WavFile;
    frmMainControls& K = *C;
    switch (Index) {
        case Record:
            // Record during an open recording resumes it and creates no new file.
            if (W.IsRecording) {
                W.IsPaused = false;
                W.SetPlayerMode(clsWavFile::ModeRecording);
                W.IsRecording = true;
                // tmrRecorderWrite_Timer writes nothing while paused, so a buffer that is already
                // full has to be asked for again on resuming.
                if (W.BufferFull() && W.WriteNextBlockToDisk) W.WriteNextBlockToDisk();
            } else {
                // Built afresh for each new recording, so a change of SaveRecordingsPath since the
                // wiring takes effect.
                W.TempFileName = SaveRecordingsPath + "/~OrvikWAV.TMP";
                if (W.OpenRecording() != 0) {
                    // LastError's first line names the file again; the rest is the system's reason.
                    const std::string& Error = W.LastError();
                    const size_t Break = Error.find("\r\n");
                    frmRecordFileError::Report("Unable to Create Temporary File " + W.TempFileName + "\r\n" +
                                               (Break == std::string::npos ? Error : Error.substr(Break + 2)));
                    // Leaves before the rate colours and buttons change, so the strip stays as it
                    // was before the failed start.
                    return;
                }
                K.txtRecordFileName.SetText("");
                if (!W.RecoveredFileName().empty())
                    ui::MsgBox("An earlier recording was left in " + W.TempFileName + "\r\nIt has been kept as " +
                                   W.RecoveredFileName(),
                               ui::vbInformation);
            }
            SetRateColours(DarkCyan);
            SetRecorderButtons(AfterRecord);
            break;
        case Play: {
            // Sampled once, before the calls below, so the button mask chosen at the end matches
            // the branch taken even if those calls change IsRecording.
            const bool Open = W.IsRecording;
            if (Open) {
                W.RecordPlayback();
                W.PlayRecording();
            } else {
                W.Play();
            }
            K.optPwr.Item(0).SetValue(true);
            if (!C) return;  // the power switch may have closed the window
            SetRecorderButtons(Open ? AfterRecord : AfterPlayFile);
            break;
        }
        case PauseButton:
            W.Pause();
            K.cmdWavCtls.Item(PauseButton).SetBackColor(W.IsPaused ? Red : ui::vbButtonFace);
            break;
        case Stop:
            // The mode is tested before StopPlayer is called. The power option is changed only
            // when playback is being stopped, not when a recording is.
            if (W.PlayerMode() == clsWavFile::ModePlaying) {
                K.optPwr.Item(1).SetValue(true);
                if (!C) return;
            }
            W.StopPlayer();
            K.cmdWavCtls.Item(PauseButton).SetBackColor(ui::vbButtonFace);
            // With a recording still open, the track buttons, Loop and LoadFile stay disabled;
            // otherwise all ten are enabled.
            SetRecorderButtons(W.IsRecording ? AfterStopRecording : AfterAll);
            break;
        case Next:
        case Previous: {
            const int Rows = K.lstRecordingLogs.ListCount();
            if (Index == Previous && Rows == 0) break;  // no row to go back to
            // Steps with wrap-around: with 5 rows, Next from row 4 gives 5 and so 0, and Previous
            // from row 0 gives -1 and so 4. With an empty list Next still goes on, and RecordOfRow
            // then yields record 0.
            int Row = K.lstRecordingLogs.ListIndex() + (Index == Next ? 1 : -1);
            if (Row >= Rows) Row = 0;
            if (Row < 0) Row = Rows - 1;
            if (Rows > 0) K.lstRecordingLogs.SetListIndex(Row);
            W.PlayFrom(RecordOfRow(Row));
            break;
        }
        case Loop:
            W.Looping = !W.Looping;
            K.cmdWavCtls.Item(Loop).SetBackColor(W.Looping ? Red : ui::vbButtonFace);
            if (!W.Looping) K.shpLooping.SetVisible(false);
            break;
        case LoadFile:
            W.LoadMedia();
            // With no file name nothing is opened, but the track list and the button mask below
            // are still applied.
            if (!W.FileName.empty()) {
                K.txtRecordFileName.SetText(W.FileShortName);
                W.OpenFile();
                if (W.PlayerMode() == clsWavFile::ModeClosed && !W.LastError().empty())
                    ui::MsgBox("Unable to play " + W.LastError(), ui::vbExclamation);
                // The position in the table is the option index. Each rate is half the one before,
                // in step with the 1 << Index decimation in optRecordSampleRate_Click. A file with
                // some other rate leaves the options untouched.
                static constexpr int32_t Rates[] = {48000, 24000, 12000, 6000, 3000};
                for (int I = 0; I < 5; ++I)
                    if (W.WavSamplingRate == Rates[I]) K.optRecordSampleRate.Item(I).SetValue(true);
            }
            ShowTrackList();
            SetRecorderButtons(AfterLoadOrSave);
            break;
        case SaveButton: {
            const int32_t M = W.PlayerMode();
            // In other modes nothing is saved, yet the name and the labels are still cleared.
            if (M == clsWavFile::ModeRecording || M == clsWavFile::ModePaused || M == clsWavFile::ModeStopped) W.Save();
            K.txtRecordFileName.SetText("");
            K.lblRecordTime.SetCaption("");
            K.lblRecordSize.SetCaption("");
            SetRecorderButtons(AfterLoadOrSave);
            break;
        }
        case CloseButton: {
            if (W.StatusOfMedia == 3) {
                // The question is about what was recorded when it was asked: nothing more is taken
                // while the box waits.
                if (W.PlayerMode() == clsWavFile::ModeRecording) W.Pause();
                // Saving or discarding has to be settled before CloseFile is called. An answer
                // other than Yes discards the recording.
                if (ui::MsgBox("Current Recording Not Saved\r\nDo you want to Save it ?", ui::vbYesNo) == ui::vbYes)
                    W.Save();
                else
                    W.DiscardUnsaved();
            }
            K.picRecorderTrackList.SetVisible(false);
            if (W.CloseFile() != 0) {
                frmRecordFileError::Report("Unable to Close " + W.RecordFileName +
                                           "\r\n Another application may be using the file\r\n"
                                           "Close the file in the other application");
                // After a failed close the name, labels and buttons are kept, though the track
                // list is already hidden.
                return;
            }
            K.txtRecordFileName.SetText("");
            K.lblRecordTime.SetCaption("");
            K.lblRecordSize.SetCaption("");
            W.IsPaused = false;
            SetRateColours(Cyan);
            SetRecorderButtons(AfterLoadWindow);
            break;
        }
        default:
            break;
    }
}

// Replaces only the last part of RecordFileName: "/a/b.wav" with the text "c.wav" becomes
// "/a/c.wav", and a name without a slash becomes the bare text. With no name yet, the current
// directory is put in front, and the error_code form keeps a failed lookup from throwing.
void frmMain::txtRecordFileName_LostFocus() {
    if (!C || !WavFile) return;
    std::string& Name = WavFile->RecordFileName;
    const std::string Text = C->txtRecordFileName.Text();
    if (!Name.empty()) {
        const size_t Slash = Name.rfind('/');
        Name = (Slash == std::string::npos ? std::string() : Name.substr(0, Slash + 1)) + Text;
    } else {
        std::error_code Ec;
        Name = std::filesystem::current_path(Ec).string() + "/" + Text;
    }
}

void frmMain::ShowTrackList() {
    frmMainControls& K = *C;
    ui::PictureBox& P = K.picRecorderTrackList;
    P.SetBackColor(K.frPresets.BackColor());
    P.Move(K.frPresets.Left(), K.frPresets.Top(), K.frPresets.Width(), K.frPresets.Height());
    P.SetVisible(true);
    ui::TextBox& H = K.txtRecordingLogHeaders;
    H.Move(0, 0, P.Width(), H.Height());
    H.SetVisible(true);
    H.SetLocked(true);
    H.SetFontName(K.lstRecordingLogs.FontName());
    H.SetBackColor(K.lstRecordingLogs.BackColor());
    // Yellow, where it reads on the list's background; on a light one the list's own text colour.
    constexpr double Readable = 4.5;
    const bool YellowReads = ui::ContrastRatio(Yellow, K.lstRecordingLogs.BackColor()) >= Readable;
    H.SetForeColor(YellowReads ? Yellow : K.lstRecordingLogs.ForeColor());
    ui::ListBox& L = K.lstRecordingLogs;
    // The list starts at 70% of the header's height and so covers its lower part: a header 300
    // high puts the list at 210. The max keeps the list's height from going negative when the
    // frame is shorter than that.
    const int Top = static_cast<int>(std::lround(H.Top() + 0.7 * H.Height()));
    L.Move(0, Top, P.Width(), std::max(0, K.frPresets.Height() - Top));
    L.SetVisible(true);
}

// Rows and records differ because WavFile_CatalogueLoaded leaves out empty tracks. With TrackRows
// holding 0, 2 and 3, row 1 is record 2. A row outside the list, such as -1, gives record 0.
int32_t frmMain::RecordOfRow(int Row) const {
    return Row >= 0 && static_cast<size_t>(Row) < TrackRows.size() ? TrackRows[static_cast<size_t>(Row)] : 0;
}

void frmMain::lstRecordingLogs_Click() {
    // ListMovedByWindow is raised while WavFile_DiskRead moves the selection to follow playback;
    // acting on that move would restart the track being played.
    if (ListMovedByWindow || !WavFile || !C) return;
    WavFile->NumSamples = 0;
    WavFile->PlayFrom(RecordOfRow(C->lstRecordingLogs.ListIndex()));
}

void frmMain::WavFile_CatalogueLoaded(int32_t NumberOfTracks) {
    if (!C) return;
    ui::ListBox& L = C->lstRecordingLogs;
    L.Clear();
    TrackRows.clear();
    C->txtRecordingLogHeaders.SetText("No Track Information Found");
    if (NumberOfTracks <= 0) return;
    C->txtRecordingLogHeaders.SetText(" F(KHz)   Date      Time   Duration");
    // The fallback also keeps a zero rate out of the division below.
    const double Rate = WavFile->WavSamplingRate > 0 ? WavFile->WavSamplingRate : 48000;
    // The record at index NumberOfTracks is included, so a count of 3 covers records 0 to 3, as
    // far as TrackLog reaches.
    for (int32_t I = 0; I <= NumberOfTracks && static_cast<size_t>(I) < TrackLog.size(); ++I) {
        const TrackLogRecord& R = TrackLog[static_cast<size_t>(I)];
        // Rounded to the nearest second: a span of 960000 at 48000 gives 10 seconds. A span of
        // 40000 gives 0.42, rounds to 0 and is skipped, which also drops records whose end isn't
        // after their start.
        const double Duration = std::floor((static_cast<double>(R.End) - R.Start) / Rate / 2.0 + 0.5);
        if (Duration <= 0) continue;
        char KHz[16];
        // The frequency is held in tenths of a hertz, so 71000000 shows as 7100; anything below a
        // whole kHz is cut off.
        std::snprintf(KHz, sizeof KHz, "%6d", R.Frequency / 10000);
        L.AddItem(std::string(KHz) + " " + TrackLogFile::FormatDate(R.Date) + " " + SecondsToHMS(Duration));
        // One push for each AddItem keeps the list row and the TrackRows index equal.
        TrackRows.push_back(I);
    }
    L.SetListIndex(0);
}

// Selects the first row whose span holds Offset. Both ends count, so an offset shared by two
// tracks goes to the earlier one, and an offset in no track leaves the selection alone. TrackLog
// must not shrink while TrackRows still refers to it.
void frmMain::WavFile_DiskRead(int32_t Offset) {
    if (!C) return;
    for (size_t I = 0; I < TrackRows.size(); ++I) {
        const TrackLogRecord& R = TrackLog[static_cast<size_t>(TrackRows[I])];
        if (R.Start <= Offset && Offset <= R.End) {
            ListMovedByWindow = true;
            C->lstRecordingLogs.SetListIndex(static_cast<int>(I));
            ListMovedByWindow = false;
            return;
        }
    }
}

void frmMain::WavFile_SamplesPlayed(int64_t NumSamples) {
    if (!C) return;
    // The label reads "Size (KB)": each sample counted is one 16-bit value of the file.
    C->lblRecordSize.SetCaption(Format(static_cast<double>(NumSamples) * 2.0 / 1024.0, "#,##0"));
    const double Rate = WavFile->WavSamplingRate > 0 ? WavFile->WavSamplingRate : 48000;
    C->lblRecordTime.SetCaption(SecondsToHMS(static_cast<double>(NumSamples) / Rate));
}

void frmMain::WavFile_PlayEnd() {
    if (!C || !WavFile) return;
    if (WavFile->Looping) {
        // Goes back to the first row before Play is pressed again for the next round.
        if (C->lstRecordingLogs.ListCount() > 0) C->lstRecordingLogs.SetListIndex(0);
        cmdWavCtls_Click(Play);
    } else {
        cmdWavCtls_Click(Stop);
    }
    // Tested again because the click above works the power switch, which may close the window.
    if (WavFile) WavFile->NumSamples = 0;
}

void frmMain::tmrPlaybackRead_Timer() {
    if (PlaybackReadBusy || !WavFile || !C) return;
    PlaybackReadBusy = true;
    // Stopped before the read, not after it, so that a request made during ReadFromDisk arms the
    // timer again and isn't wiped out.
    C->tmrPlaybackRead.SetInterval(0);
    WavFile->ReadFromDisk();
    PlaybackReadBusy = false;
}

void frmMain::tmrRecorderWrite_Timer() {
    if (RecorderWriteBusy || !WavFile || !C) return;
    RecorderWriteBusy = true;
    C->tmrRecorderWrite.SetInterval(0);
    // While paused, a full buffer is left in place, and the Record button asks for the write again
    // on resuming.
    if (WavFile->BufferFull() && !WavFile->IsPaused && WavFile->WriteToDisk() > 0) {
        // The recording stopped on a write error: say so without holding up reception.
        SetRecorderButtons(AfterStopRecording);
        frmRecordFileError::Report(WavFile->LastError());
    }
    RecorderWriteBusy = false;
}

// A new rate is accepted only while no file is open; otherwise the option goes back to
// RateAccepted, the last rate taken. RateBusy keeps that correction from entering the handler
// again.
void frmMain::optRecordSampleRate_Click(int Index) {
    if (RateBusy || !C) return;
    RateBusy = true;
    if (!WavFile || WavFile->IsClosed) {
        if (WavFile) WavFile->SetDecimator(1 << Index);
        const double Rate = PublicConstants::SampleRate / static_cast<double>(1 << Index);
        // 7200 is two bytes a sample times 3600 seconds, and the result is rounded to whole units
        // of 1048576 bytes: a rate of 48000 gives 329.6, shown as 330.
        C->lblRecordMBytesPerHr.SetCaption(std::to_string(static_cast<int>(std::floor(Rate * 7200.0 / 1048576.0 + 0.5))));
        RateAccepted = Index;
    } else {
        C->optRecordSampleRate.Item(RateAccepted).SetValue(true);
    }
    RateBusy = false;
}
