#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QWidget>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <utility>
#include <vector>
#include <string>

#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "platform/ui/PictureBox.h"
#include "platform/ui/Units.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowPicture.h"

namespace {

constexpr uint32_t Black = 0x000000, White = 0xFFFFFF;
constexpr int PicW = 100, PicH = 80;  // pixels

class PictureBoxTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(F.Load());
        Pic.Move(0, 0, ui::PixelsToTwipsX(PicW), ui::PixelsToTwipsY(PicH));
        Pic.SetBackColor(Black);
        Pic.SetForeColor(White);
        Pic.Cls();
    }
    void TearDown() override {
        F.Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    uint32_t At(int X, int Y) { return ui::FromQColor(Pic.Image().pixelColor(X, Y)) & 0xFFFFFF; }
    // Bounding box of the pixels that are not Back.
    QRect Ink(uint32_t Back = Black) {
        QRect R;
        for (int Y = 0; Y < PicH; ++Y)
            for (int X = 0; X < PicW; ++X)
                if (At(X, Y) != Back) R = R.united(QRect(X, Y, 1, 1));
        return R;
    }
    void SetScale(double L, double T, double W, double H) {
        Pic.SetScaleLeft(L);
        Pic.SetScaleTop(T);
        ASSERT_TRUE(Pic.SetScaleWidth(W));
        ASSERT_TRUE(Pic.SetScaleHeight(H));
    }
    ui::Form F{"frmDraw"};
    ui::PictureBox Pic{F, "picScope"};
};

// ---- scale --------------------------------------------------------------------------------

TEST_F(PictureBoxTest, UserScaleMapsPointsToPixels) {
    struct Case {
        double L, T, W, H;  // scale
        double X, Y;        // user point
        double Px, Py;      // expected pixel
    };
    const Case Cases[] = {
        {0, 0, PicW, PicH, 10, 20, 10, 20},          // the pixel scale
        {1000, 0, 2000, 8, 1500, 2, 25, 20},         // offset horizontal scale
        {0, 5, 100, -5, 0, 5, 0, 0},                 // upward axis: top edge
        {0, 5, 100, -5, 0, 0, 0, 80},                // ... bottom edge
        {0, 5, 100, -5, 0, 2.5, 0, 40},              // ... half way up
        {-1, 1, 2, -2, 0, 0, 50, 40},                // centred axes (phase view)
        {100, 0, -100, 80, 75, 0, 25, 0},            // negative width runs right to left
    };
    for (const Case& C : Cases) {
        SetScale(C.L, C.T, C.W, C.H);
        EXPECT_DOUBLE_EQ(Pic.XToPixel(C.X), C.Px) << C.L << " " << C.W;
        EXPECT_DOUBLE_EQ(Pic.YToPixel(C.Y), C.Py) << C.T << " " << C.H;
        EXPECT_DOUBLE_EQ(Pic.XFromPixel(C.Px), C.X);
        EXPECT_DOUBLE_EQ(Pic.YFromPixel(C.Py), C.Y);
        EXPECT_EQ(Pic.ScaleMode(), ui::vbUser);
    }
}

