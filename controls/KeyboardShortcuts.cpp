/*
 * Turns key presses, dial movement and the quick-tune buttons into new readout values, option
 * selections and tuning requests. Install builds the one State object in S that the handlers
 * share, and Remove destroys it, so the key and dial handlers return at once while S is null.
 * HotReadout divides the keys: the form's key-down handler stands back while it is lbl7SegIndex,
 * and the display's handler acts only then. A stepped readout goes through CtlArray: the value is
 * written and held in range, then the entry's handler is run to put it into effect.
 */
#include "controls/KeyboardShortcuts.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "controls/FrequencyDisplay.h"
#include "frame/core/Format.h"
#include "frame/core/PublicConstants.h"
#include "frame/core/SharedVars.h"
#include "hardware/ReceiverObjects.h"
#include "platform/ui/Controls.h"
#include "spectrum/MouseOverS.h"
#include "spectrum/ReadoutTable.h"

namespace KeyboardShortcuts {

namespace {

constexpr int KeyLeft = 37, KeyUp = 38, KeyRight = 39, KeyDown = 40, KeySpace = 32;
constexpr int ShiftKey = 1, CtrlKey = 2;
constexpr int Readouts = 30;

struct State {
    // Controls is a struct of references, so this copy still points at the caller's controls: they
    // must outlive S, or Remove must run first.
    State(const Controls& Given, Hooks H) : K(Given), On(std::move(H)) {}
    Controls K;
    Hooks On;
    // What "F" and "f" move, 0 to 9: 0 is the main tuning, the others are mapped to readouts by
    // TargetReadout.
    int Target = 0;
    // In tenths of a hertz. It stays 0 until the first character key, when frmMain_KeyPress makes
    // it 1000, which is 100 Hz.
    int32_t Step = 0;
    bool DisplayKeysRan = false;
    // The dial reports positions, not movements, so the last position is kept to work out how far
    // and which way it was turned.
    int32_t DialLast = 0;
    bool DialBusy = false;
};
std::unique_ptr<State> S;

// Null while there is no tuning core; callers test for that before use.
clsVFO* TuningCore() { return ReceiverObjects::VFO.get(); }

bool Valid(int Index) { return Index >= 1 && Index <= Readouts; }

void Caption(CtlArrayEntry& E) {
    if (E.Control && !E.Format.empty()) E.Control->SetCaption(Format(E.Value, E.Format));
}

// The handler is copied before the call, so it stays alive even if running it replaces the Handler
// in the table.
void RunHandler(const CtlArrayEntry& E) {
    if (const std::function<void()> H = E.Handler) H();
}

// The hook takes its index by reference and may change it. Index is a copy here, so such a change
// does not reach the caller.
void Highlight(int16_t Index) {
    if (S && S->On.HighlightReadout) S->On.HighlightReadout(Index);
}

// Readout Index moved by Amount and held within its limits, as the character shortcuts do it.
void Nudge(int Index, float Amount, bool WithCaption) {
    CtlArrayEntry& E = CtlArray[static_cast<size_t>(Index)];
    // std::clamp needs its lower bound first, so the limits are sorted: an entry with Min 5000 and
    // Max 0 is held within 0 to 5000.
    E.Value = std::clamp(E.Value + Amount, std::min(E.Min, E.Max), std::max(E.Min, E.Max));
    if (WithCaption) Caption(E);
    RunHandler(E);
}

void Nudge(int Index, bool Up) {
    const float Step = CtlArray[static_cast<size_t>(Index)].Step;
    Nudge(Index, Up ? Step : -Step, true);
}

// The readouts of the Ctrl+F targets; target 4 moves both audio filter edges.
int TargetReadout(int Target) {
    // Entry 0 means no readout. Target 4 yields the upper filter edge here, and its callers deal
    // with the lower edge themselves.
    static constexpr int Of[] = {0, lblBFOIndex, lblFilterHiIndex, lblFilterLoIndex, lblFilterHiIndex,
                                 lblNotchCIndex, lblNotchWIndex, lblIFShiftIndex, lblIFHiIndex, lblIFLoIndex};
    return Target >= 0 && Target < 10 ? Of[Target] : 0;
}

void NextTarget() {
    // Goes round 0 to 9 and back: (9 + 1) % 10 is 0. Target 0 has no readout to light, hence the
    // return once the controls are darkened.
    S->Target = (S->Target + 1) % 10;
    if (S->On.DarkenControls) S->On.DarkenControls();
    if (S->Target == 0) return;
    // Highlighting an entry that is already HotReadout changes nothing: light it first.
    if (S->Target == 4) {
        Highlight(lblFilterLoIndex);
        HotReadout = lblFilterLoIndex;
    }
    const auto Target = static_cast<int16_t>(TargetReadout(S->Target));
    Highlight(Target);
    HotReadout = Target;
}

void StepTarget(bool Up) {
    switch (S->Target) {
    case 0:
        (Up ? TuneUpRequest : TuneDownRequest).Press(ui::KeyRepeated());
        break;
    case 1: {
        Highlight(lblBFOIndex);
        // Tenths of a hertz to whole hertz: a Step of 1000 moves the readout by 100, the smallest
        // Step of "s", 10, by 1.
        const double Hz = std::trunc(S->Step / 10.0);
        MouseOverS::AddToReadout(lblBFOIndex, Up ? Hz : -Hz);
        break;
    }
    default: {
        auto Move = [Up](int16_t Index) {
            HotReadout = Index;
            Highlight(Index);
            if (Up) MouseOverS::IncrementReadout(Index);
            else MouseOverS::DecrementReadout(Index);
        };
        // Target 4 moves the lower edge here and the upper edge in the common call below.
        if (S->Target == 4) Move(lblFilterLoIndex);
        Move(static_cast<int16_t>(TargetReadout(S->Target)));
        break;
    }
    }
    // The next tick carries out a pending request at once.
    if (S) S->K.tmrTune.SetInterval(5);
}

void NextShortcutStep() {
    // Runs through 10, 100, 1000 and 10000 (1 Hz to 1 kHz) and starts again at 10. When "s" is the
    // first character typed, Step has just become 1000, so this makes it 10000 and the label reads
    // "x 1000 Hz".
    S->Step *= 10;
    if (S->Step > 10000) S->Step = 10;
    TuneRequestStep = static_cast<float>(S->Step);
    if (clsVFO* V = TuningCore()) {
        // The lock is lifted around the two setters and is always set afterwards, whatever it was
        // before.
        V->TuneStepLock = false;
        V->LetTuneStep(S->Step);
        V->LetTuneStepLSD(S->Step);
        V->TuneStepLock = true;
    }
    S->K.lblTuningRate.SetCaption("x " + std::to_string(S->Step / 10) + " Hz");
}

void Select(ui::ControlArray<ui::OptionButton>& Group, int32_t Current) {
    const int Count = Group.Count();
    if (Count <= 0) return;
    // Adding Count before the second remainder keeps the result from 0 to Count - 1 for a negative
    // Current too: with four buttons, 3 goes to 0, -1 to 0 and -3 to 2. If the group has no
    // element of that number, nothing is selected.
    const int Next = ((Current + 1) % Count + Count) % Count;
    if (ui::OptionButton* B = Group.Find(Next)) B->SetValue(true);
}

void SetBox(ui::CheckBox& Box, bool On) { Box.SetValue(On ? ui::CheckBox::vbChecked : ui::CheckBox::vbUnchecked); }

}  // namespace

int ShortcutTarget() { return S ? S->Target : 0; }
int32_t ShortcutStep() { return S ? S->Step : 0; }

void Install(const Controls& C, Hooks H) {
    // A second Install replaces the old state, so the target, the step and the dial position start
    // afresh.
    S = std::make_unique<State>(C, std::move(H));
    Controls& K = S->K;
    K.frmMain.SetKeyPreview(true);
    // The handlers capture nothing and reach the state through S, so one that is still connected
    // after Remove finds no dangling State.
    K.frmMain.OnKeyDown = [](int Code, int Shift) { frmMain_KeyDown(Code, Shift); };
    K.frmMain.OnKeyPress = [](int Key) { frmMain_KeyPress(Key); };
    K.picFreqDisp.OnKeyDown = [](int Code, int Shift) { picFreqDisp_KeyDown(Code, Shift); };
    K.picFreqDisp.OnMouseMove = [](int, int, double, double) {
        if (!S) return;
        if (S->On.UnFocusFrames) S->On.UnFocusFrames();
        // This hands the arrow keys to picFreqDisp_KeyDown, since frmMain_KeyDown returns early
        // for this readout.
        HotReadout = lbl7SegIndex;
        S->K.picFreqDisp.SetFocus();
    };
    K.picFreqDisp.OnMouseUp = [](int Button, int, double, double) {
        if (Button == 1) TuneUpRequest = false;
        if (Button == 2) TuneDownRequest = false;
    };
    // The knob goes round: a turn past its end carries on from the other.
    K.dialtuner.SetWrapping(true);
    // Without this starting point the first turn would be measured from 0 instead of from where
    // the knob stands.
    S->DialLast = K.dialtuner.Value();
    K.dialtuner.OnChange = [] { DialTuner_Changing(); };
    K.cmdTune24Up.OnClick = [] { QuickTune(true); };
    K.cmdTune24Down.OnClick = [] { QuickTune(false); };
}

void Remove() {
    if (S) {
        S->K.frmMain.OnKeyDown = nullptr;
        S->K.frmMain.OnKeyPress = nullptr;
    }
    S.reset();
}

void frmMain_KeyDown(int KeyCode, int Shift) {
    if (!S || HotReadout == lbl7SegIndex) return;
    const int16_t N = HotReadout;
    switch (KeyCode) {
    case 'A':
    case KeyUp:
    case 'Z':
    case KeyDown: {
        if (!Valid(N)) return;
        CtlArrayEntry& E = CtlArray[static_cast<size_t>(N)];
        // Shift wins over Ctrl when both are held.
        const float Step = (Shift & ShiftKey) ? E.CoarseStep : (Shift & CtrlKey) ? E.FineStep : E.Step;
        const bool Up = KeyCode == 'A' || KeyCode == KeyUp;
        E.Value += Up ? Step : -Step;
        const MouseOverS::StepRange R = MouseOverS::StepLimits(N);
        // The limit tested last wins, which matters only when the range is crossed. With Max 100
        // and Min 200, a value of 150 ends at 200 on the way up and at 100 on the way down.
        if (Up) {
            if (E.Value >= R.Max) E.Value = R.Max;
            if (E.Value <= R.Min) E.Value = R.Min;
        } else {
            if (E.Value <= R.Min) E.Value = R.Min;
            if (E.Value >= R.Max) E.Value = R.Max;
        }
        if (E.ShowCaption) Caption(E);
        RunHandler(E);
        break;
    }
    case KeyLeft:
    case KeyRight: {
        // The hook also clears the focus, so HotReadout is set again only after it has run.
        if (S->On.UnhighlightReadout) S->On.UnhighlightReadout(N);
        int16_t Next = static_cast<int16_t>(KeyCode == KeyLeft ? N - 1 : N + 1);
        // Left from 1 gives 0 and wraps to 30; right from 30 gives 31 and wraps to 1.
        if (Next < 1) Next = Readouts;
        if (Next > Readouts) Next = 1;
        Highlight(Next);
        HotReadout = Next;
        break;
    }
    case KeySpace: {
        if (!Valid(N)) return;
        CtlArrayEntry& E = CtlArray[static_cast<size_t>(N)];
        // The filter edges have no fixed default: it is refreshed from the filter now selected
        // before the value is reset to it.
        if (CurFilterMode >= 0 && CurFilterMode < static_cast<int32_t>(FilterPresets.size())) {
            const FilterPreset& P = FilterPresets[static_cast<size_t>(CurFilterMode)];
            if (N == lblFilterHiIndex) E.Default = static_cast<float>(P.DefHi);
            if (N == lblFilterLoIndex) E.Default = static_cast<float>(P.DefLo);
        }
        E.Value = E.Default;
        if (E.ShowCaption) Caption(E);
        RunHandler(E);
        break;
    }
    default: break;
    }
}

void frmMain_KeyPress(int KeyAscii) {
    if (!S) return;
    // Any character sets the first step, so "f" has a usable one even if "s" was never pressed.
    if (S->Step == 0) S->Step = 1000;
    Controls& K = S->K;
    switch (KeyAscii) {
    // Ctrl with a letter arrives as the letter's place in the alphabet: 6 is Ctrl+F, 14 Ctrl+N and
    // 22 Ctrl+V.
    case 6: NextTarget(); break;
    case 14:
        // Three presses make the round: off to automatic notch, automatic to manual, manual to
        // off.
        if (!NotchActive) {
            SetBox(K.chkNotchOn, true);
            SetBox(K.chkNotchAuto, true);
        } else if (NotchMode == 1) {
            SetBox(K.chkNotchAuto, false);
        } else if (NotchMode == 0) {
            SetBox(K.chkNotchOn, false);
        }
        break;
    case 22:
        MuteAf = !MuteAf;
        SetBox(K.chkMute, MuteAf);
        break;
    case 'a': Select(K.optAGC, AGCMode); break;
    case 'b': Select(K.optFilter, CurFilterMode); break;
    case 'd': Select(K.optMode, CurDemodMode); break;
    case 'i': {
        const int Count = K.optIFFilter.Count();
        if (Count <= 0) break;
        // Choice 0 leaves the filter's box unchecked. With three buttons the order is 0, 1, 2, 0,
        // and the mode is stored before the button's handler runs.
        const int N = (CurIFFilterMode + 1) % Count;
        SetBox(K.chkIFFilter, N > 0);
        CurIFFilterMode = N;
        if (ui::OptionButton* B = K.optIFFilter.Find(N)) B->SetValue(true);
        break;
    }
    case 'k':
        if (const std::function<void()> Press = K.cmdEnterFreq.OnClick) Press();
        break;
    case 's': NextShortcutStep(); break;
    case 'S': {
        CtlArrayEntry& E = CtlArray[lblBFOIndex];
        E.Value = E.Default;
        if (E.ShowCaption) Caption(E);
        RunHandler(E);
        break;
    }
    case 'F':
    case 'f': StepTarget(KeyAscii == 'F'); break;
    case 'W':
    case 'w': Nudge(lblFilterHiIndex, KeyAscii == 'W'); break;
    case 'Q':
    case 'q': Nudge(lblFilterLoIndex, KeyAscii == 'Q'); break;
    case 'R':
    case 'r':
        // Each edge moves by its own Step and stops at its own limits, so the width holds only
        // while the steps are equal and neither edge is stopped.
        Nudge(lblFilterLoIndex, KeyAscii == 'R');
        Nudge(lblFilterHiIndex, KeyAscii == 'R');
        break;
    case 'N':
    case 'n': Nudge(lblNotchCIndex, KeyAscii == 'N'); break;
    case 'H':
    case 'h': Nudge(lblNotchWIndex, KeyAscii == 'H'); break;
    case 'X':
    case 'x': Nudge(lblIFHiIndex, KeyAscii == 'X'); break;
    case 'Z':
    case 'z': Nudge(lblIFLoIndex, KeyAscii == 'Z'); break;
    case 'C':
    case 'c': Nudge(lblIFShiftIndex, KeyAscii == 'C'); break;
    case 'V':
    case 'v': {
        const float Step = CtlArray[lblOutVolIndex].Step;
        Nudge(lblOutVolIndex, KeyAscii == 'V' ? Step : -Step, false);
        break;
    }
    default: break;
    }
}

void picFreqDisp_KeyDown(int KeyCode, int /*Shift*/) {
    if (!S || HotReadout != lbl7SegIndex) return;
    clsVFO* V = TuningCore();
    if (!S->DisplayKeysRan) {
        S->DisplayKeysRan = true;
        const double Magnitude = std::fabs(static_cast<double>(TuneRequestStep));
        // The digit under the cursor comes from the step's power of ten, counted from the right:
        // 1000 gives 8 - 3 = 5, and 1 gives 8. Zero is caught first because its logarithm is minus
        // infinity.
        TuneStepDigit = 8 - static_cast<int32_t>(std::nearbyint(Magnitude == 0 ? 0.0 : std::log10(Magnitude)));
    }
    float One = 1;
    switch (KeyCode) {
    case KeyUp: TuneUpRequest.Press(ui::KeyRepeated()); break;
    case KeyDown: TuneDownRequest.Press(ui::KeyRepeated()); break;
    case KeyLeft:
        if (--TuneStepDigit < 0) TuneStepDigit = 8;
        FrequencyDisplay::SetTuningStepDigit(TuneStepDigit, One);
        break;
    case KeyRight:
        if (++TuneStepDigit > 8) TuneStepDigit = 0;
        FrequencyDisplay::SetTuningStepDigit(TuneStepDigit, One);
        break;
    default: break;
    }
    if (!S) return;
    if (V) {
        // The cursor keys may have changed the core's step, so it is copied back for the request
        // that the next tick carries out.
        TuneRequestStep = static_cast<float>(V->TuneStep());
        V->LetTuneStepLSD(V->TuneStep());
    }
    S->K.tmrTune.SetInterval(20);
    S->K.tmrTune.SetEnabled(true);
}

void DialTuner_Changing() {
    // Tuning from here may move the dial again; such a nested change is ignored.
    if (!S || S->DialBusy) return;
    S->DialBusy = true;
    ui::Dial& D = S->K.dialtuner;
    const int32_t Position = D.Value();
    int32_t Change = Position - S->DialLast;
    // Stored before the wheel test, so a dial moved by the wheel still leaves the right starting
    // point for the next turn.
    S->DialLast = Position;
    if (DialMovedByWheel) {
        // The wheel, the keys or the encoder turned the dial after tuning themselves.
        DialMovedByWheel = false;
        S->DialBusy = false;
        return;
    }
    // The shorter way round the knob: from its last position to its first is one step up.
    const int32_t Positions = D.Max() - D.Min() + 1;
    if (Positions > 1) {
        // On a dial of 100 positions, going from 99 to 0 gives -99, which is below -50 and becomes
        // +1. Only the sign is used further down.
        Change %= Positions;
        if (Change > Positions / 2) Change -= Positions;
        if (Change < -(Positions / 2)) Change += Positions;
    }
    clsVFO* V = TuningCore();
    if (V) {
        const double Step = TuneRateLocked ? V->TuneStep() : 1000.0;
        if (Change < 0) V->Dec_Freq(Step);
        if (Change > 0) V->Inc_Freq(Step);
    }
    if (S) S->DialBusy = false;
}

void QuickTune(bool Up) {
    clsVFO* V = TuningCore();
    if (!V) return;
    const int64_t Fs = PublicConstants::SampleRate;
    const int64_t Jump = (IQInput ? Fs : Fs / 2) * 10;
    // Worked out in 64 bits and tenths of a hertz, so that adding the jump near the top of the
    // range cannot overflow before the clamp. At 48000 samples a second the jump is 480000 (48
    // kHz) with I/Q input and 240000 (24 kHz) without.
    int64_t Target = static_cast<int64_t>(V->TunedFrequency()) + (Up ? Jump : -Jump);
    // Below zero the core would take the magnitude and tune up instead.
    Target = std::clamp<int64_t>(Target, 0, INT32_MAX);
    V->LetTunedFrequency(static_cast<int32_t>(Target));
}

}  // namespace KeyboardShortcuts
