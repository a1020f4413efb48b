/*
 * Computes a corrected reference clock from a station's published frequency and the frequency it
 * is now tuned at, and lets the user try it on the oscillator. Form_Load takes a snapshot of the
 * tuning and the starting clock, then puts the tuned frequency into the text box, whose change
 * handler computes the new clock and enables the buttons. Try and Apply write that clock to the
 * oscillator; Cancel, or closing by other means, writes the starting clock back. The snapshot is
 * not refreshed while the dialog is open, so repeated tries start from the same clock and do not
 * add up.
 */
#include "hardware/frmCalibrate.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <charconv>
#include <cmath>
#include <initializer_list>

#include "frame/core/Convert.h"
#include "frame/core/Format.h"
#include "frame/frmSupervisor.h"
#include "hardware/ReceiverObjects.h"
#include "hardware/clsOscillator.h"
#include "hardware/clsVFO.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Units.h"

namespace {

constexpr const char* FontName = "Tahoma";
constexpr double FontSize = 8.25;

// Plain comparison keeps the test free of the locale and of negative char values, for which
// std::isdigit is undefined.
bool IsDigit(char C) { return C >= '0' && C <= '9'; }

}  // namespace

// ---- TextBox ----------------------------------------------------------------------------

frmCalibrate::TextBox::TextBox(ui::Container& Parent, std::string Name) : ui::Control(Parent, std::move(Name)) {
    SetDefaultColours(ui::vbWindowBackground, ui::vbWindowText);
    Attach();
}

QWidget* frmCalibrate::TextBox::CreateWidget(QWidget* Parent) {
    auto* Edit = new QLineEdit(Parent);
    // textEdited fires for the user's typing but not for setText, so SetText has to run OnChange
    // itself, and a change from code runs it once.
    QObject::connect(Edit, &QLineEdit::textEdited, Edit, [S = Self(), Edit](const QString& Text) {
        auto* Box = static_cast<TextBox*>(Live(S, Edit));
        if (Box == nullptr) return;
        Box->Value = Text.toStdString();
        const std::function<void()> Handler = Box->OnChange;  // it may unload the form
        if (Handler) Handler();
    });
    QObject::connect(Edit, &QLineEdit::returnPressed, Edit, [S = Self(), Edit] {
        auto* Box = static_cast<TextBox*>(Live(S, Edit));
        if (Box == nullptr) return;
        const std::function<void()> Handler = Box->OnReturn;
        if (Handler) Handler();
    });
    return Edit;
}

// Text set while there was no widget is held in Value alone; it reaches the line edit here.
void frmCalibrate::TextBox::Realised() {
    if (auto* Edit = qobject_cast<QLineEdit*>(Widget())) Edit->setText(QString::fromStdString(Value));
}

void frmCalibrate::TextBox::SetText(std::string_view Text) {
    if (Text == Value) return;
    // Value changes before the handler runs, since the handler reads it back through Text.
    Value = Text;
    if (auto* Edit = qobject_cast<QLineEdit*>(Widget())) Edit->setText(QString::fromStdString(Value));
    const std::function<void()> Handler = OnChange;
    if (Handler) Handler();
}

// ---- frmCalibrate -----------------------------------------------------------------------

