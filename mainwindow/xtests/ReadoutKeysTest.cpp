// Arrows and Ctrl+F over the readouts move the lit readout, the one the keys adjust.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <initializer_list>

#include "frame/core/SharedVars.h"
#include "mainwindow/xtests/MainWindowOnX.h"
#include "platform/ui/Units.h"
#include "spectrum/ReadoutTable.h"

namespace {

using namespace XInput;

class ReadoutKeysOnX : public MainWindowOnX {
protected:
    ui::Control& Readout(int16_t I) { return *CtlArray[static_cast<size_t>(I)].Control; }
    // Pixels of a readout's text nearer its focus colour than its normal colour (the text is
    // smoothed, so few pixels have the colour itself).
    int LitPixels(int16_t I) {
        const CtlArrayEntry& E = CtlArray[static_cast<size_t>(I)];
        const QColor Focus = ui::ToQColor(static_cast<uint32_t>(E.FocusColour));
        const QColor Normal = ui::ToQColor(static_cast<uint32_t>(E.NormalColour));
        auto Distance = [](const QColor& A, const QColor& B) {
            return std::abs(A.red() - B.red()) + std::abs(A.green() - B.green()) + std::abs(A.blue() - B.blue());
        };
        const QImage Shot = Grab(Readout(I));
        int N = 0;
        for (int Y = 0; Y < Shot.height(); ++Y)
            for (int X = 0; X < Shot.width(); ++X) {
                const QColor P = Shot.pixelColor(X, Y);
                if (std::max({P.red(), P.green(), P.blue()}) > 100 && Distance(P, Focus) < Distance(P, Normal)) ++N;
            }
        return N;
    }
};

TEST_F(ReadoutKeysOnX, TheReadoutTheKeysChooseIsLit) {
    ShowMain();
    ChooseDisplaySize(3);
    MoveTo(Readout(lblFilterHiIndex));
    ASSERT_EQ(HotReadout, lblFilterHiIndex);
    EXPECT_GT(LitPixels(lblFilterHiIndex), 3) << "the readout under the mouse is lit";

    struct Step {
        unsigned long Sym;
        std::initializer_list<unsigned long> Modifiers;
        int16_t Hot, Dark;
    };
    // The shortcut targets go RIT (greyed while RIT is off: it takes the keys, but its
    // colour does not show), the audio filter's high edge, its low edge.
    const Step Steps[] = {
        {XK::Right, {}, lblFilterLoIndex, lblFilterHiIndex},
        {XK::Left, {}, lblFilterHiIndex, lblFilterLoIndex},
        {'f', {XK::ControlL}, lblBFOIndex, lblFilterHiIndex},
        {'f', {XK::ControlL}, lblFilterHiIndex, lblBFOIndex},
        {'f', {XK::ControlL}, lblFilterLoIndex, lblFilterHiIndex},
    };
    for (const Step& S : Steps) {
        Key(S.Sym, S.Modifiers);
        EXPECT_EQ(HotReadout, S.Hot);
        if (Readout(S.Hot).Enabled()) {
            EXPECT_GT(LitPixels(S.Hot), 3) << "readout " << S.Hot << " has the keys but is not lit";
        }
        EXPECT_EQ(LitPixels(S.Dark), 0) << "readout " << S.Dark << " is still lit";
    }
    SavePicture(Grab(), "readout-keys");
}

}  // namespace