TEST_F(PictureBoxTest, PixelScaleFollowsTheSizeUntilAUserScaleIsSet) {
    EXPECT_EQ(Pic.ScaleMode(), ui::vbPixels);
    EXPECT_EQ(Pic.ScaleWidth(), PicW);
    EXPECT_EQ(Pic.ScaleHeight(), PicH);
    // Setting one property keeps the others.
    Pic.SetScaleTop(5);
    EXPECT_EQ(Pic.ScaleWidth(), PicW);
    EXPECT_EQ(Pic.ScaleHeight(), PicH);
    EXPECT_EQ(Pic.ScaleTop(), 5);
    // A zero or non-finite extent is refused.
    EXPECT_FALSE(Pic.SetScaleWidth(0));
    EXPECT_FALSE(Pic.SetScaleHeight(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(Pic.ScaleWidth(), PicW);
    Pic.SetScaleMode(ui::vbPixels);
    EXPECT_EQ(Pic.ScaleTop(), 0);
}

// ---- lines and boxes ----------------------------------------------------------------------

TEST_F(PictureBoxTest, LineLeavesOutItsLastPixelAndBoxCoversBothCorners) {
    struct Case {
        int X1, Y1, X2, Y2;
        QRect Pixels;
    };
    const Case Cases[] = {
        {2, 5, 8, 5, QRect(2, 5, 6, 1)},  // right
        {8, 5, 2, 5, QRect(3, 5, 6, 1)},  // left
        {5, 2, 5, 8, QRect(5, 2, 1, 6)},  // down
        {5, 8, 5, 2, QRect(5, 3, 1, 6)},  // up
        {4, 4, 4, 4, QRect()},            // a point: nothing
    };
    for (const Case& C : Cases) {
        Pic.Cls();
        Pic.Line(C.X1, C.Y1, C.X2, C.Y2);
        EXPECT_EQ(Ink(), C.Pixels) << C.X1 << "," << C.Y1 << " -> " << C.X2 << "," << C.Y2;
        EXPECT_EQ(Pic.CurrentX(), C.X2);
        EXPECT_EQ(Pic.CurrentY(), C.Y2);
    }
    // A slanted line starts on its first point and stops short of its last, either way.
    for (const bool Reverse : {false, true}) {
        Pic.Cls();
        if (Reverse) Pic.Line(16, 14, 10, 10);
        else Pic.Line(10, 10, 16, 14);
        EXPECT_EQ(At(Reverse ? 16 : 10, Reverse ? 14 : 10), White) << Reverse;
        EXPECT_EQ(At(Reverse ? 10 : 16, Reverse ? 10 : 14), Black) << Reverse;
    }

    Pic.Cls();
    Pic.Box(14, 12, 10, 10);  // corners in either order
    EXPECT_EQ(Ink(), QRect(QPoint(10, 10), QPoint(14, 12)));
    for (int Y = 10; Y <= 12; ++Y)
        for (int X = 10; X <= 14; ++X) EXPECT_EQ(At(X, Y), White) << X << "," << Y;

    Pic.Cls();
    Pic.Box(10, 10, 14, 12, false);
    EXPECT_EQ(Ink(), QRect(QPoint(10, 10), QPoint(14, 12)));
    EXPECT_EQ(At(12, 11), Black);  // only the outline

    // Far outside the picture: clipped to it.
    Pic.Box(-1e7, -1e7, 1e7, 1e7);
    EXPECT_EQ(Ink(White), QRect());
    EXPECT_EQ(At(0, 0), White);
}

TEST_F(PictureBoxTest, LinesAndBoxesLandInUserUnitsWithAnUpwardAxis) {
    SetScale(0, 5, 10, -5);  // 10 px per unit across, 16 px per unit up
    Pic.Line(1, 2.5, 5, 2.5);
    EXPECT_EQ(Ink(), QRect(10, 40, 40, 1));
    Pic.Cls();
    Pic.Box(2, 0.5, 3, 1, true, 0x0000FF);  // red, explicit colour
    EXPECT_EQ(Ink(), QRect(QPoint(20, 64), QPoint(30, 72)));
    EXPECT_EQ(At(25, 70), 0x0000FFu);
}

TEST_F(PictureBoxTest, DrawModesCombinePenAndPixel) {
    struct Case {
        int Mode;
        uint32_t Back, Pen;
    };
    auto Expected = [](int Mode, uint32_t B, uint32_t P) -> uint32_t {
        switch (Mode) {
            case ui::vbMergeNotPen: return (B | ~P) & 0xFFFFFF;
            case ui::vbNotXorPen: return ~(B ^ P) & 0xFFFFFF;
            default: return P;
        }
    };
    const Case Cases[] = {
        {ui::vbCopyPen, 0x123456, 0x00C0C0},    {ui::vbMergeNotPen, 0x000000, 0x00FF00},
        {ui::vbMergeNotPen, 0x102030, 0x0F0F0F}, {ui::vbMergeNotPen, 0xFFFFFF, 0x808080},
        {ui::vbNotXorPen, 0x000000, 0x0000FF},   {ui::vbNotXorPen, 0x123456, 0xA5A5A5},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message() << "mode " << C.Mode << " back " << std::hex << C.Back << " pen " << C.Pen);
        Pic.SetBackColor(C.Back);
        Pic.Cls();
        Pic.SetForeColor(C.Pen);
        ASSERT_TRUE(Pic.SetDrawMode(C.Mode));
        Pic.Box(10, 10, 12, 12);
        Pic.Line(20, 20, 30, 20);
        EXPECT_EQ(At(11, 11), Expected(C.Mode, C.Back, C.Pen));
        EXPECT_EQ(At(25, 20), Expected(C.Mode, C.Back, C.Pen));
        EXPECT_EQ(qAlpha(Pic.Image().pixel(11, 11)), 255);  // stays an opaque image
        EXPECT_EQ(qAlpha(Pic.Image().pixel(25, 20)), 255);
        EXPECT_EQ(At(50, 50), C.Back);
        if (C.Mode == ui::vbNotXorPen) {
            // The same marker drawn again takes itself away.
            Pic.Box(10, 10, 12, 12);
            Pic.Line(20, 20, 30, 20);
            EXPECT_EQ(Ink(C.Back), QRect());
        }
    }
    EXPECT_FALSE(Pic.SetDrawMode(7));
    EXPECT_EQ(Pic.DrawMode(), ui::vbNotXorPen);
}

TEST_F(PictureBoxTest, NotXorPolylineKeepsItsJoints) {
    ASSERT_TRUE(Pic.SetDrawMode(ui::vbNotXorPen));
    Pic.SetForeColor(Black);  // not-xor with black inverts
    Pic.SetCurrentX(10);
    Pic.SetCurrentY(10);
    Pic.LineTo(20, 10);
    Pic.LineTo(20, 20);
    Pic.LineTo(10, 20);
    Pic.LineTo(10, 10);  // closed: up and left too
    // Every corner is drawn once, so none cancels itself.
    for (const QPoint Corner : {QPoint(10, 10), QPoint(20, 10), QPoint(20, 20), QPoint(10, 20)})
        EXPECT_EQ(At(Corner.x(), Corner.y()), White) << Corner.x() << "," << Corner.y();
    EXPECT_EQ(At(15, 10), White);
    EXPECT_EQ(At(20, 15), White);
    EXPECT_EQ(At(15, 20), White);
    EXPECT_EQ(At(10, 15), White);
    EXPECT_EQ(Ink(), QRect(QPoint(10, 10), QPoint(20, 20)));
    EXPECT_EQ(At(15, 15), Black);
}

TEST_F(PictureBoxTest, DrawWidthIsInPixels) {
    for (int Width : {1, 3, 5}) {
        Pic.Cls();
        Pic.SetDrawWidth(Width);
        Pic.Line(10, 40, 90, 40);
        int Rows = 0;
        for (int Y = 0; Y < PicH; ++Y) Rows += At(50, Y) == White;
        EXPECT_EQ(Rows, Width);
        EXPECT_EQ(At(50, 40), White);
    }
    Pic.SetDrawWidth(0);
    EXPECT_EQ(Pic.DrawWidth(), 5);
}

// ---- current position ---------------------------------------------------------------------

TEST_F(PictureBoxTest, LinesContinueFromTheLastPointDrawn) {
    SetScale(0, 5, 10, -5);
    Pic.SetCurrentX(0);
    Pic.SetCurrentY(0.5);  // row 72
    Pic.LineTo(2, 0.5);    // to column 20
    // A point that cannot be drawn (log of zero) is skipped: the next line starts at (2, 0.5).
    Pic.LineTo(3, -std::numeric_limits<double>::infinity());
    Pic.LineTo(4, std::nan(""));
    Pic.LineTo(1e300, 1);
    EXPECT_EQ(Pic.CurrentX(), 2);
    EXPECT_EQ(Pic.CurrentY(), 0.5);
    Pic.LineTo(2, 2.5);  // up to row 40
    EXPECT_EQ(Ink(), QRect(QPoint(0, 41), QPoint(20, 72)));  // up to, not on, row 40
    EXPECT_EQ(At(20, 60), White);
    EXPECT_EQ(Pic.CurrentY(), 2.5);
}

TEST_F(PictureBoxTest, ClsClearsToBackColorAndResetsThePosition) {
    SetScale(-3, 7, 6, -7);
    Pic.Line(-3, 7, 3, 0);
    Pic.SetBackColor(0x404040);
    Pic.Cls();
    EXPECT_EQ(Ink(0x404040), QRect());
    EXPECT_EQ(Pic.CurrentX(), -3);
    EXPECT_EQ(Pic.CurrentY(), 7);
}

// ---- text ---------------------------------------------------------------------------------

TEST_F(PictureBoxTest, PrintPlacesTextAtTheCurrentPositionInUserUnits) {
    Pic.SetFont("DejaVu Sans", 8, false);
    SetScale(0, 5, 10, -5);  // 10 px per unit across, 16 px per unit up
    QImage Probe(1, 1, QImage::Format_RGB32);
    Probe.setDotsPerMeterX(static_cast<int>(std::lround(1440.0 / ui::TwipsPerPixelX() / 0.0254)));
    Probe.setDotsPerMeterY(static_cast<int>(std::lround(1440.0 / ui::TwipsPerPixelY() / 0.0254)));
    QFont Font("DejaVu Sans");
    Font.setPointSizeF(8);
    const QFontMetricsF M(Font, &Probe);
    const double Wpx = M.horizontalAdvance("000"), Hpx = M.height();

    const double Tw = Pic.TextWidth("000"), Th = Pic.TextHeight("000");
    EXPECT_NEAR(Tw, Wpx / 10, 0.3);
    EXPECT_NEAR(Th, -Hpx / 16, 0.15);  // signed like ScaleHeight
    EXPECT_LT(Th, 0);

    Pic.SetCurrentX(2);  // column 20
    Pic.SetCurrentY(4);  // row 16
    Pic.Print("000", false);
    EXPECT_DOUBLE_EQ(Pic.CurrentX(), 2 + Tw);
    EXPECT_DOUBLE_EQ(Pic.CurrentY(), 4);
    const QRect R = Ink();
    ASSERT_FALSE(R.isEmpty());
    EXPECT_GE(R.left(), 19);
    EXPECT_LE(R.right(), 20 + Wpx + 1);
    EXPECT_GE(R.top(), 15);
    EXPECT_LE(R.bottom(), 16 + Hpx + 1);
    EXPECT_GT(R.width(), Wpx * 0.6);
    EXPECT_GT(R.height(), Hpx * 0.4);

    Pic.Print("1");
    EXPECT_EQ(Pic.CurrentX(), 0);
    EXPECT_DOUBLE_EQ(Pic.CurrentY(), 4 + Th);  // one text line further down
}

TEST_F(PictureBoxTest, TextMeasuresFollowTheFont) {
    Pic.SetFont("DejaVu Sans", 8, false);
    const double Small = Pic.TextHeight("0"), SmallW = Pic.TextWidth("00");
    Pic.SetFont("DejaVu Sans", 16, false);
    EXPECT_NEAR(Pic.TextHeight("0") / Small, 2.0, 0.25);
    EXPECT_NEAR(Pic.TextWidth("00") / SmallW, 2.0, 0.25);
    EXPECT_NEAR(Pic.TextWidth("0000"), 2 * Pic.TextWidth("00"), 0.01);
}

// ---- one painter across drawing calls -----------------------------------------------------------

// Drawing keeps one painter open between calls; reading the image in between (which closes
// it) must give the same pixels, in every drawing mode and direction.
TEST_F(PictureBoxTest, APolylineDrawsTheSameWithOrWithoutReadsInBetween) {
    ui::PictureBox Other{F, "picOther"};
    Other.Move(0, 0, ui::PixelsToTwipsX(PicW), ui::PixelsToTwipsY(PicH));
    std::mt19937 Random(7);
    std::uniform_real_distribution<double> X(-5, PicW + 5), Y(-5, PicH + 5);
    std::vector<std::pair<double, double>> Points(400);
    for (auto& P : Points) P = {X(Random), Y(Random)};
    for (int Mode : {ui::vbCopyPen, ui::vbNotXorPen, ui::vbMergeNotPen}) {
        for (ui::PictureBox* P : {&Pic, &Other}) {
            P->SetBackColor(0x203040);
            P->SetForeColor(0x80C0F0);
            P->Cls();
            P->SetDrawMode(Mode);
            P->SetCurrentX(Points[0].first);
            P->SetCurrentY(Points[0].second);
        }
        for (size_t i = 1; i < Points.size(); ++i) {
            Pic.LineTo(Points[i].first, Points[i].second);
            Other.LineTo(Points[i].first, Points[i].second);
            if (i % 50 == 0) Pic.Print("8", false);
            if (i % 50 == 0) Other.Print("8", false);
            (void)Other.Image();  // closes its painter after every segment
        }
        EXPECT_TRUE(Pic.Image() == Other.Image()) << "draw mode " << Mode;
    }
}

// ---- batched polylines, raster operations on this thread, kept images ---------------------

// Traces go through PolylineTo: it must set exactly the pixels the same LineTo calls set one by
// one, whatever the points do (leave the picture, repeat, turn back, cannot be drawn).
TEST_F(PictureBoxTest, PolylineToSetsThePixelsOfItsLinesOneByOne) {
    ui::PictureBox Other{F, "picOther"};
    Other.Move(0, 0, ui::PixelsToTwipsX(PicW), ui::PixelsToTwipsY(PicH));
    const double Inf = std::numeric_limits<double>::infinity();
    std::mt19937 Random(11);
    struct Case {
        const char* Name;
        std::function<QPointF(int)> Point;
        int Count;
    };
    std::uniform_real_distribution<double> Wide(-30, PicW + 30), Tall(-30, PicH + 30), Near(-3, 3);
    const Case Cases[] = {
        {"trace", [&](int j) { return QPointF(j, 40 + 15 * std::sin(j * 0.7) + Near(Random)); }, PicW},
        {"steep", [&](int j) { return QPointF(j * 1.0009, Tall(Random)); }, PicW},
        {"backwards", [&](int j) { return QPointF(PicW - j * 0.5, 20 + Near(Random) * 5); }, 2 * PicW},
        {"anywhere", [&](int) { return QPointF(Wide(Random), Tall(Random)); }, 300},
        {"repeats", [&](int j) { return QPointF(j / 3, 40 + (j / 5) % 7); }, 3 * PicW},
        {"gaps", [&](int j) { return QPointF(j, j % 9 == 4 ? -Inf : (j % 13 == 6 ? 1e300 : 30 + j % 17)); }, PicW},
    };
    for (const Case& C : Cases) {
        for (int Width : {1, 2}) {
            std::vector<QPointF> Points;
            for (int j = 0; j < C.Count; ++j) Points.push_back(C.Point(j));
            for (ui::PictureBox* P : {&Pic, &Other}) {
                P->SetBackColor(0x203040);
                P->Cls();
                P->SetDrawWidth(Width);
                P->SetCurrentX(Points[0].x());
                P->SetCurrentY(Points[0].y());
            }
            Pic.SetForeColor(0x80C0F0);
            for (size_t k = 1; k < Points.size(); ++k) Pic.LineTo(Points[k].x(), Points[k].y(), 0x10E030);
            Other.SetForeColor(0x80C0F0);
            Other.PolylineTo(std::span<const QPointF>(Points).subspan(1), 0x10E030);
            const QImage& Want = Pic.Image();
            const QImage& Got = Other.Image();
            int Differ = 0;
            QPoint First;
            for (int Y = 0; Y < PicH; ++Y)
                for (int X = 0; X < PicW; ++X)
                    if (Want.pixel(X, Y) != Got.pixel(X, Y) && Differ++ == 0) First = QPoint(X, Y);
            EXPECT_EQ(Differ, 0) << C.Name << ", width " << Width << ", first at " << First.x() << "," << First.y();
            EXPECT_EQ(Pic.CurrentX(), Other.CurrentX()) << C.Name;
            EXPECT_EQ(Pic.CurrentY(), Other.CurrentY()) << C.Name;
        }
    }
    // From a current position that cannot be drawn, nothing is drawn and it stays.
    Other.Cls();
    const QImage Clear = Other.Image().copy();
    Other.SetCurrentX(Inf);
    const QPointF Two[] = {{10, 10}, {50, 50}};
    Other.PolylineTo(Two);
    EXPECT_EQ(Other.CurrentX(), Inf);
    EXPECT_TRUE(Other.Image() == Clear);
}

// Qt shares a raster-op fill of many rows out to its global thread pool and waits for it; the
// filter box and the notch marker are drawn on every spectrum frame, so they must not wake it.
// The pixels are those of the same painter calls made in one piece.
TEST_F(PictureBoxTest, RasterOpsOfManyRowsStayOnThisThreadWithTheSamePixels) {
    auto PooledThreads = [] {
        int N = 0;
        for (const auto& T : std::filesystem::directory_iterator("/proc/self/task"))
            if (testsupport::ReadFile(T.path() / "comm").rfind("Thread (pooled)", 0) == 0) ++N;
        return N;
    };
    constexpr int TallW = 400, TallH = 300;
    ui::PictureBox Tall{F, "picTall"};
    Tall.Move(0, 0, ui::PixelsToTwipsX(TallW), ui::PixelsToTwipsY(TallH));
    Tall.SetBackColor(0x102030);
    Tall.Cls();
    for (int X = 0; X < TallW; X += 7) Tall.Line(X, 0, TallW - X, TallH - 1, 0x30C050);
    QImage Expected = Tall.Image().copy();
    const int Before = PooledThreads();

    Tall.SetDrawMode(ui::vbMergeNotPen);
    Tall.Box(50, -5, 150, TallH + 5, true, 0x9595FF);
    Tall.SetDrawMode(ui::vbNotXorPen);
    Tall.Line(200, 0, 200, TallH - 1, 0xC0FF60);
    Tall.SetDrawWidth(7);
    Tall.Line(300, 0, 300, TallH - 1, 0xC0FF60);
    const QImage Drawn = Tall.Image().copy();
    EXPECT_EQ(PooledThreads(), Before);

    {
        QPainter P(&Expected);
        P.setCompositionMode(QPainter::RasterOp_NotSourceOrDestination);
        P.fillRect(QRect(QPoint(50, -1), QPoint(150, TallH)), QColor(0xFF, 0x95, 0x95));
        P.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
        QPen Thin(QColor(0x60, 0xFF, 0xC0), 1);
        Thin.setCapStyle(Qt::FlatCap);  // downwards: the end pixel left out
        P.setPen(Thin);
        P.drawLine(200, 0, 200, TallH - 1);
        QPen Wide(QColor(0x60, 0xFF, 0xC0), 7);
        Wide.setCapStyle(Qt::RoundCap);
        P.setPen(Wide);
        P.drawLine(300, 0, 300, TallH - 1);
    }
    int Differ = 0;
    for (int Y = 0; Y < TallH; ++Y)
        for (int X = 0; X < TallW; ++X) Differ += Drawn.pixel(X, Y) != Expected.pixel(X, Y);
    EXPECT_EQ(Differ, 0);
}

TEST_F(PictureBoxTest, AKeptImageComesBackUntilTheSizeChanges) {
    Pic.RestoreKeptImage();  // nothing kept yet: no change
    EXPECT_EQ(Ink(), QRect());
    Pic.Line(10, 10, 60, 50);
    Pic.KeepImage();
    const QImage Kept = Pic.Image().copy();
    Pic.Box(0, 0, 99, 79, true);
    EXPECT_TRUE(Pic.RestoreKeptImage());
    EXPECT_TRUE(Pic.Image() == Kept);
    // Another picture of the same size takes the copy too; one of another size does not.
    ui::PictureBox Twin{F, "picTwin"};
    Twin.Move(0, 0, ui::PixelsToTwipsX(PicW), ui::PixelsToTwipsY(PicH));
    EXPECT_TRUE(Twin.RestoreKeptImageOf(Pic));
    EXPECT_TRUE(Twin.Image() == Kept);
    Twin.Move(0, 0, ui::PixelsToTwipsX(PicW / 2), ui::PixelsToTwipsY(PicH));
    EXPECT_FALSE(Twin.RestoreKeptImageOf(Pic));
    Pic.Move(0, 0, ui::PixelsToTwipsX(PicW + 10), ui::PixelsToTwipsY(PicH));
    EXPECT_FALSE(Pic.RestoreKeptImage());
    Pic.Move(0, 0, ui::PixelsToTwipsX(PicW), ui::PixelsToTwipsY(PicH));
    Pic.DropKeptImage();
    EXPECT_FALSE(Pic.RestoreKeptImage());
}

TEST_F(PictureBoxTest, ClsAndResizeAfterDrawingStartAfresh) {
    Pic.Line(10, 10, 60, 10);
    Pic.Cls();
    EXPECT_EQ(Ink(), QRect());
    Pic.Line(10, 10, 60, 10);
    Pic.SetWidth(ui::PixelsToTwipsX(PicW + 10));
    Pic.Line(10, 20, 60, 20);
    EXPECT_EQ(Pic.Image().width(), PicW + 10);
    EXPECT_EQ(At(30, 10), White);
    EXPECT_EQ(At(30, 20), White);
}

// ---- persistence and screen ---------------------------------------------------------------

TEST_F(PictureBoxTest, TheImageOutlivesUnloadAndIsShownByTheWidget) {
    Pic.SetAutoRedraw(true);
    Pic.Box(5, 5, 9, 9);
    F.Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Pic.Widget(), nullptr);
    Pic.Line(20, 5, 30, 5);  // drawing goes on without a window
    ASSERT_TRUE(F.Load());
    Pic.SetAutoRedraw(false);
    ASSERT_NE(Pic.Widget(), nullptr);
    const QImage Shown = Pic.Widget()->grab().toImage();
    EXPECT_EQ(ui::FromQColor(Shown.pixelColor(7, 7)) & 0xFFFFFF, White);
    EXPECT_EQ(ui::FromQColor(Shown.pixelColor(25, 5)) & 0xFFFFFF, White);
    EXPECT_EQ(ui::FromQColor(Shown.pixelColor(50, 50)) & 0xFFFFFF, Black);
}

