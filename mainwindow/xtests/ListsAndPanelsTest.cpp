// Lists revealed on request as the screen shows them and as real clicks reach them.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QScreen>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "controls/modBandPlan.h"
#include "frame/core/PublicVars.h"
#include "hardware/ReceiverObjects.h"
#include "hardware/clsVFO.h"
#include "mainwindow/xtests/MainWindowOnX.h"

namespace fs = std::filesystem;

namespace {

QComboBox* ComboOf(const ui::Control& C) { return qobject_cast<QComboBox*>(C.Widget()); }

class ListsOnX : public MainWindowOnX {
protected:
    // Opens the drop-down of List by a click on it and chooses its row Row by a click.
    void ChooseByMouse(const ui::Control& List, int Row) {
        QComboBox* Box = ComboOf(List);
        ASSERT_NE(Box, nullptr);
        Click(List);
        ASSERT_TRUE(PumpUntil([&] { return Box->view()->isVisible(); }, std::chrono::seconds(2)))
            << List.Name() << ": a click did not open its drop-down (visible: " << List.Visible() << ")";
        Pump(200);  // the drop-down's opening animation
        SavePicture(Grab(), List.Name() + "-open");
        QAbstractItemView* View = Box->view();
        const QRect Item = View->visualRect(Box->model()->index(Row, 0));
        ASSERT_TRUE(Item.isValid()) << "row " << Row;
        Click(View->viewport(), Item.center());
        Pump(200);
    }
};

TEST_F(ListsOnX, TheTuningStepListOpensOnAClickAndSetsTheStep) {
    ShowMain();
    ASSERT_NE(ReceiverObjects::VFO, nullptr);
    ui::ComboBox& Steps = K().cboTuningSteps;
    // A right click on the rate caption offers the list of steps.
    Click(K().lblTuningRate, std::nullopt, 2);
    ASSERT_TRUE(PumpUntil([&] { return Steps.Visible(); }, std::chrono::seconds(2)));
    ASSERT_GT(Steps.ListCount(), 3);
    const int Row = Steps.ListIndex() == 2 ? 3 : 2;

    ChooseByMouse(Steps, Row);
    EXPECT_EQ(Steps.ListIndex(), Row);
    EXPECT_EQ(ReceiverObjects::VFO->TuneStepLSD(), std::min(TuningStepArray[static_cast<size_t>(Row)], 10000))
        << "the step chosen by the mouse was not set";
    SavePicture(Grab(K().picFreqDisp), "tuningstep-chosen");
}

}  // namespace