frmCalibrate::frmCalibrate(clsVFO* Tuning_)
    : ui::Form("frmCalibrate"),
      lblOfficialFreq(*this, "lblOfficialFreq"),
      txtOfficialFreq(*this, "txtOfficialFreq"),
      Label1(*this, "Label1"),
      lblCurrentTunedFreq(*this, "lblCurrentTunedFreq"),
      lblDDSClkInCurrent(*this, "lblDDSClkInCurrent"),
      lblDDSClkinNew(*this, "lblDDSClkinNew"),
      cmdTry(*this, "cmdTry"),
      cmdApply(*this, "cmdApply"),
      cmdCancel(*this, "cmdCancel"),
      GivenTuning(Tuning_) {
    SetBorderStyle(ui::BorderStyle::FixedToolWindow);
    SetControlBox(false);
    SetMinButton(false);
    SetMaxButton(false);
    SetShowInTaskbar(false);
    SetStartUpPosition(ui::StartUpPosition::CenterOwner);
    SetWidth(3855);
    SetHeight(3030);

    // Rows: caption, value, unit. The captions take from the values' room what the longest,
    // "DDS CLKIN (Current)", needs on one line in the font we ship.
    constexpr int LabelLeft = 120, LabelWidth = 1770, ValueLeft = 1920, ValueWidth = 1155, UnitLeft = 3135,
                  UnitWidth = 495, RowHeight = 285;
    struct Row {
        int CaptionIndex;  // -1: lblOfficialFreq
        const char* Caption;
        ui::Control* Value;
        int UnitIndex;
        const char* Unit;
        int Top;
    };
    const Row Rows[] = {
        {-1, "Official Freq", &txtOfficialFreq, 2, "Hz", 120},
        {0, "Current Tuned Freq", &lblCurrentTunedFreq, 1, "Hz", 540},
        {3, "DDS CLKIN (Current)", &lblDDSClkInCurrent, 4, "Hz", 960},
        {5, "DDS CLKIN (New)", &lblDDSClkinNew, 6, "Hz", 1380},
    };
    for (const Row& R : Rows) {
        // Label1 is filled out of order because the table fixes each index, not the row's
        // position; the first row's caption has a label of its own.
        ui::Label& Caption = R.CaptionIndex < 0 ? lblOfficialFreq : Label1.Add(R.CaptionIndex);
        Caption.SetCaption(R.Caption);
        Caption.Move(LabelLeft, R.Top + 30, LabelWidth, RowHeight);
        R.Value->Move(ValueLeft, R.Top, ValueWidth, RowHeight);
        ui::Label& Unit = Label1.Add(R.UnitIndex);
        Unit.SetCaption(R.Unit);
        Unit.Move(UnitLeft, R.Top + 30, UnitWidth, RowHeight);
    }
    for (ui::Label* Value : {&lblCurrentTunedFreq, &lblDDSClkInCurrent, &lblDDSClkinNew}) {
        Value->SetAlignment(ui::Alignment::Right);
        Value->SetCaption("88.888 888");
    }
    txtOfficialFreq.SetToolTipText("Published Frequency in Hz");
    lblOfficialFreq.SetToolTipText("Published Frequency in Hz");
    lblCurrentTunedFreq.SetToolTipText("Currently Tuned Frequency");

    constexpr int ButtonTop = 1920, ButtonWidth = 1095, ButtonHeight = 375;
    cmdTry.SetCaption("&Try It");
    cmdTry.Move(120, ButtonTop, ButtonWidth, ButtonHeight);
    cmdApply.SetCaption("&Apply");
    cmdApply.Move(1335, ButtonTop, ButtonWidth, ButtonHeight);
    cmdCancel.SetCaption("&Cancel");
    cmdCancel.Move(2550, ButtonTop, ButtonWidth, ButtonHeight);

    for (ui::Control* C : std::initializer_list<ui::Control*>{&lblOfficialFreq, &txtOfficialFreq, &lblCurrentTunedFreq,
                                                              &lblDDSClkInCurrent, &lblDDSClkinNew, &cmdTry, &cmdApply,
                                                              &cmdCancel})
        C->SetFont(FontName, FontSize, false);
    for (int I : Label1.Indexes()) Label1[I].SetFont(FontName, FontSize, false);

    txtOfficialFreq.OnChange = [this] { txtOfficialFreq_Change(); };
    txtOfficialFreq.OnReturn = [this] {
        if (cmdApply.Enabled()) cmdApply_Click();  // Apply is the default button
    };
    cmdTry.OnClick = [this] { cmdTry_Click(); };
    cmdApply.OnClick = [this] { cmdApply_Click(); };
    cmdCancel.OnClick = [this] { cmdCancel_Click(); };
}

frmCalibrate::~frmCalibrate() = default;

void frmCalibrate::ShowBordered(ui::Label& Value) {
    if (auto* Frame = qobject_cast<QFrame*>(Value.Widget())) Frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
}

