#pragma once
// The main window's adjustable readouts: the readout labels, the placeholder label Label1 of
// the entries without a label of their own, and the dials and sliders that mirror the
// noise-reduction and output-level readouts. Fill builds the readout table CtlArray (limits,
// steps, formats, labels, handlers) and applies the starting values; InstallControls hands
// the handlers the controls they move.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Controls.h"
#include "platform/ui/Slider.h"

namespace ReadoutPanel {

class Panel {
public:
    // Makes the controls in Parent (a form or a frame), which must outlive the panel.
    explicit Panel(ui::Container& Parent);
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;
    ~Panel();

    // Fills entries 1 to 30 of CtlArray in the load's order, running the handlers that
    // apply their starting values. Uses the analyser (SpectrumAnalyser) when there is one.
    // Also fills the notch-centre ranges that entry 11 takes its limits from.
    void Fill();

    // Installs the handlers' hooks to this panel's dials and sliders (and the LMS panel's
    // tag, when given) and the BFO readout's hooks for the oscillators; the destructor
    // removes them.
    void InstallControls(std::function<std::string()> LMSPanelTag = {});

    // The label of entry Index (Label1 for 1, 16 and 25; null for 0 and out of range).
    ui::Label* LabelFor(int Index);

    // A click on a readout (its name or its value) gives it the focus that the wheel steps,
    // shown in the focus colour; a second click takes the focus away again.
    void ClickReadout(int Index);

private:
    ui::Container& Owner;

public:
    ui::Label Label1{Owner, "Label1"};
    ui::Label lblScopeChn1Gain{Owner, "lblScopeChn1Gain"};
    ui::Label lblScopeChn1Shift{Owner, "lblScopeChn1Shift"};
    ui::Label lblScopeChn2Gain{Owner, "lblScopeChn2Gain"};
    ui::Label lblScopeChn2Shift{Owner, "lblScopeChn2Shift"};
    ui::Label lblScopeXWidth{Owner, "lblScopeXWidth"};
    ui::Label lblFilterHi{Owner, "lblFilterHi"};
    ui::Label lblFilterLo{Owner, "lblFilterLo"};
    ui::Label lblNB{Owner, "lblNB"};
    ui::Label lblOutVol{Owner, "lblOutVol"};
    ui::Label lblNotchC{Owner, "lblNotchC"};
    ui::Label lblNotchW{Owner, "lblNotchW"};
    ui::Label lblAGCAttack{Owner, "lblAGCAttack"};
    ui::Label lblAGCDecay{Owner, "lblAGCDecay"};
    ui::Label lblScopeXCentre{Owner, "lblScopeXCentre"};
    ui::Label lblIFHi{Owner, "lblIFHi"};
    ui::Label lblIFLo{Owner, "lblIFLo"};
    ui::Label lblSpectrumSmooth{Owner, "lblSpectrumSmooth"};
    ui::Label lblBFO{Owner, "lblBFO"};
    ui::Label lblY1Bright{Owner, "lblY1Bright"};
    ui::Label lblY2Bright{Owner, "lblY2Bright"};
    ui::Label lblIFShift{Owner, "lblIFShift"};
    ui::Label lblFrameRate{Owner, "lblFrameRate"};
    ui::Label lblLMSMu{Owner, "lblLMSMu"};
    ui::Label lblLMSLeakageFactor{Owner, "lblLMSLeakageFactor"};
    ui::Label lblLMSFilterTaps{Owner, "lblLMSFilterTaps"};
    ui::Label lblLMSDelayLineLen{Owner, "lblLMSDelayLineLen"};
    ui::Label lblTinySCRCapPF{Owner, "lblTinySCRCapPF"};

    ui::Dial dialtuner{Owner, "dialtuner"};
    ui::Dial dialNB{Owner, "dialNB"};
    ui::Dial dialOutVol{Owner, "dialOutVol"};
    ui::Slider sldNB{Owner, "sldNB"};
    ui::Slider sldOutVolume{Owner, "sldOutVolume"};

private:
    void Layout();
    void sldOutVolume_Change();
    bool Installed = false;
    std::vector<std::unique_ptr<ui::Label>> Captions;  // what each readout sets
};

}  // namespace ReadoutPanel
