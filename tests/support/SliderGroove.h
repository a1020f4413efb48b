#pragma once
// Where a slider's groove lies in its widget: a press there pages, a press on the handle drags.
#include <QRect>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

namespace testsupport {

inline QRect SliderGroove(QSlider& S) {
    QStyleOptionSlider Opt;
    Opt.initFrom(&S);
    Opt.orientation = S.orientation();
    Opt.minimum = S.minimum();
    Opt.maximum = S.maximum();
    Opt.sliderPosition = Opt.sliderValue = S.value();
    Opt.tickPosition = S.tickPosition();
    Opt.subControls = QStyle::SC_All;
    return S.style()->subControlRect(QStyle::CC_Slider, &Opt, QStyle::SC_SliderGroove, &S);
}

}  // namespace testsupport
