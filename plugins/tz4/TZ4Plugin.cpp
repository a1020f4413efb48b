/*
 * Runs the radio for an ExtIO host or a standalone program: finds and opens a device, keeps the
 * control window's state and turns host calls and window events into packets. CExtIOTZ4App owns
 * the command record and the window object, and both sides send through that one record. Opening
 * selects a radio first and then creates the window, whose step setting decides the sample rate
 * reported. Prompts, dialogs and the modal run can let a close in while a call is unfinished, so
 * callers look at Closed_, Record() or ControlDialog again afterwards, and a busy window is
 * orphaned instead of deleted.
 */
#include "plugins/tz4/TZ4Plugin.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "platform/usbxpress/UsbXpress.h"
#include "plugins/extio/PluginSupport.h"
#include "plugins/tz4/TZ4Commands.h"

namespace {

constexpr const char* BoxCaption = "Quillon TZ-4";
constexpr double GridUnitHz = 9155.2734375;  // one Fine step at 9 kHz; 32768 word units
// One Coarse position is 128 * 9155.2734375 Hz = 1.171875 MHz. The Fine range covers the same span
// at every step setting, so this number, FineUnits and the slider ranges must change together.
constexpr int32_t CoarseUnits = 128;         // grid units per Coarse position

// Fine units per position, and Fine positions per Coarse position, for an LO-step setting.
int32_t FineUnits(int32_t Step) { return Step == 4 ? 8 : Step == 3 ? 4 : Step == 2 ? 2 : 1; }

tz4::SelectionResponder& Responder() {
    static tz4::SelectionResponder Answer;
    return Answer;
}

std::unique_ptr<CExtIOTZ4App>& TheApp() {
    // Made when the library is loaded; holds nothing of Qt.
    static std::unique_ptr<CExtIOTZ4App> App = std::make_unique<CExtIOTZ4App>();
    return App;
}

}  // namespace

// Counts a handler on the stack, so closing the plug-in meanwhile leaves the object alive.
class HandlerScope {
public:
    // The count goes up for as long as the handler runs, nested handlers included. Copying is
    // deleted so that one increment is matched by one decrement.
    explicit HandlerScope(CMyClassDlg& D) : Dlg(D) { ++Dlg.Depth; }
    ~HandlerScope() { --Dlg.Depth; }
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;

private:
    CMyClassDlg& Dlg;
};

namespace tz4 {

std::string LoBoxText(double Mhz) {
    char Text[64];
    std::snprintf(Text, sizeof Text, "%3.3f ", Mhz);
    return Text;
}

CExtIOTZ4App& App() { return *TheApp(); }

// The old object is destroyed here, so a reference obtained from App() earlier must not be used
// afterwards; InitHW in the exports calls App() again for that reason.
void ReloadApp() { TheApp() = std::make_unique<CExtIOTZ4App>(); }

void SetSelectionResponder(SelectionResponder NewResponder) { Responder() = std::move(NewResponder); }

}  // namespace tz4

// --- control window ---------------------------------------------------------------------

void CMyClassDlg::Slider::SetRange(int NewMin, int NewMax) {
    Min = NewMin;
    Max = NewMax;
    // Clamps the old position into the new range: 63 becomes 15 when the range shrinks to 0 to 15.
    SetPosition(Position);
}

// std::clamp needs a lower bound no greater than the upper one; with Max below Min the position
// becomes Min.
void CMyClassDlg::Slider::SetPosition(int Value) { Position = std::clamp(Value, Min, std::max(Min, Max)); }

CMyClassDlg::CMyClassDlg(CExtIOTZ4App& Owner, bool IsStandalone) : Standalone(IsStandalone), App(Owner) {}

CMyClassDlg::~CMyClassDlg() = default;

// Null is an ordinary result, in windowless use or on a foreign thread. Handlers therefore change
// their own state first and treat the refresh as optional.
tz4::ControlView* CMyClassDlg::Gui() {
    // Widgets are touched only on their own thread, whatever thread a host calls from.
    return View && extio::GuiThread() ? View.get() : nullptr;
}

