// The S-meter as the screen shows it while the receiver runs.
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>
#include <regex>
#include <string>

#include "hardware/ReceiverObjects.h"
#include "hardware/clsVFO.h"
#include "mainwindow/xtests/MainWindowOnX.h"
#include "platform/ui/Units.h"

namespace {

constexpr uint32_t BarColour = 0x00FF00;

// The S step the meter's tool tip names ("... : S11 62.8dB"); 0 when there is none.
int TipStep(const std::string& Tip) {
    std::smatch M;
    return std::regex_search(Tip, M, std::regex(" : S(-?[0-9]+) ")) ? std::stoi(M[1]) : 0;
}

// The right edge of the bar: one past the last column holding the bar colour; 0 for no bar.
int BarEnd(const QImage& Strip) {
    for (int X = Strip.width() - 1; X >= 0; --X)
        for (int Y = 0; Y < Strip.height(); ++Y)
            if (Strip.pixelColor(X, Y) == ui::ToQColor(BarColour)) return X + 1;
    return 0;
}

class SMeterOnX : public MainWindowOnX {
protected:
    ui::PictureBox& Strip() { return K().picSmeter.Item(2); }
    // Waits until the meter has settled on a reading of the present signal: the same reading
    // above nothing in three looks a fifth of a second apart (or the last one after ten seconds).
    int SettledStep() {
        int Last = -1, Same = 0;
        PumpUntil(
            [&] {
                const int Step = TipStep(Strip().ToolTipText());
                Same = Step > 0 && Step == Last ? Same + 1 : 0;
                Last = Step;
                if (Same >= 2) return true;
                Pump(200);
                return false;
            },
            std::chrono::seconds(10));
        return Last;
    }
};

TEST_F(SMeterOnX, TheBarShowsTheLevelAndGrowsWithIt) {
    ShowMain();
    EXPECT_EQ(BarEnd(Grab(Strip())), 0) << "no bar before the receiver runs";
    const double Segment = Strip().Widget()->width() / 15.0;

    // The generator's strong station: one segment per S step of the tip.
    PowerOn();
    const int Step = SettledStep();
    SavePicture(Grab(K().picSmeter.Item(0)), "smeter-receiving");
    ASSERT_GT(Step, 1) << Strip().ToolTipText();
    EXPECT_NEAR(BarEnd(Grab(Strip())), std::min(Step, 15) * Segment, Segment / 2) << Strip().ToolTipText();

    // "Off" empties the strip: nothing is measured any more, and it stays empty.
    Click(K().optPwr.Item(1));
    ASSERT_FALSE(ReceiverRunning);
    EXPECT_TRUE(PumpUntil([&] { return BarEnd(Grab(Strip())) == 0; }, std::chrono::seconds(2))) << "the last bar stays after \"Off\"";
    Pump(1000);
    EXPECT_EQ(BarEnd(Grab(Strip())), 0) << "a bar came back while off";

    // Off, the meter keeps a reading given to it until given another.
    struct Case {
        float Level;
        int Segments;
    } Cases[] = {{0.0f, 0}, {20.0f, 5}, {1000.0f, 11}, {1.0e5f, 15}, {1.0e9f, 15}, {5.0f, 3}};
    for (const Case& C : Cases) {
        float Level = C.Level;
        Main.UpdateSMeter(Level);
        EXPECT_NEAR(BarEnd(Grab(Strip())), C.Segments * Segment, Segment / 2) << "level " << C.Level;
    }
}

}  // namespace
