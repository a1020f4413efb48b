#pragma once
// The main window's adjustable readouts: the readout labels, the placeholder label Label1 of
// the entries without a label of their own, and the dials and sliders that mirror the
// noise-reduction and output-level readouts. Each control goes into the container its
// placement names (the window's frames). Fill builds the readout table CtlArray (limits,
// steps, formats, labels, handlers) and applies the starting values; InstallControls hands
// the handlers the controls they move.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/Controls.h"
#include "platform/ui/Slider.h"

namespace ReadoutPanel {

// The container of a control, by the control's name; it must outlive the panel.
using Placement = std::function<ui::Container&(std::string_view Name)>;

// The load's trace line for one step of the readout table.
void LoadTrace(std::string_view Text);

class Panel {
public:
    explicit Panel(Placement Place);
    // Every control in Parent.
    explicit Panel(ui::Container& Parent);
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;
    ~Panel();

    // Fills entries 1 to 30 of CtlArray in the load's order, running the handlers that
    // apply their starting values. Uses the analyser (SpectrumAnalyser) when there is one.
    // Also fills the notch-centre ranges that entry 11 takes its limits from. BeforeLast runs
    // between entries 29 and 30 (the load makes the preselector object there).
    void Fill(const std::function<void()>& BeforeLast = {});

    // Installs the handlers' hooks to this panel's dials and sliders (and the LMS panel's
    // tag, when given) and the BFO readout's hooks for the oscillators; the destructor
    // removes them.
    void InstallControls(std::function<std::string()> LMSPanelTag = {});

    // The label of entry Index (Label1 for 1, 16 and 25; null for 0 and out of range).
    ui::Label* LabelFor(int Index);

private:
    Placement Place;
    ui::Container& In(std::string_view Name) { return Place(Name); }

public:
    ui::Label Label1{In("Label1"), "Label1"};
    ui::Label lblScopeChn1Gain{In("lblScopeChn1Gain"), "lblScopeChn1Gain"};
    ui::Label lblScopeChn1Shift{In("lblScopeChn1Shift"), "lblScopeChn1Shift"};
    ui::Label lblScopeChn2Gain{In("lblScopeChn2Gain"), "lblScopeChn2Gain"};
    ui::Label lblScopeChn2Shift{In("lblScopeChn2Shift"), "lblScopeChn2Shift"};
    ui::Label lblScopeXWidth{In("lblScopeXWidth"), "lblScopeXWidth"};
    ui::Label lblFilterHi{In("lblFilterHi"), "lblFilterHi"};
    ui::Label lblFilterLo{In("lblFilterLo"), "lblFilterLo"};
    ui::Label lblNB{In("lblNB"), "lblNB"};
    ui::Label lblOutVol{In("lblOutVol"), "lblOutVol"};
    ui::Label lblNotchC{In("lblNotchC"), "lblNotchC"};
    ui::Label lblNotchW{In("lblNotchW"), "lblNotchW"};
    ui::Label lblAGCAttack{In("lblAGCAttack"), "lblAGCAttack"};
    ui::Label lblAGCDecay{In("lblAGCDecay"), "lblAGCDecay"};
    ui::Label lblScopeXCentre{In("lblScopeXCentre"), "lblScopeXCentre"};
    ui::Label lblIFHi{In("lblIFHi"), "lblIFHi"};
    ui::Label lblIFLo{In("lblIFLo"), "lblIFLo"};
    ui::Label lblSpectrumSmooth{In("lblSpectrumSmooth"), "lblSpectrumSmooth"};
    ui::Label lblBFO{In("lblBFO"), "lblBFO"};
    ui::Label lblY1Bright{In("lblY1Bright"), "lblY1Bright"};
    ui::Label lblY2Bright{In("lblY2Bright"), "lblY2Bright"};
    ui::Label lblIFShift{In("lblIFShift"), "lblIFShift"};
    ui::Label lblFrameRate{In("lblFrameRate"), "lblFrameRate"};
    ui::Label lblLMSMu{In("lblLMSMu"), "lblLMSMu"};
    ui::Label lblLMSLeakageFactor{In("lblLMSLeakageFactor"), "lblLMSLeakageFactor"};
    ui::Label lblLMSFilterTaps{In("lblLMSFilterTaps"), "lblLMSFilterTaps"};
    ui::Label lblLMSDelayLineLen{In("lblLMSDelayLineLen"), "lblLMSDelayLineLen"};
    ui::Label lblTinySCRCapPF{In("lblTinySCRCapPF"), "lblTinySCRCapPF"};

    ui::Dial dialtuner{In("dialtuner"), "dialtuner"};
    ui::Dial dialNB{In("dialNB"), "dialNB"};
    ui::Dial dialOutVol{In("dialOutVol"), "dialOutVol"};
    ui::Slider sldNB{In("sldNB"), "sldNB"};
    ui::Slider sldOutVolume{In("sldOutVolume"), "sldOutVolume"};

private:
    void sldOutVolume_Change();
    void sldNB_Change();
    bool Installed = false;
    bool OutVolumeBusy = false, LevelBusy = false, DialOutVolBusy = false;
};

}  // namespace ReadoutPanel