// Null once the window is orphaned or the plug-in has dropped its record. Callers fetch it anew
// after a command or prompt instead of keeping the pointer.
TZ4_iobuf* CMyClassDlg::Record() { return Orphaned ? nullptr : App.Record(); }

void CMyClassDlg::Notify() {
    if (!Orphaned) App.NotifyHost();
}

void CMyClassDlg::OnInitDialog() {
    HandlerScope Scope(*this);
    ExitEnabled = Standalone;
    UpdatePending = 0;
    Muted = 0;
    // The 18 kHz step: its grid lies within the quarter of a 48 kHz sound card that a host
    // makes up, wherever it is asked to tune, and the radio's rate matches that card.
    StepMark = tz4::IdStep18;
    LoStep = 2;
    if (TZ4_iobuf* R = Record()) R->sampleFreq = 2;
    PhaseMark = tz4::IdPhase90;
    if (TZ4_iobuf* R = Record()) tz4::SendPhase(*R, 90.0f);
    Coarse = {0, 26, 12};
    // Range and start position for setting 2: (16 << 2) - 1 = 63, so 64 positions of 2 units make
    // up the 128 units of one Coarse position.
    Fine = {0, (16 << (4 - 2)) - 1, 1};
    Notify();
    LoText = tz4::LoBoxText(13.659);
    if (TZ4_iobuf* R = Record()) {
        R->command = 0;
        std::memset(R->args, 0, 3);
    }
    if (tz4::ControlView* V = Gui()) {
        V->Refresh();
        V->StartTimer();
    }
    // Brings the timeouts back down from the 10000 that SelectDevice sets for opening; both open
    // paths reach this after the selection.
    plat::CurrentUsbXpress().SetTimeouts(1000, 1000);
}

void CMyClassDlg::Retune(bool FineVariant) {
    HandlerScope Scope(*this);
    // Sliders to grid units: at setting 2, Coarse 12 and Fine 1 give 12 * 128 + 1 * 2 = 1538
    // units, an LO of 14080810 Hz. The largest sum, 26 * 128 + 127 = 3455 units, is about 31.6
    // MHz, so neither the LO nor its word overflows 32 bits.
    const int32_t N = Coarse.Position * CoarseUnits + Fine.Position * FineUnits(LoStep);
    int32_t& CurrentLo = App.CurrentLo;
    CurrentLo = static_cast<int32_t>(N * GridUnitHz);
    LoText = tz4::LoBoxText(CurrentLo / 1000000.0);
    if (tz4::ControlView* V = Gui()) V->Refresh();
    TZ4_iobuf* R = Record();
    if (!R) return;
    const int32_t Sent = tz4::SendFrequencyWord(*R, static_cast<int32_t>(CurrentLo * tz4::WordsPerHz));
    if (FineVariant) {
        // Takes over the LO that the packet really carries. Truncation leaves the word just under
        // its grid point, so the 14080810 Hz above reads back as 14080524. Standalone, SetHWLO
        // then steps up to the next grid point, which is the one the sliders meant.
        CurrentLo = static_cast<int32_t>(Sent / tz4::WordsPerHz);
        extio::Pause(tz4::PacketPauseMs);
        if (!Standalone) Notify();
        else if (!Orphaned) App.SetHWLO(CurrentLo);
    } else {
        extio::Pause(tz4::FrequencyPauseMs);
        if (!Standalone) Notify();
    }
}

void CMyClassDlg::OnCoarseReleased() { Retune(false); }
void CMyClassDlg::OnFineReleased() { Retune(true); }