void frmCalibrate::Form_Load() {
    SetCaption(std::string(frmSupervisor::ProductName) + " - Calibrate DDS CLKIN");
    for (ui::Label* Value : {&lblCurrentTunedFreq, &lblDDSClkInCurrent, &lblDDSClkinNew}) ShowBordered(*Value);
    if (auto* Button = qobject_cast<QPushButton*>(cmdApply.Widget())) Button->setDefault(true);

    // What an earlier showing left behind is cleared before anything is read.
    ApplyChanges = false;
    NewClockHz.reset();
    Tuning = GivenTuning != nullptr ? GivenTuning : ReceiverObjects::VFO.get();
    Oscillator = Tuning != nullptr ? Tuning->OscType : nullptr;

    HaveStartClock = false;
    TuningWord = 0;
    // Only a chip tuned by a word has a clock that calibration can correct.
    if (Oscillator != nullptr && !Oscillator->MaxClkIn().Offered()) Oscillator = nullptr;
    if (Oscillator != nullptr) {
        // Without a readable clock HaveStartClock stays false, which blocks the computation and
        // the writing back of StartClockHz.
        if (const auto Clock = Oscillator->ClkIn(); Clock.Ok()) {
            StartClockHz = Clock.Value();
            HaveStartClock = true;
        }
        // No answer counts as 0, the value the change handler takes to mean that nothing has been
        // sent yet.
        TuningWord = Oscillator->CurrentTuningWord().ValueOr(0);
    }
    // The tuning core counts in tenths of a hertz, the dialog in hertz: 71001000 becomes 7100100.
    TunedHz = Tuning != nullptr ? CLng(Tuning->TunedFrequency() / 10.0).value_or(0) : 0;
    IFHz = Tuning != nullptr ? Tuning->IFFrequency() : 0;
    CalibHz = Tuning != nullptr ? Tuning->CalibOffset() : 0;

    lblCurrentTunedFreq.SetCaption(Format(TunedHz, ValuePattern));
    lblDDSClkInCurrent.SetCaption(HaveStartClock ? Format(StartClockHz, ValuePattern) : "");
    lblDDSClkinNew.SetCaption("");
    // Disabled before the text is set, because setting it runs the change handler, which may
    // enable them again.
    cmdTry.SetEnabled(false);
    cmdApply.SetEnabled(false);

    const std::string Official = Str(TunedHz);
    if (txtOfficialFreq.Text() == Official)
        txtOfficialFreq_Change();  // the same text from an earlier showing raises no change
    else
        txtOfficialFreq.SetText(Official);
}

// Apply and Cancel unload from code after settling the clock themselves; restoring here as well
// would undo an Apply.
void frmCalibrate::Form_QueryUnload(int& /*Cancel*/, int UnloadMode) {
    // Closed other than by its buttons: nothing tried is kept.
    if (UnloadMode != ui::vbFormCode && HaveStartClock && Oscillator != nullptr) Oscillator->LetClkIn(StartClockHz);
}

// Scans for the longest leading number and converts just that stretch: 7 100 000.5 Hz packs to
// 7100000.5Hz and gives 7100000.5, while 12e+ gives 12 because no digit follows the exponent sign.
double frmCalibrate::ReadNumber(std::string_view Text) {
    std::string Packed;
    for (char C : Text)
        if (C != ' ' && C != '\t' && C != '\r' && C != '\n') Packed += C;
    size_t End = 0;
    if (End < Packed.size() && (Packed[End] == '+' || Packed[End] == '-')) ++End;
    const size_t Start = End;
    while (End < Packed.size() && IsDigit(Packed[End])) ++End;
    if (End < Packed.size() && Packed[End] == '.') ++End;
    while (End < Packed.size() && IsDigit(Packed[End])) ++End;
    // At least one digit must have been passed: 5. and .5 count, a sign or a point alone does not.
    const bool AnyDigit = End > Start && !(End == Start + 1 && Packed[Start] == '.');
    if (!AnyDigit) return 0;
    // An exponent counts only when digits follow it.
    if (End < Packed.size() && (Packed[End] == 'e' || Packed[End] == 'E')) {
        size_t E = End + 1;
        if (E < Packed.size() && (Packed[E] == '+' || Packed[E] == '-')) ++E;
        const size_t DigitsAt = E;
        while (E < Packed.size() && IsDigit(Packed[E])) ++E;
        if (E > DigitsAt) End = E;
    }
    // std::from_chars takes a minus sign but not a plus, so a plus is stepped over. Packed[0]
    // exists because a digit was found.
    const size_t From = Packed[0] == '+' ? 1 : 0;
    double Value = 0;
    const auto Result = std::from_chars(Packed.data() + From, Packed.data() + End, Value);
    // An overflowing number becomes infinity, so that it is not mistaken for an empty box, which
    // reads as 0.
    if (Result.ec != std::errc()) return Result.ec == std::errc::result_out_of_range ? HUGE_VAL : 0;
    return Value;
}

