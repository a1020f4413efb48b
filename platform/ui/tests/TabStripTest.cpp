/*
 * Checks that a tab strip and the QTabBar behind it agree on tabs, tooltips and selection, whether
 * the form loads before the tabs are added or after. The strip counts tabs from 1 and reports 0
 * while it has none, but the bar counts from 0, so strip tab 2 is bar index 1.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTabBar>

#include "platform/ui/Form.h"
#include "platform/ui/TabStrip.h"

namespace {

class TabStripTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(F.Load()); }
    void TearDown() override {
        F.Unload();
        // Carries out pending deleteLater requests now, as no event loop runs here to do it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ui::Form F{"frmTabs"};
};

TEST_F(TabStripTest, TabsCountFromOneAndClickOnlyOnARealChange) {
    ui::TabStrip T(F, "TabStrip1");
    int Clicks = 0;
    T.OnClick = [&] { ++Clicks; };
    EXPECT_EQ(T.SelectedItem(), 0);
    EXPECT_EQ(T.AddTab("General", "Configure the SDR"), 1);
    EXPECT_EQ(T.AddTab("About", "About it"), 2);
    EXPECT_EQ(T.TabToolTip(1), "Configure the SDR");
    EXPECT_EQ(T.TabCaption(2), "About");
    EXPECT_EQ(T.TabCaption(3), "");
    auto* Bar = qobject_cast<QTabBar*>(T.Widget());
    ASSERT_NE(Bar, nullptr);
    EXPECT_EQ(Bar->count(), 2);
    EXPECT_EQ(Bar->tabToolTip(0), "Configure the SDR");

    T.SetSelectedItem(2);
    T.SetSelectedItem(2);
    for (int Refused : {0, 3, -1}) T.SetSelectedItem(Refused);
    EXPECT_EQ(T.SelectedItem(), 2);
    EXPECT_EQ(Bar->currentIndex(), 1);
    // This one click covers the two adds, the repeated selection and the three refused numbers as
    // well.
    EXPECT_EQ(Clicks, 1);

    Bar->setCurrentIndex(0);  // as the user's click does
    EXPECT_EQ(T.SelectedItem(), 1);
    EXPECT_EQ(Clicks, 2);
}

TEST(TabStripUnloaded, KeepsItsTabsUntilTheFormLoads) {
    ui::Form F{"frmLater"};
    ui::TabStrip T(F, "TabStrip1");
    T.AddTab("One");
    T.AddTab("Two", "second");
    T.SetSelectedItem(2);
    ASSERT_TRUE(F.Load());
    auto* Bar = qobject_cast<QTabBar*>(T.Widget());
    ASSERT_NE(Bar, nullptr);
    EXPECT_EQ(Bar->count(), 2);
    EXPECT_EQ(Bar->currentIndex(), 1);
    EXPECT_EQ(Bar->tabToolTip(1), "second");
    F.Unload();
}

}  // namespace