// Tries the step, phase and band groups in turn, then the single commands. Each group stores its
// mark before refreshing the window, so the view shows the new choice even with no device open.
void CMyClassDlg::OnCommand(int Id) {
    HandlerScope Scope(*this);
    struct Step {
        int Id;
        int32_t Setting;
    };
    static constexpr Step Steps[] = {{tz4::IdStep73, 4}, {tz4::IdStep37, 3}, {tz4::IdStep18, 2}, {tz4::IdStep9, 1}};
    struct Phase {
        int Id;
        float Degrees;
    };
    // Minus 90 degrees is sent as 270, which keeps the phase value positive: 270 / 360 * 4096 =
    // 3072.
    static constexpr Phase Phases[] = {{tz4::IdPhase90, 90.0f}, {tz4::IdPhase0, 0.0f}, {tz4::IdPhaseMinus90, 270.0f}};
    struct Band {
        int Id;
        uint8_t Mask;
    };
    static constexpr Band Bands[] = {{tz4::IdBand0To300k, 0x20}, {tz4::IdBand200To600k, 0x40},
                                     {tz4::IdBand500kTo1500k, 0x80}, {tz4::IdBand1To3, 0x01},
                                     {tz4::IdBand2To6, 0x02}, {tz4::IdBand5To12, 0x04},
                                     {tz4::IdBand10To21, 0x08}, {tz4::IdBand20To30, 0x10}};

    for (const Step& S : Steps) {
        if (S.Id != Id) continue;
        StepMark = Id;
        LoStep = S.Setting;
        if (TZ4_iobuf* R = Record()) R->sampleFreq = S.Setting;
        // Halving the step doubles the positions: setting 4 gives 0 to 15, setting 1 gives 0 to
        // 127. No packet is sent here; the host is notified because both the grid and the sample
        // rate may have changed.
        Fine.SetRange(0, (16 << (4 - S.Setting)) - 1);
        Fine.SetPosition(1);
        if (tz4::ControlView* V = Gui()) V->Refresh();
        Notify();
        return;
    }
    for (const Phase& P : Phases) {
        if (P.Id != Id) continue;
        PhaseMark = Id;
        if (tz4::ControlView* V = Gui()) V->Refresh();
        if (TZ4_iobuf* R = Record()) tz4::SendPhase(*R, P.Degrees);
        return;
    }
    if (Id >= tz4::IdBandAuto && Id <= tz4::IdBandLast) {
        BandMark = Id;
        if (tz4::ControlView* V = Gui()) V->Refresh();
        if (Id == tz4::IdBandAuto) {
            // Sends nothing yet; the matching filter is chosen the next time SetHWLO runs.
            App.AutoBand = true;
            return;
        }
        for (const Band& B : Bands) {
            if (B.Id != Id) continue;
            // Automatic selection goes off before the mask is sent, otherwise the next SetHWLO
            // would replace the user's band.
            App.AutoBand = false;
            if (TZ4_iobuf* R = Record()) tz4::SendBandMask(*R, B.Mask);
        }
        return;  // ids inside the group without an item only move the mark
    }
    switch (Id) {
    case tz4::IdUpdateFirmware:
        // Set before the request, so that the next timer tick leaves bootloadReq alone and merely
        // clears this flag.
        UpdatePending = 1;
        if (TZ4_iobuf* R = Record()) tz4::RequestBootload(*R);
        extio::Prompt({BoxCaption, "User requests firmware update.  Please use Bootloader.", extio::PromptButtons::Ok,
                       extio::PromptIcon::Warning, extio::PromptAnswer::Ok});
        EndDialog();
        break;
    case tz4::IdExit:
        if (ExitEnabled) EndDialog();
        break;
    case tz4::IdAbout:
        App.OnAbout();
        break;
    default:
        break;
    }
}

void CMyClassDlg::OnMute() {
    HandlerScope Scope(*this);
    Muted = Muted ? 0 : 1;
    if (TZ4_iobuf* R = Record()) tz4::SendMute(*R, Muted != 0);
}

// Returns the packet bytes to their idle state between commands. SendPacket writes before it
// pauses, so a tick during that pause cannot alter the packet already written.
void CMyClassDlg::OnTimer() {
    HandlerScope Scope(*this);
    TZ4_iobuf* R = Record();
    if (UpdatePending) UpdatePending = 0;
    else if (R) R->bootloadReq = 0;
    if (R) {
        R->command = 0;
        std::memset(R->args, 0, 3);
    }
}