TEST_F(PictureBoxTest, GrowingKeepsTheDrawingAndFillsWithBackColor) {
    Pic.Box(5, 5, 9, 9);
    Pic.SetBackColor(0x202020);
    Pic.SetWidth(ui::PixelsToTwipsX(PicW + 20));
    EXPECT_EQ(Pic.Image().width(), PicW + 20);
    EXPECT_EQ(At(7, 7), White);
    EXPECT_EQ(At(50, 50), Black);
    EXPECT_EQ(ui::FromQColor(Pic.Image().pixelColor(PicW + 10, 50)) & 0xFFFFFF, 0x202020u);
    EXPECT_EQ(Pic.ScaleWidth(), PicW + 20);  // pixel scale follows
}

TEST_F(PictureBoxTest, ZOrderAndVisibilityDecideWhatIsOnTop) {
    ui::PictureBox Other(F, "picScope1");
    Other.Move(0, 0, ui::PixelsToTwipsX(PicW), ui::PixelsToTwipsY(PicH));
    F.Show();
    QWidget* Client = F.ClientWidget();
    const QPoint Mid(PicW / 2, PicH / 2);
    EXPECT_EQ(Client->childAt(Mid), Other.Widget());  // made last: in front
    Pic.ZOrder(ui::vbBringToFront);
    EXPECT_EQ(Client->childAt(Mid), Pic.Widget());
    Pic.ZOrder(ui::vbSendToBack);
    EXPECT_EQ(Client->childAt(Mid), Other.Widget());
    Other.SetVisible(false);
    EXPECT_EQ(Client->childAt(Mid), Pic.Widget());

    Pic.SetToolTipText("12.345 kHz");
    EXPECT_EQ(Pic.Widget()->toolTip(), QString("12.345 kHz"));
    // The order is kept for a window made later, over controls made after it.
    Pic.ZOrder(ui::vbBringToFront);
    F.Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Other.SetVisible(true);
    F.Show();
    QCoreApplication::processEvents();
    EXPECT_EQ(F.ClientWidget()->childAt(Mid), Pic.Widget());
}