void frmCalibrate::txtOfficialFreq_Change() {
    const auto Official = CLng(ReadNumber(txtOfficialFreq.Text()));
    if (!Official) return;  // beyond 32 bits: no frequency at all
    OfficialHz = *Official;
    if (OfficialHz == 0) {
        ui::MsgBox("Official Frequency must not be ZERO", ui::vbOKOnly);
        return;
    }
    // The oscillator makes (tuned + calibration offset +/- IF) times the model's multipliers.
    // The station is heard at the shown frequency but sits at the official one: the clock is
    // off by the ratio of the two oscillator frequencies, in which the multipliers cancel.
    const bool HiSideLo = Tuning != nullptr && Tuning->HiSideLo;
    // With HiSideLo the oscillator runs above the station by IFHz, otherwise below it. The sums
    // are made in 64 bits because three 32-bit values could overflow.
    auto OscillatorHz = [&](int32_t Hz) {
        return HiSideLo ? int64_t{Hz} + CalibHz + IFHz : int64_t{Hz} + CalibHz - IFHz;
    };
    const int64_t F = OscillatorHz(OfficialHz), Tuned = OscillatorHz(TunedHz);
    if (F == 0 || Tuned == 0) return;
    // Before the oscillator has sent anything it is not where the tuned frequency says.
    if (TuningWord == 0 || Oscillator == nullptr || !HaveStartClock) return;

    // With HiSideLo, an IFHz of 12000, no calibration offset, 7100000 official and 7100100 tuned,
    // F is 7112000 and Tuned 7112100, so a clock of 100000000 becomes about 99998593.95. It comes
    // out lower because the station showed too high.
    const double Clock = StartClockHz * (static_cast<double>(F) / static_cast<double>(Tuned));
    NewClockHz = Clock;
    lblDDSClkinNew.SetCaption(Format(Clock, ValuePattern));
    const bool Usable = ClockUsable();
    cmdTry.SetEnabled(Usable);
    cmdApply.SetEnabled(Usable);
}

bool frmCalibrate::ClockUsable() const {
    if (Oscillator == nullptr || !NewClockHz || !std::isfinite(*NewClockHz) || !(*NewClockHz > 0)) return false;
    // A clock the chip would refuse, or one that leaves it nothing of the model's range, is no
    // calibration.
    const auto Max = Oscillator->MaxClkIn();
    const auto Min = Oscillator->MinClkIn();
    // A limit the oscillator cannot give is treated as no limit.
    return (!Max.Ok() || *NewClockHz <= Max.Value()) && (!Min.Ok() || *NewClockHz >= Min.Value());
}

// Leaves the dialog open and ApplyChanges false; since StartClockHz is untouched, Cancel can still
// go back after several tries.
void frmCalibrate::cmdTry_Click() {
    if (ClockUsable()) Oscillator->LetClkIn(*NewClockHz);
}

// Tests the clock itself as well as relying on the button state. ApplyChanges is set before Unload
// so that it is in place for whoever reads it once the form has closed.
void frmCalibrate::cmdApply_Click() {
    if (!ClockUsable()) return;
    Oscillator->LetClkIn(*NewClockHz);
    ApplyChanges = true;
    Unload();
}

void frmCalibrate::cmdCancel_Click() {
    // The clock is put back even when nothing was tried; without a starting clock there is nothing
    // to restore.
    if (HaveStartClock && Oscillator != nullptr) Oscillator->LetClkIn(StartClockHz);
    ApplyChanges = false;
    Unload();
}