void CMyClassDlg::OnClose() { EndDialog(); }

void CMyClassDlg::EndDialog() {
    tz4::ControlView* V = Gui();
    if (!V) return;
    // Ending the modal run lets CallDlg return. A hosted window is just hidden, so its state and
    // timer stay and ShowGUI can bring it back.
    if (Standalone) V->EndModal();
    else V->HideWindow();
}

void CMyClassDlg::ShowLoFrequency(float Mhz) {
    LoText = tz4::LoBoxText(static_cast<double>(Mhz));
    if (tz4::ControlView* V = Gui()) V->Refresh();
}

void CMyClassDlg::SetSliderPositions(double Mhz) {
    // W is one Fine position in MHz and K the number of them per Coarse position; W * K is
    // 1.171875 in each case. These starting values serve setting 3.
    double W = 0.03662109375;
    int32_t K = 32;
    switch (LoStep) {
    case 4: W = 0.0732421875; K = 16; break;
    case 2: W = 0.018310546875; K = 64; break;
    case 1: W = 0.0091552734375; K = 128; break;
    default: break;
    }
    const double Q = Mhz / W;
    const double Below = std::floor(Q), Above = std::ceil(Q);
    // The nearer grid point; the upper one when both are as near. Saturated: far outside the
    // sliders' range every position shows as an end anyway.
    const double Nearest = std::clamp(Q - Below < Above - Q ? Below : Above, -1e9, 1e9);
    const auto N = static_cast<int64_t>(Nearest);
    // Plain division truncates toward zero, which would leave a negative Fine remainder below
    // zero. With K = 64, N = 769 gives Coarse 12 and Fine 1; N = -1 gives C = -1 and Fine 63, and
    // the Coarse slider then clamps to 0.
    const int64_t C = N >= 0 ? N / K : -((-N + K - 1) / K);  // floor
    Coarse.SetPosition(static_cast<int>(C));
    Fine.SetPosition(static_cast<int>(N - C * K));
    if (tz4::ControlView* V = Gui()) V->Refresh();
}

void CMyClassDlg::Show() {
    if (tz4::ControlView* V = Gui(); V && !Orphaned) V->ShowWindow();
}

void CMyClassDlg::Hide() {
    if (tz4::ControlView* V = Gui()) V->HideWindow();
}

void CMyClassDlg::RunModal() {
    tz4::ControlView* V = Gui();
    if (!V) return;
    // Held for the whole modal run, so a close arriving meanwhile finds the window busy and
    // orphans it.
    HandlerScope Scope(*this);
    V->RunModal();
}

void CMyClassDlg::Orphan() {
    // Set first, so handlers still on the stack lose the record before the view is stopped. The
    // view is hidden rather than destroyed, because its own code may be what is running.
    Orphaned = true;
    if (tz4::ControlView* V = Gui()) {
        V->StopTimer();
        if (Standalone) V->EndModal();
        V->HideWindow();
    }
}

// Deletes an orphaned window once no handler is left on the stack. The caller must already be
// outside its HandlerScope, and after true must not touch Dlg again. A null Dlg gives false.
bool CMyClassDlg::ReleaseIfDone(CMyClassDlg* Dlg) {
    if (!Dlg || !Dlg->Orphaned || Dlg->Busy()) return false;
    // The view is handed to its own Dispose, so deleting the dialog does not destroy it directly.
    if (Dlg->View) Dlg->View.release()->Dispose();
    delete Dlg;
    return true;
}

// --- selection dialog -------------------------------------------------------------------

CSelectDialog::CSelectDialog(std::vector<tz4::DeviceEntry> List) : DeviceList(std::move(List)) {}

