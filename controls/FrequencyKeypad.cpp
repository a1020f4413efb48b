/*
 * Gathers a frequency as text, from button clicks and key presses alike, and turns it into a
 * tuning request in tenths of a hertz. Install creates S, the one shared state, and wires events
 * to lambdas that look S up when they fire, so after Remove they do nothing. Digits collect in
 * S->Text, which is echoed to the display label at each edit. A unit button or key then runs
 * EnterFrequency, which parses the text, asks the tuning core, empties the entry and hides the
 * panel. Dragging runs beside this, from a grab point shared by three mouse handlers.
 */
#include "controls/FrequencyKeypad.h"

#include <cctype>
#include <cmath>
#include <memory>

#include "frame/core/Format.h"
#include "hardware/ReceiverObjects.h"
#include "hardware/clsVFO.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Pump.h"
#include "platform/ui/Units.h"

namespace FrequencyKeypad {

namespace {

constexpr uint32_t Red = ui::RGB(255, 0, 0), White = ui::RGB(255, 255, 255);

// K holds references, so the window's controls must outlive S.
struct State {
    explicit State(const Controls& Given) : K(Given) {}
    Controls K;
    std::string Text;
    bool Dragging = false;
    // Where the button went down; a drag keeps this point under the pointer.
    int GrabX = 0, GrabY = 0;
};
std::unique_ptr<State> S;

void ShowEntry() {
    if (S) S->K.lblKeyFDisplay.SetCaption(S->Text);
}

void Append(std::string_view More) {
    if (!S) return;
    S->Text += More;
    ShowEntry();
}

void Hide() {
    if (S) S->K.picKeyboard.SetVisible(false);
}

// Rounds to nearest, halves to even under the default rounding mode: 2.5 becomes 2.
int Whole(double Value) { return static_cast<int>(std::nearbyint(Value)); }

// Does not test S; the event lambda has done so.
void MouseDown(double X, double Y) {
    S->Dragging = true;
    S->GrabX = Whole(X);
    S->GrabY = Whole(Y);
}

void MouseMove(double X, double Y) {
    if (!S || !S->Dragging) return;
    ui::PictureBox& P = S->K.picKeyboard;
    // Moves the panel by the pointer's distance from the grab point: left edge 100, grabbed at 10,
    // pointer now at 15, gives 105.
    P.Move(Whole(P.Left() - S->GrabX + X), Whole(P.Top() - S->GrabY + Y));
    // Pending events run here, possibly Remove too, so nothing may touch S or P afterwards.
    ui::DoEvents();
}

void MouseUp() {
    S->Dragging = false;
    S->GrabX = S->GrabY = 0;
}

}  // namespace

double EntryValue(std::string_view Text) {
    double Value = 0;
    double Scale = 1;
    bool Fraction = false;
    for (char Ch : Text) {
        if (Ch == '.') {
            if (Fraction) break;  // a second point ends the number
            Fraction = true;
            continue;
        }
        // Other characters are skipped, a minus sign included, so the value is never negative.
        // "14.25" builds 1, 14, then adds 2 x 0.1 and 5 x 0.01.
        if (Ch < '0' || Ch > '9') continue;
        if (Fraction) {
            Scale /= 10;
            Value += (Ch - '0') * Scale;
        } else {
            Value = Value * 10 + (Ch - '0');
        }
    }
    return Value;
}

std::optional<int32_t> EntryFrequency(std::string_view Text, int32_t Factor) {
    const double Tenths = std::nearbyint(EntryValue(Text) * Factor);
    // The negated test also turns away NaN, which fails both comparisons, and an overlong entry
    // that grew to infinity. With factor 10000000 the largest entry that fits is 214.7483647.
    if (!(Tenths >= 0 && Tenths <= 2147483647.0)) return std::nullopt;
    return static_cast<int32_t>(Tenths);
}

const std::string& Entered() {
    // Gives callers a valid empty string to refer to while no keypad is installed.
    static const std::string None;
    return S ? S->Text : None;
}

void Install(const Controls& C) {
    S = std::make_unique<State>(C);
    Controls& K = S->K;
    K.cmdEnterFreq.OnClick = [] { cmdEnterFreq_Click(); };
    K.cmdFKeys.OnClick = [](int I) { Append(std::to_string(I)); };
    K.cmdFKeysDP.OnClick = [] { Append("."); };
    K.cmdFKeysBksp.OnClick = [] {
        // pop_back on an empty string is undefined, hence the test.
        if (S && !S->Text.empty()) S->Text.pop_back();
        ShowEntry();
    };
    K.cmdFkeysClear.OnClick = [] {
        if (S) S->Text.clear();
        ShowEntry();
    };
    K.cmdFKeysEnter.OnClick = [] { EnterFrequency(10); };
    K.cmdFKeysKHz.OnClick = [] { EnterFrequency(10000); };
    // The entry "14.25" becomes 142500000 tenths of a hertz here, but 142500 with the kHz button.
    K.cmdFkeysMHz.OnClick = [] { EnterFrequency(10000000); };
    K.picKeyboard.OnKeyPress = [](int Key) { picKeyboard_KeyPress(Key); };
    // A button clicked takes the focus from the panel; its keys are still the keypad's.
    for (int I : K.cmdFKeys.Indexes()) K.cmdFKeys.Item(I).OnKeyPress = [](int Key) { picKeyboard_KeyPress(Key); };
    for (ui::CommandButton* B : {&K.cmdFKeysDP, &K.cmdFKeysBksp, &K.cmdFkeysClear, &K.cmdFKeysEnter, &K.cmdFKeysKHz, &K.cmdFkeysMHz})
        B->OnKeyPress = [](int Key) { picKeyboard_KeyPress(Key); };
    K.lblFKeysDismiss.OnClick = [] { Hide(); };
    K.lblFKeysDismiss.OnMouseMove = [](int, int, double, double) {
        if (S) S->K.lblFKeysDismiss.SetForeColor(Red);
    };
    // The casts give the list one element type, as the handles are of different classes.
    for (ui::Control* Handle : {static_cast<ui::Control*>(&K.picKeyboard), static_cast<ui::Control*>(&K.picFKeysCaption),
                                static_cast<ui::Control*>(&K.lblFKeysCaption)}) {
        Handle->OnMouseDown = [](int, int, double X, double Y) {
            if (S) MouseDown(X, Y);
        };
        Handle->OnMouseUp = [](int, int, double, double) {
            if (S) MouseUp();
        };
        // The panel's own move handler is replaced after the loop; assigned earlier, it would be
        // overwritten here.
        Handle->OnMouseMove = [](int, int, double X, double Y) { MouseMove(X, Y); };
    }
    // The body also wakes the dismiss mark and takes the keys.
    K.picKeyboard.OnMouseMove = [](int, int, double X, double Y) {
        if (!S) return;
        S->K.lblFKeysDismiss.SetForeColor(Red);
        S->K.picKeyboard.SetFocus();
        MouseMove(X, Y);
    };
}

void Remove() { S.reset(); }

void cmdEnterFreq_Click() {
    if (!S) return;
    Controls& K = S->K;
    if (K.picKeyboard.Visible()) {
        Hide();
        return;
    }
    // Cleared on showing because Hide keeps the text: an entry left with Escape would otherwise
    // reappear.
    S->Text.clear();
    K.lblKeyFDisplay.SetCaption("");
    K.lblKeyFDisplay.SetForeColor(Red);
    K.lblFKeysDismiss.SetForeColor(Red);
    K.lblFKeysCaption.SetForeColor(White);
    K.picKeyboard.SetVisible(true);
    K.picKeyboard.SetFocus();
}

void EnterFrequency(int32_t Factor) {
    if (!S) return;
    // An empty entry only closes the panel, so a unit key pressed by mistake does not tune to
    // zero.
    if (!S->Text.empty()) {
        // One answer per entry, from the tuning core: an entry it cannot reach now (or one past
        // any frequency) leaves the receiver where it is, and the window says why.
        if (clsVFO* V = ReceiverObjects::VFO.get()) V->TryTunedFrequency(EntryValue(S->Text) * Factor);
        S->Text.clear();
        ShowEntry();
    }
    Hide();
}

void picKeyboard_KeyPress(int KeyAscii) {
    if (!S) return;
    if (KeyAscii >= '0' && KeyAscii <= '9') Append(std::string(1, static_cast<char>(KeyAscii)));
    // std::tolower is defined only for unsigned char values and EOF, so other codes pass
    // unchanged. Unit letters thus work in either case.
    const int Lower = KeyAscii > 0 && KeyAscii < 128 ? std::tolower(KeyAscii) : KeyAscii;
    // Digits get here too but match no case. The codes 13, 27 and 8 are Enter, Escape and
    // Backspace; Enter takes the entry as hertz.
    switch (Lower) {
    case 'c':
        S->Text.clear();
        ShowEntry();
        break;
    case 'm': EnterFrequency(10000000); break;
    case 'k': EnterFrequency(10000); break;
    case 'h':
    case 13: EnterFrequency(10); break;
    case '.': Append("."); break;
    case 27: Hide(); break;
    case 8:
        if (!S->Text.empty()) S->Text.pop_back();
        ShowEntry();
        break;
    default: break;
    }
}

}  // namespace FrequencyKeypad