// ---- shape --------------------------------------------------------------------------------

TEST_F(PictureBoxTest, ShapeIsPlacedInThePictureUserUnits) {
    F.Show();
    SetScale(1000, 10, 2000, -10);  // hertz across, 8 px per unit up
    ui::Shape Shp(Pic, "shpScopeTune");
    Shp.SetFillStyle(ui::Shape::FillSolid);
    Shp.SetFillColor(0x00FF00);
    Shp.SetBorderColor(0x0000FF);
    Shp.Move(1500, 10, 500, -10);  // 25..50 px across, full height
    EXPECT_EQ(Shp.PixelRect(), QRect(25, 0, 25, 80));
    ASSERT_NE(Shp.Widget(), nullptr);
    EXPECT_EQ(Shp.Widget()->geometry(), QRect(25, 0, 25, 80));
    EXPECT_EQ(Shp.Widget()->parentWidget(), Pic.Widget());
    EXPECT_EQ(Shp.Left(), 1500);
    EXPECT_EQ(Shp.Width(), 500);

    // A new scale moves the shape with it.
    ASSERT_TRUE(Pic.SetScaleWidth(1000));
    EXPECT_EQ(Shp.Widget()->geometry(), QRect(50, 0, 50, 80));
    // Top/Height the other way round give the same box.
    Shp.Move(1500, 0, 500, 10);
    EXPECT_EQ(Shp.Widget()->geometry(), QRect(50, 0, 50, 80));
    // A zero width still shows as a one-pixel marker.
    Shp.SetWidth(0);
    EXPECT_EQ(Shp.PixelRect().width(), 1);

    // The marker is drawn over the picture; mouse input goes to the picture.
    Shp.SetWidth(500);
    const QImage Shown = Pic.Widget()->grab().toImage();
    EXPECT_EQ(ui::FromQColor(Shown.pixelColor(70, 40)) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(ui::FromQColor(Shown.pixelColor(50, 40)) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(Pic.Widget()->childAt(70, 40), nullptr);
    Shp.SetVisible(false);
    EXPECT_FALSE(Shp.Widget()->isVisible());
}

TEST_F(PictureBoxTest, ShapeInAFormUsesTwips) {
    ui::Shape Shp(F, "shp");
    Shp.Move(ui::PixelsToTwipsX(10), ui::PixelsToTwipsY(20), ui::PixelsToTwipsX(30), ui::PixelsToTwipsY(5));
    EXPECT_EQ(Shp.PixelRect(), QRect(10, 20, 30, 5));
}

// ---- a drawing to look at -----------------------------------------------------------------

TEST_F(PictureBoxTest, WritesAPictureOfATestDrawing) {
    Pic.SetFont("DejaVu Sans", 7, false);
    SetScale(0, 5, 100, -5);
    Pic.SetForeColor(0x404040);
    for (int I = 0; I <= 5; ++I) Pic.Line(0, I, 100, I);
    for (int I = 0; I <= 10; ++I) Pic.Line(I * 10, 5, I * 10, 0);
    Pic.SetForeColor(0x800000);
    ASSERT_TRUE(Pic.SetDrawMode(ui::vbMergeNotPen));
    Pic.Box(40, 5, 60, 0);
    ASSERT_TRUE(Pic.SetDrawMode(ui::vbCopyPen));
    Pic.SetForeColor(0x00FFFF);
    Pic.SetCurrentX(0);
    Pic.SetCurrentY(1);
    for (int X = 1; X <= 100; ++X) Pic.LineTo(X, 2.5 + 2 * std::sin(X / 8.0));
    Pic.SetForeColor(0x00FF00);
    Pic.SetCurrentX(2);
    Pic.SetCurrentY(4.8);
    Pic.Print("-20");
    Pic.SetForeColor(0x0000FF);
    ASSERT_TRUE(Pic.SetDrawMode(ui::vbNotXorPen));
    Pic.SetDrawWidth(3);
    Pic.Line(70, 5, 70, 0);
    std::filesystem::create_directories(testsupport::ScreenshotDir());
    const std::string Path = (testsupport::ScreenshotDir() / "PictureBoxTest.png").string();
    EXPECT_TRUE(Pic.Image().save(QString::fromStdString(Path), "PNG")) << Path;
}

}  // namespace

namespace {

// Two pictures double-buffering as the spectrum analyser does: each frame is drawn into the
// hidden one, which is then shown and the other hidden, in either order.
TEST_F(PictureBoxTest, ADoubleBufferPairSwapsInsideOneWidgetThatKeepsTheFocus) {
    ui::PictureBox Back(F, "picScope1");
    Back.Move(0, 0, ui::PixelsToTwipsX(PicW), ui::PixelsToTwipsY(PicH));
    Back.SetBackColor(Black);
    Back.SetForeColor(White);
    Back.Cls();
    Back.SetVisible(false);
    ui::PictureBox::PairForDoubleBuffering(Pic, Back);
    F.Show();
    F.Widget()->activateWindow();  // the window system's answer comes as an event
    QElapsedTimer Waited;
    Waited.start();
    while (!F.Widget()->isActiveWindow() && Waited.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    Pic.SetFocus();
    QWidget* Screen = Pic.Widget();
    ASSERT_EQ(QApplication::focusWidget(), Screen);
    auto Shown = [&](int X, int Y) {
        return ui::FromQColor(Screen->grab().toImage().pixelColor(X, Y)) & 0xFFFFFF;
    };

    struct Frame {
        bool ShowBackFirst;  // show the new one before hiding the old
    } Frames[] = {{false}, {true}, {false}, {true}};
    bool BackShown = false;
    for (const Frame& Fr : Frames) {
        ui::PictureBox& Next = BackShown ? Pic : Back;
        ui::PictureBox& Old = BackShown ? Back : Pic;
        Next.Cls();
        Next.Box(10, 10, 20, 20);  // each frame marks its own buffer
        Old.Cls();
        if (Fr.ShowBackFirst) Next.SetVisible(true), Old.SetVisible(false);
        else Old.SetVisible(false), Next.SetVisible(true);
        QCoreApplication::processEvents();
        BackShown = !BackShown;
        EXPECT_TRUE(Next.Visible());
        EXPECT_FALSE(Old.Visible());
        EXPECT_TRUE(Screen->isVisible()) << "the screen stays up";
        EXPECT_FALSE(Back.Widget()->isVisible()) << "the second box's own widget never shows";
        EXPECT_EQ(QApplication::focusWidget(), Screen) << "the focus stays";
        EXPECT_EQ(Shown(15, 15), White) << "the screen shows the Visible buffer";
    }
    // SetFocus on either focuses the screen.
    Back.SetFocus();
    EXPECT_EQ(QApplication::focusWidget(), Screen);

    // Both hidden: the screen goes once the events are handled; one shown brings it back.
    Pic.SetVisible(false);
    Back.SetVisible(false);
    QCoreApplication::processEvents();
    EXPECT_FALSE(Screen->isVisible());
    Back.SetVisible(true);
    EXPECT_TRUE(Screen->isVisible());
}

TEST_F(PictureBoxTest, APictureLeftAloneByItsPartnerShowsItselfAgain) {
    auto Back = std::make_unique<ui::PictureBox>(F, "picScope1");
    F.Show();
    ui::PictureBox::PairForDoubleBuffering(*Back, Pic);
    EXPECT_FALSE(Pic.Widget()->isVisible()) << "the second box shows through the first's widget";
    Back.reset();
    EXPECT_TRUE(Pic.Widget()->isVisible());
}

}  // namespace