bool CSelectDialog::OnInitDialog() {
    plat::UsbXpressLibrary& Usb = plat::CurrentUsbXpress();
    int32_t Count = 0;
    Usb.DeviceCount(Count);  // asked again; the list stands as it was collected
    std::vector<size_t> Offered;
    for (size_t J = 0; J < DeviceList.size(); ++J) {
        char Buffer[plat::UsbxStringBufferSize] = {};
        // A radio whose serial cannot be read is reported but still offered, under the serial
        // collected earlier.
        if (Usb.ProductString(DeviceList[J].Number, Buffer, plat::UsbxSerialNumber) != plat::UsbxSuccess) {
            extio::Prompt({BoxCaption, "Error retrieving serial string!", extio::PromptButtons::Ok,
                           extio::PromptIcon::None, extio::PromptAnswer::Ok});
        } else {
            // strnlen bounds the read in case the serial fills the buffer without a terminator.
            const std::string Serial(Buffer, strnlen(Buffer, sizeof Buffer));
            if (!Serial.empty() && Serial.back() == '~') continue;  // cannot be chosen
        }
        Offered.push_back(J);
    }
    // The box lists its entries sorted, without regard to letter case.
    std::stable_sort(Offered.begin(), Offered.end(), [&](size_t A, size_t B) {
        return strcasecmp(DeviceList[A].Serial.c_str(), DeviceList[B].Serial.c_str()) < 0;
    });
    // Maps rows of the sorted box back to DeviceList. Serials "b" and "A" are shown as "A", "b"
    // with positions 1, 0, and the last row, "b", is preselected.
    ShownPositions = Offered;
    Shown.clear();
    for (size_t J : Offered) Shown.push_back(DeviceList[J].Serial);
    Preselected = Shown.empty() ? -1 : static_cast<int>(Shown.size()) - 1;
    return !Shown.empty();
}

// Index is a row of the box, while Chosen becomes a position in DeviceList. In the example above,
// row 1 gives Chosen 0. The range check also rejects OK on an empty box.
bool CSelectDialog::Ok(int Index) {
    if (Index < 0 || Index >= static_cast<int>(Shown.size())) return false;
    Chosen = static_cast<int>(ShownPositions[static_cast<size_t>(Index)]);
    return true;
}

// --- the plug-in --------------------------------------------------------------------------

CExtIOTZ4App::CExtIOTZ4App() : Interface(std::make_unique<CMyClassInterface>()) {}

CExtIOTZ4App::~CExtIOTZ4App() {
    // Unloaded without CloseHW (another host): widgets may only go on the GUI thread; after
    // the application object has gone they are left alone.
    if (ControlDialog && !extio::GuiThread()) {
        // Must come before the reset below, which would otherwise destroy the view along with the
        // dialog.
        ControlDialog->View.release();  // NOLINT: deliberately left
    }
    ControlDialog.reset();
}

TZ4_iobuf* CExtIOTZ4App::Record() { return Interface ? Interface->GetIobufPtr() : nullptr; }

void CExtIOTZ4App::NotifyHost() {
    if (!StandaloneMode && HostCallback) HostCallback(-1, EXTIO_STATUS_LO_CHANGED, 0.0f, nullptr);
}

bool CExtIOTZ4App::InitHW(char* Name, char* Model, int32_t* Type) {
    if (Name) std::snprintf(Name, EXTIO_TEXT_BUFFER_SIZE, "%s", "Quillon TZ-4");
    if (Model) std::snprintf(Model, EXTIO_TEXT_BUFFER_SIZE, "%s", "Quillon SDR");
    if (Type) *Type = EXTIO_HWTYPE_SOUNDCARD;
    int32_t Count = 0;
    // Succeeds when the library can count devices, even if it counts none; a missing radio shows
    // up later, in SelectDevice.
    return plat::CurrentUsbXpress().DeviceCount(Count) == plat::UsbxSuccess;
}

bool CExtIOTZ4App::GetDeviceList() {
    DeviceSerials.clear();
    plat::UsbXpressLibrary& Usb = plat::CurrentUsbXpress();
    int32_t Count = 0;
    if (Usb.DeviceCount(Count) != plat::UsbxSuccess) return false;
    for (int32_t I = 0; I < Count; ++I) {
        char Buffer[plat::UsbxStringBufferSize] = {};
        if (Usb.ProductString(I, Buffer, plat::UsbxSerialNumber) != plat::UsbxSuccess) continue;
        // Keeps the library's device number, since skipped entries shift positions: if device 0
        // gives no serial, device 1 becomes entry 0 but must still be opened as 1.
        DeviceSerials.push_back({I, std::string(Buffer, strnlen(Buffer, sizeof Buffer))});
    }
    return true;
}

