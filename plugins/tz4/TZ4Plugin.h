#pragma once
// The TZ-4 plug-in's state and behaviour, free of Qt: the application object behind every
// export, the control window's state and handlers, and the device-selection dialog's choice.
// Qt widgets (TZ4Windows.cpp) are attached only where a QApplication runs on the calling
// thread; without one the plug-in works windowless.
//
// Everything runs on the host's calling thread. The selection dialog and message boxes run
// event loops, so the host's handlers, CloseHW among them, may run inside an export.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plugins/extio/ExtIO.h"
#include "plugins/tz4/ExtIO_TZ4.h"

class CExtIOTZ4App;

namespace tz4 {

// A radio found on USB: the library's device number and the serial number it reported.
// Kept as a pair, so a radio whose serial cannot be read shifts no other radio's number.
struct DeviceEntry {
    int32_t Number = 0;
    std::string Serial;
    bool operator==(const DeviceEntry&) const = default;
};

// Menu command ids of the control window.
enum MenuId : int {
    IdAbout = 32771,
    IdUpdateFirmware = 32773,
    IdStep73 = 32774, IdStep37 = 32775, IdStep18 = 32776, IdStep9 = 32777,
    IdPhase0 = 32779, IdPhase90 = 32781, IdPhaseMinus90 = 32782,
    IdExit = 32784,
    IdBandAuto = 32786,
    IdBand1To3 = 32787, IdBand2To6 = 32788, IdBand5To12 = 32789, IdBand10To21 = 32790, IdBand20To30 = 32791,
    IdBandLast = 32805,
    IdBand0To300k = 32803, IdBand200To600k = 32804, IdBand500kTo1500k = 32805,
};

// "%3.3f " of a frequency in MHz, as the LO box shows it.
std::string LoBoxText(double Mhz);

// What the Qt face of the control window does for the plain object.
class ControlView {
public:
    virtual ~ControlView() = default;
    virtual void Refresh() = 0;  // widgets from the state, without echoes
    virtual void StartTimer() = 0;
    virtual void StopTimer() = 0;
    virtual void ShowWindow() = 0;
    virtual void HideWindow() = 0;
    virtual bool Visible() const = 0;
    virtual void RunModal() = 0;   // returns when the window closes
    virtual void EndModal() = 0;   // ends RunModal (and hides)
    // Deletes the window; later when one of its own handlers is still on the stack.
    virtual void Dispose() = 0;
};

}  // namespace tz4

// The control window: sliders, LO box, Mute and the menus, as a plain object.
class CMyClassDlg {
public:
    struct Slider {
        int Min = 0, Max = 0, Position = 0;
        void SetRange(int NewMin, int NewMax);
        void SetPosition(int Value);  // a position beyond the range shows as its end
    };

    CMyClassDlg(CExtIOTZ4App& Owner, bool Standalone);
    ~CMyClassDlg();
    CMyClassDlg(const CMyClassDlg&) = delete;
    CMyClassDlg& operator=(const CMyClassDlg&) = delete;

    // Initialisation: marks, phase 90 degrees, sliders, one host notice, LO box, timer, time-outs.
    void OnInitDialog();
    // Mouse releases of the sliders (groove clicks included); keyboard moves only move them.
    void OnCoarseReleased();
    void OnFineReleased();
    void OnCommand(int Id);  // menu items
    void OnMute();
    void OnTimer();
    // Closing from the title bar, Enter or Escape: hosted it only hides.
    void OnClose();

    void ShowLoFrequency(float Mhz);
    void SetSliderPositions(double Mhz);

    // Shows, hides, or runs it modally (standalone); with no window nothing happens.
    void Show();
    void Hide();
    void RunModal();

    // A handler or the modal run is on the stack: the object must outlive it.
    bool Busy() const { return Depth > 0; }
    // Closing the plug-in meanwhile: hide, stop the timer, and delete the object (and its
    // window, later) when the outermost handler returns.
    void Orphan();
    bool IsOrphan() const { return Orphaned; }
    // Deletes an orphan whose handlers have all returned, its window with it; false when it
    // lives on.
    static bool ReleaseIfDone(CMyClassDlg* Dlg);

