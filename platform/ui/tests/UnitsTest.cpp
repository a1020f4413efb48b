/*
 * Pins down the unit and colour conversions with tables of worked values. A twip is 1/1440 inch,
 * so pixels are twips * dpi / 1440, rounded to the nearest whole number with ties going to the
 * even one. Colours are integers with red in the lowest byte, then green, then blue. Desktop
 * colours are compared with the application's palette, and contrast ratios with a low and a high
 * bound.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QScreen>
#include <cmath>
#include <ostream>

#include "platform/ui/Units.h"

namespace {

struct TwipCase {
    double Twips;
    double Dpi;
    int Pixels;
};

// GoogleTest finds this overload through the type's namespace and uses it to describe a failing
// case instead of dumping its bytes.
void PrintTo(const TwipCase& C, std::ostream* Os) { *Os << C.Twips << " twips at " << C.Dpi << " dpi"; }

class TwipsToPixelsTable : public testing::TestWithParam<TwipCase> {};

TEST_P(TwipsToPixelsTable, RoundsToNearestTiesToEven) {
    const TwipCase C = GetParam();
    EXPECT_EQ(ui::TwipsToPixels(C.Twips, C.Dpi), C.Pixels);
}

// At 96 dpi a pixel is 15 twips, so 7 twips (0.47) give 0 and 8 (0.53) give 1. At 120 dpi it is 12
// twips, so 15 twips (1.25) give 1.
INSTANTIATE_TEST_SUITE_P(Table, TwipsToPixelsTable,
                         testing::Values(TwipCase{0, 96, 0}, TwipCase{15, 96, 1}, TwipCase{7, 96, 0},
                                         TwipCase{8, 96, 1}, TwipCase{22.5, 96, 2},  // 1.5 -> 2
                                         TwipCase{37.5, 96, 2},                      // 2.5 -> 2
                                         TwipCase{1440, 96, 96}, TwipCase{6660, 96, 444}, TwipCase{-15, 96, -1},
                                         TwipCase{1440, 120, 120}, TwipCase{12, 120, 1}, TwipCase{15, 120, 1}));

TEST(Units, PixelsToTwipsAndBack) {
    for (const double Dpi : {96.0, 120.0, 144.0}) {
        for (int Px = -3; Px < 2000; Px += 7) {
            // A pixel is exactly 15, 12 or 10 twips at these resolutions, so the whole-number
            // result loses nothing and the way back is exact.
            const int Tw = ui::PixelsToTwips(Px, Dpi);
            EXPECT_EQ(ui::TwipsToPixels(Tw, Dpi), Px) << Dpi << " dpi, " << Px << " px";
        }
    }
    EXPECT_EQ(ui::PixelsToTwips(1, 96), 15);
    EXPECT_EQ(ui::PixelsToTwips(1, 120), 12);
}

TEST(Units, ScreenConversionUsesTheScreensDpi) {
    const QScreen* S = QGuiApplication::primaryScreen();
    ASSERT_NE(S, nullptr);
    const double Dpi = S->logicalDotsPerInchX();
    EXPECT_DOUBLE_EQ(ui::TwipsPerPixelX(), 1440.0 / Dpi);
    // 1440 twips are one inch, so the result is the dpi itself, rounded as in the table.
    EXPECT_EQ(ui::TwipsToPixelsX(1440), static_cast<int>(std::nearbyint(Dpi)));
}

struct ColourCase {
    uint32_t Bgr;
    int R, G, B;
};

void PrintTo(const ColourCase& C, std::ostream* Os) { *Os << std::hex << C.Bgr; }

class ColourTable : public testing::TestWithParam<ColourCase> {};

TEST_P(ColourTable, BgrToQColorAndBack) {
    const ColourCase C = GetParam();
    const QColor Q = ui::ToQColor(C.Bgr);
    EXPECT_EQ(Q.red(), C.R);
    EXPECT_EQ(Q.green(), C.G);
    EXPECT_EQ(Q.blue(), C.B);
    EXPECT_EQ(Q.alpha(), 255);
    // Only the low 24 bits come back: 0x7F0000FF returns as 0x0000FF, and its top byte does not
    // become alpha either.
    EXPECT_EQ(ui::FromQColor(Q), C.Bgr & 0xFFFFFFu);
    EXPECT_EQ(ui::RGB(C.R, C.G, C.B), C.Bgr & 0xFFFFFFu);
}

INSTANTIATE_TEST_SUITE_P(Table, ColourTable,
                         testing::Values(ColourCase{0x000000, 0, 0, 0}, ColourCase{0x0000FF, 255, 0, 0},
                                         ColourCase{0x00FF00, 0, 255, 0}, ColourCase{0xFF0000, 0, 0, 255},
                                         ColourCase{0x8080FF, 255, 128, 128}, ColourCase{0x123456, 0x56, 0x34, 0x12},
                                         ColourCase{0xFFFFFF, 255, 255, 255},
                                         ColourCase{0x7F0000FF, 255, 0, 0}));  // top byte ignored

TEST(Units, DesktopColoursFollowThePalette) {
    const QPalette P = QGuiApplication::palette();
    // These constants stand for palette roles, not fixed colours, so the expected values are read
    // from the running palette. Note that vbWindowText pairs with Text, not WindowText.
    EXPECT_EQ(ui::ToQColor(ui::vbButtonFace), P.color(QPalette::Active, QPalette::Button));
    EXPECT_EQ(ui::ToQColor(ui::vbWindowText), P.color(QPalette::Active, QPalette::Text));
    EXPECT_EQ(ui::ToQColor(ui::vbWindowBackground), P.color(QPalette::Active, QPalette::Base));
}

}  // namespace

TEST(Units, ContrastRatioTellsReadableColours) {
    // The bounds fit the usual (lighter + 0.05) / (darker + 0.05) on relative luminance: black on
    // white is 1.05 / 0.05 = 21, and equal colours give 1.
    struct Case {
        uint32_t Text, Back;
        double Low, High;
    } Cases[] = {
        {0x000000, 0xFFFFFF, 20.99, 21.01},  // black on white, either way round
        {0xFFFFFF, 0x000000, 20.99, 21.01},
        {0x00FFFF, 0xFFFFFF, 1.0, 1.1},      // yellow on white: unreadable
        {0x00FFFF, 0x000000, 19.0, 20.0},    // yellow on black
        {0x123456, 0x123456, 1.0, 1.0},
    };
    for (const Case& C : Cases) {
        const double R = ui::ContrastRatio(C.Text, C.Back);
        EXPECT_GE(R, C.Low) << std::hex << C.Text << " on " << C.Back;
        EXPECT_LE(R, C.High) << std::hex << C.Text << " on " << C.Back;
    }
}