std::optional<tz4::DeviceEntry> CExtIOTZ4App::RunSelection() {
    // The dialog works on its own copy, so collecting the devices again while it is open does not
    // disturb its rows.
    CSelectDialog Dlg(DeviceSerials);
    Dlg.OnInitDialog();
    if (Closed_) return std::nullopt;
    std::optional<int> Index;
    // The first source that applies decides: an installed responder, a scripted choice, the
    // window, or the preselected entry. A script value of 1 accepts the preselection; other values
    // from 0 up cancel.
    if (Responder()) {
        Index = Responder()(Dlg);
    } else if (const int Scripted = extio::ScriptedChoice("Select Device"); Scripted >= 0) {
        if (Scripted == 1 && Dlg.Preselected >= 0) Index = Dlg.Preselected;
    } else if (extio::GuiThread()) {
        Index = tz4::RunSelectionWindow(Dlg, CancelSelection);
        // CloseHW calls this to end an open selection, so it is cleared as soon as the window has
        // returned.
        CancelSelection = nullptr;
    } else if (Dlg.Preselected >= 0) {
        Index = Dlg.Preselected;  // windowless: what the dialog would offer first
    }
    if (!Index || !Dlg.Ok(*Index)) return std::nullopt;  // Cancel, or OK on an empty box
    return Dlg.DeviceList[static_cast<size_t>(Dlg.Chosen)];
}

bool CExtIOTZ4App::SelectDevice() {
    if (Closed_) return false;
    // Retries while the library cannot count devices. An empty but valid list leaves the loop and
    // ends as no choice below.
    while (!GetDeviceList()) {
        const extio::PromptAnswer Answer = extio::Prompt(
            {"Error", "TZ-4 Device not found.  \nCheck USB and power supply connections and try again",
             extio::PromptButtons::RetryCancel, extio::PromptIcon::Critical, extio::PromptAnswer::Cancel});
        if (Closed_ || Answer != extio::PromptAnswer::Retry) return false;
    }
    const std::optional<tz4::DeviceEntry> Choice = RunSelection();
    // The host may have closed the plug-in while the dialog ran its event loop.
    if (Closed_ || !Choice) return false;
    plat::UsbXpressLibrary& Usb = plat::CurrentUsbXpress();
    Usb.SetTimeouts(10000, 10000);
    plat::UsbxHandle Handle = nullptr;
    // The new radio is opened before the old one is closed, so a failed open leaves the present
    // radio in use.
    if (Usb.Open(Choice->Number, Handle) != plat::UsbxSuccess || !Handle) return false;
    TZ4_iobuf* R = Record();
    tz4::CloseDevice(*R);  // the radio this one replaces
    R->usbDevice = Handle;
    return true;
}

void CExtIOTZ4App::DestroyControlDialog() {
    if (!ControlDialog) return;
    if (ControlDialog->Busy()) {
        // A handler or the modal run is still on the stack; it deletes the object on its way out.
        ControlDialog->Orphan();
        // Gives up ownership without deleting; from here the object is freed through
        // ReleaseIfDone.
        ControlDialog.release();
        return;
    }
    ControlDialog.reset();
}

int32_t CExtIOTZ4App::CallDlg() {
    if (Closed_ || !Interface) return 0;
    DestroyControlDialog();  // another host's second call: the old window and timer go first
    ControlDialog = std::make_unique<CMyClassDlg>(*this, StandaloneMode);
    // Kept separately, because a close or a second CallDlg during the modal run can empty or
    // replace ControlDialog.
    CMyClassDlg* Dlg = ControlDialog.get();
    if (extio::GuiThread()) Dlg->View = tz4::MakeControlWindow(*Dlg);
    Dlg->OnInitDialog();
    if (!StandaloneMode) {
        Dlg->Show();
        return 0;
    }
    Dlg->RunModal();
    if (ControlDialog.get() != Dlg) {
        CMyClassDlg::ReleaseIfDone(Dlg);  // closed or replaced meanwhile
        return 0;
    }
    // ControlDialog itself remains, so SetHWLO and GetHWSR still work after the window has closed.
    Dlg->View.reset();  // the modal window is destroyed with its run; the state stays
    return 0;
}

