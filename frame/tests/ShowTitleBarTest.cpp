#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include "frame/ShowTitleBar.h"
#include "platform/ui/Pump.h"

namespace {

class ResizeCounter : public ui::Form {
public:
    ResizeCounter() : ui::Form("frmMain") {}
    int Resizes = 0;

protected:
    void Form_Resize() override { ++Resizes; }
};

TEST(ShowTitleBar, RemovesAndRestoresTheTitleBarInPlace) {
    ResizeCounter F;
    F.Move(1500, 1500, 9600, 3600);
    F.Show();
    ui::DoEvents();
    const int ClientW = F.ScaleWidth(), ClientH = F.ScaleHeight();
    const QPoint Pos = F.Widget()->pos();
    ASSERT_LT(ClientH, F.Height());

    const int Before = F.Resizes;
    ShowTitleBar(F, false);
    ui::DoEvents();
    EXPECT_TRUE(F.Widget()->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(F.Visible());
    EXPECT_EQ(F.Widget()->pos(), Pos);
    EXPECT_EQ(F.Left(), 1500);
    EXPECT_EQ(F.Top(), 1500);
    EXPECT_EQ(F.Width(), 9600);
    EXPECT_EQ(F.Height(), 3600);
    EXPECT_EQ(F.ScaleWidth(), 9600);  // the frame's room now belongs to the client area
    EXPECT_EQ(F.ScaleHeight(), 3600);
    EXPECT_GT(F.Resizes, Before);

    ShowTitleBar(F, false);  // again: nothing changes
    EXPECT_EQ(F.ScaleHeight(), 3600);

    ShowTitleBar(F, true);
    ui::DoEvents();
    EXPECT_FALSE(F.Widget()->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(F.Widget()->windowFlags() & Qt::WindowTitleHint);
    EXPECT_TRUE(F.Visible());
    EXPECT_EQ(F.Widget()->pos(), Pos);
    EXPECT_EQ(F.Width(), 9600);
    EXPECT_EQ(F.Height(), 3600);
    EXPECT_EQ(F.ScaleWidth(), ClientW);
    EXPECT_EQ(F.ScaleHeight(), ClientH);
    F.Unload();
}

TEST(ShowTitleBar, SetBeforeLoadingApplies) {
    ResizeCounter F;
    F.Move(0, 0, 4800, 3600);
    ShowTitleBar(F, false);
    F.Show();
    EXPECT_TRUE(F.Widget()->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(F.ScaleHeight(), 3600);
    F.Unload();
}

}  // namespace
