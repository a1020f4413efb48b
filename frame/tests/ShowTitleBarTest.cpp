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

// A sizable window keeps its sizing border's room outside the client area when its title bar
// goes, as the main window's layout counts on; a fixed one gives the client all of it. The
// client area stays where it is on the screen; the frame moves around it.
TEST(ShowTitleBar, RemovesAndRestoresTheTitleBarInPlace) {
    for (const ui::BorderStyle Style : {ui::BorderStyle::Sizable, ui::BorderStyle::FixedSingle}) {
        SCOPED_TRACE(static_cast<int>(Style));
        ResizeCounter F;
        F.SetBorderStyle(Style);
        F.Move(1500, 1500, 9600, 3600);
        F.Show();
        ui::DoEvents();
        const int ClientW = F.ScaleWidth(), ClientH = F.ScaleHeight();
        const QPoint Pos = F.Widget()->pos();
        const QPoint Client = F.Widget()->mapToGlobal(QPoint(0, 0));
        ASSERT_LT(ClientH, F.Height());
        ASSERT_LT(ClientW, F.Width());
        const int Border = Style == ui::BorderStyle::Sizable ? F.Width() - ClientW : 0;

        const int Before = F.Resizes;
        ShowTitleBar(F, false);
        ui::DoEvents();
        EXPECT_TRUE(F.Widget()->windowFlags() & Qt::FramelessWindowHint);
        EXPECT_TRUE(F.Visible());
        EXPECT_EQ(F.Widget()->mapToGlobal(QPoint(0, 0)), Client);
        EXPECT_EQ(F.Width(), 9600);
        EXPECT_EQ(F.Height(), 3600);
        EXPECT_EQ(F.ScaleWidth(), 9600 - Border);  // the title bar's room now belongs to the client area
        EXPECT_EQ(F.ScaleHeight(), 3600 - Border);
        EXPECT_GT(F.Resizes, Before);

        ShowTitleBar(F, false);  // again: nothing changes
        EXPECT_EQ(F.ScaleHeight(), 3600 - Border);

        ShowTitleBar(F, true);
        ui::DoEvents();
        EXPECT_FALSE(F.Widget()->windowFlags() & Qt::FramelessWindowHint);
        EXPECT_TRUE(F.Widget()->windowFlags() & Qt::WindowTitleHint);
        EXPECT_TRUE(F.Visible());
        EXPECT_EQ(F.Widget()->mapToGlobal(QPoint(0, 0)), Client);
        EXPECT_EQ(F.Widget()->pos(), Pos);
        EXPECT_EQ(F.Left(), 1500);
        EXPECT_EQ(F.Top(), 1500);
        EXPECT_EQ(F.Width(), 9600);
        EXPECT_EQ(F.Height(), 3600);
        EXPECT_EQ(F.ScaleWidth(), ClientW);
        EXPECT_EQ(F.ScaleHeight(), ClientH);
        F.Unload();
    }
}

TEST(ShowTitleBar, SetBeforeLoadingApplies) {
    ResizeCounter F;
    F.SetBorderStyle(ui::BorderStyle::FixedSingle);
    F.Move(0, 0, 4800, 3600);
    ShowTitleBar(F, false);
    F.Show();
    EXPECT_TRUE(F.Widget()->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(F.ScaleHeight(), 3600);
    F.Unload();
}

}  // namespace