bool CExtIOTZ4App::OpenHW() {
    if (Closed_) return false;
    StandaloneMode = false;
    const bool Opened = SelectDevice();
    if (Closed_) return false;
    // The window is created even when no radio was opened; the return value alone tells the host
    // about the radio.
    CallDlg();
    return Opened && !Closed_;
}

int32_t CExtIOTZ4App::OpenHWStandalone() {
    if (Closed_) return 0;
    StandaloneMode = true;
    const bool Opened = SelectDevice();
    if (Closed_) return 0;
    CallDlg();
    return Opened && !Closed_ ? 1 : 0;
}

int32_t CExtIOTZ4App::SetHWLO(int32_t Lo) {
    TZ4_iobuf* R = Record();
    if (!ControlDialog || !R) return 0;  // not open: nothing to tune
    // The radio lands on the next grid point above the request: at setting 2, 14100000 Hz becomes
    // 14117431 Hz, and automatic selection then sends mask 0x08 three times.
    const tz4::GridLo Grid = tz4::ToGrid(Lo, R->sampleFreq);
    CurrentLo = Grid.CurrentLo;
    const double Mhz = Grid.Hz / 1000000.0;
    // Only the word's low bits reach the radio; above 75 MHz it wraps.
    tz4::SendFrequencyWord(*R, static_cast<int32_t>(static_cast<uint32_t>(Grid.Word)));
    extio::Pause(tz4::FrequencyPauseMs);
    // Looked up again, as the window may have gone during the sending and the pauses.
    if (ControlDialog) {
        ControlDialog->ShowLoFrequency(static_cast<float>(Mhz));
        ControlDialog->SetSliderPositions(static_cast<double>(static_cast<float>(Mhz)));
    }
    if (AutoBand)
        for (uint8_t Mask : tz4::AutoBandMasks(Mhz))
            if ((R = Record())) tz4::SendBandMask(*R, Mask);
    return 0;
}

int32_t CExtIOTZ4App::StartHW(int32_t) {
    if (!ControlDialog || !Record()) return 0;
    // The frequency argument is ignored; at setting 2 this tunes to 18310 Hz, and the notification
    // lets the host learn the new LO.
    SetHWLO(1071);  // the first grid point of any setting
    NotifyHost();
    // Through 270 to 90 degrees, the phase the window shows.
    if (TZ4_iobuf* R = Record()) tz4::SendPhase(*R, 270.0f);
    if (TZ4_iobuf* R = Record()) tz4::SendPhase(*R, 90.0f);
    return 0;
}

// Follows the window's step setting: 48000 at the initial setting 2, and 0 before a window exists.
int32_t CExtIOTZ4App::GetHWSR() const { return ControlDialog ? tz4::SampleRate(ControlDialog->LoStep) : 0; }

void CExtIOTZ4App::ShowGUI() {
    if (ControlDialog) ControlDialog->Show();
}

void CExtIOTZ4App::HideGUI() {
    if (ControlDialog) ControlDialog->Hide();
}

void CExtIOTZ4App::CloseHW() {
    // Set first, so calls still waiting in a dialog or prompt see it when they resume and give up.
    // The window goes next, and the device is closed before Interface is dropped, because Record()
    // reaches the handle through it.
    Closed_ = true;
    if (CancelSelection) CancelSelection();
    extio::CancelOpenPrompts();
    DestroyControlDialog();
    if (TZ4_iobuf* R = Record()) tz4::CloseDevice(*R);
    Interface.reset();
}

void CExtIOTZ4App::OnAbout() {
    if (extio::GuiThread()) tz4::RunAboutBox();
}