    Slider Coarse, Fine;
    std::string LoText;
    int32_t UpdatePending = 0;
    uint8_t Muted = 0;
    int32_t LoStep = 4;  // 4 = 73 kHz ... 1 = 9 kHz
    int StepMark = 0, PhaseMark = 0, BandMark = 0;  // marked menu ids, 0 for none
    bool ExitEnabled = false;
    const bool Standalone;
    std::unique_ptr<tz4::ControlView> View;

private:
    friend class HandlerScope;
    void Retune(bool FineVariant);
    void EndDialog();  // the Cancel result: hosted hides, standalone ends the modal run
    void Notify();
    TZ4_iobuf* Record();
    tz4::ControlView* Gui();
    CExtIOTZ4App& App;
    int Depth = 0;
    bool Orphaned = false;
};

// The device-selection dialog's choice, as a plain object.
class CSelectDialog {
public:
    explicit CSelectDialog(std::vector<tz4::DeviceEntry> List);
    // Asks the library again for each radio's serial: one that cannot be read is still
    // offered, after a box; one ending in "~" is not offered. Preselects the last entry
    // shown; false when none is offered.
    bool OnInitDialog();
    // OK with the shown entry Index selected (-1: none). An empty box counts as Cancel.
    bool Ok(int Index);

    std::vector<tz4::DeviceEntry> DeviceList;
    std::vector<std::string> Shown;       // the box's entries, sorted
    std::vector<size_t> ShownPositions;   // their positions in DeviceList
    int Preselected = -1;                 // index into Shown
    int Chosen = -1;                      // position in DeviceList after OK
};

// The plug-in: every export's behaviour and the state they share.
class CExtIOTZ4App {
public:
    CExtIOTZ4App();  // creates the interface object; nothing of Qt
    ~CExtIOTZ4App();
    CExtIOTZ4App(const CExtIOTZ4App&) = delete;
    CExtIOTZ4App& operator=(const CExtIOTZ4App&) = delete;

    bool InitHW(char* Name, char* Model, int32_t* Type);
    bool OpenHW();
    int32_t OpenHWStandalone();
    int32_t CallDlg();
    bool GetDeviceList();
    bool SelectDevice();
    int32_t StartHW(int32_t Lo);
    void CloseHW();
    int32_t SetHWLO(int32_t Lo);
    int32_t GetHWLO() const { return CurrentLo; }
    int32_t GetHWSR() const;
    void SetCallback(ExtIOCallback Callback) { HostCallback = Callback; }
    void ShowGUI();
    void HideGUI();
    void OnAbout();

    // The LO-changed notice, when hosted and a callback is stored.
    void NotifyHost();
    // The plug-in's record; null once CloseHW released it.
    TZ4_iobuf* Record();
    // Whether CloseHW has run: one open span until InitHW starts the next.
    bool Closed() const { return Closed_; }

    std::unique_ptr<CMyClassInterface> Interface;
    std::unique_ptr<CMyClassDlg> ControlDialog;
    std::vector<tz4::DeviceEntry> DeviceSerials;
    bool StandaloneMode = false;
    bool AutoBand = true;
    int32_t CurrentLo = 0;
    ExtIOCallback HostCallback = nullptr;

private:
    void DestroyControlDialog();
    std::optional<tz4::DeviceEntry> RunSelection();
    bool Closed_ = false;
    std::function<void()> CancelSelection;  // set while the selection dialog is open
};

namespace tz4 {

// The plug-in's application object, created when the library is loaded.
CExtIOTZ4App& App();
// A fresh application object, as after loading the library again.
void ReloadApp();

// Tests answer the selection dialog here: the index of the shown entry chosen, or nullopt for
// Cancel. An empty responder restores the dialog (or, windowless, the preselected entry).
using SelectionResponder = std::function<std::optional<int>(const CSelectDialog&)>;
void SetSelectionResponder(SelectionResponder Responder);

// The Qt faces, made only on the GUI thread (TZ4Windows.cpp).
std::unique_ptr<ControlView> MakeControlWindow(CMyClassDlg& Dlg);
// Runs the selection dialog modally; Cancel is a reference the caller may call to close it.
std::optional<int> RunSelectionWindow(const CSelectDialog& Dlg, std::function<void()>& Cancel);
void RunAboutBox();

}  // namespace tz4
