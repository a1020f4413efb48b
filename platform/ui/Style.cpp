/*
 * Wraps the desktop's widget style in a proxy that answers a few pixel metrics itself and passes
 * the others through. Installation replaces the application's style once; a later call that finds
 * the proxy in force changes nothing.
 */
#include "platform/ui/Style.h"

#include <QApplication>
#include <QProxyStyle>

namespace ui {

namespace {

constexpr int BoxPx = 13;     // round and square boxes
constexpr int SpacingPx = 3;  // from the box to the caption

class DesignedMetrics final : public QProxyStyle {
public:
    int pixelMetric(PixelMetric Metric, const QStyleOption* Option, const QWidget* Widget) const override {
        switch (Metric) {
        case PM_ExclusiveIndicatorWidth:
        case PM_ExclusiveIndicatorHeight:
        case PM_IndicatorWidth:
        case PM_IndicatorHeight:
            return BoxPx;
        case PM_RadioButtonLabelSpacing:
        case PM_CheckBoxLabelSpacing:
            return SpacingPx;
        default:
            return QProxyStyle::pixelMetric(Metric, Option, Widget);
        }
    }
};

}  // namespace

void InstallStyle() {
    // A plain QCoreApplication, or none at all, has no widget style to replace.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    if (dynamic_cast<DesignedMetrics*>(QApplication::style())) return;
    QApplication::setStyle(new DesignedMetrics);  // the application owns it
}

}  // namespace ui
