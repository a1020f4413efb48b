/*
 * Converts between the program's units and Qt's: twips and pixels, colour values and QColor, Qt
 * keys and the desktop's key and character codes. The twip functions for the screen take their dpi
 * from one shared cache, which Qt signals mark as out of date and the next conversion fills again.
 * Colour and dpi lookups also work without a GUI application, from fixed fallbacks. The cache has
 * no lock, so these conversions belong on the GUI thread.
 */
#include "platform/ui/Units.h"

#include <QtCore/qnamespace.h>

#include <QColor>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>
#include <QObject>
#include <QScreen>
#include <algorithm>
#include <cmath>

namespace ui {

namespace {

constexpr double DefaultDpi = 96.0;
constexpr double TwipsPerInch = 1440.0;

// The primary screen's logical dpi, kept until the screen or its dpi changes: drawing converts
// every point, and asking the screen each time costs more than the drawing.
struct DpiCache {
    // Compared with the running application to notice a new one, which needs its own connections.
    const QCoreApplication* App = nullptr;
    const QScreen* Screen = nullptr;  // the screen whose dpi changes are watched
    bool Valid = false;
    double X = DefaultDpi, Y = DefaultDpi;
};

DpiCache& Dpi() {
    static DpiCache Cache;
    return Cache;
}

// Returns the cache while it is valid for the running application. Otherwise it connects whatever
// is not yet watched, reads the screen again and marks the result valid. The signal handlers only
// clear Valid, so a burst of changes costs one new reading.
const DpiCache& ScreenDpi() {
    DpiCache& C = Dpi();
    auto* App = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!App) {
        C = DpiCache{};
        return C;
    }
    if (C.Valid && C.App == App) return C;
    auto Forget = [] { Dpi().Valid = false; };
    if (C.App != App) {
        QObject::connect(App, &QGuiApplication::primaryScreenChanged, App, Forget);
        // Clears everything when the application goes. A later one made at the same address would
        // otherwise pass for the old one and be left without connections.
        QObject::connect(App, &QObject::destroyed, [] { Dpi() = DpiCache{}; });
        C.App = App;
        C.Screen = nullptr;
    }
    const QScreen* S = QGuiApplication::primaryScreen();
    // The same screen is not connected again when only its dpi has changed.
    if (S && S != C.Screen) {
        QObject::connect(S, &QScreen::logicalDotsPerInchChanged, App, Forget);
        C.Screen = S;
    }
    // A dpi of 0 would end up as a divisor in the conversions, so 96 stands in for it.
    C.X = S && S->logicalDotsPerInchX() > 0.0 ? S->logicalDotsPerInchX() : DefaultDpi;
    C.Y = S && S->logicalDotsPerInchY() > 0.0 ? S->logicalDotsPerInchY() : DefaultDpi;
    C.Valid = true;
    return C;
}

double ScreenDpiX() { return ScreenDpi().X; }
double ScreenDpiY() { return ScreenDpi().Y; }

struct SystemColour {
    uint32_t Index;
    QPalette::ColorRole Role;
    uint32_t Fallback;  // 0x00BBGGRR, used without an application palette
};

// The desktop colour indexes the program's designs use, mapped to the nearest palette role.
constexpr SystemColour SystemColours[] = {
    {4, QPalette::Window, 0xC0C0C0},          {5, QPalette::Base, 0xFFFFFF},
    {7, QPalette::WindowText, 0x000000},      {8, QPalette::Text, 0x000000},
    {13, QPalette::Highlight, 0x800000},      {14, QPalette::HighlightedText, 0xFFFFFF},
    {15, QPalette::Button, 0xC0C0C0},         {16, QPalette::Dark, 0x808080},
    {17, QPalette::PlaceholderText, 0x808080}, {18, QPalette::ButtonText, 0x000000},
    {20, QPalette::Light, 0xFFFFFF},          {21, QPalette::Shadow, 0x000000},
    {22, QPalette::Midlight, 0xDFDFDF},       {23, QPalette::ToolTipText, 0x000000},
    {24, QPalette::ToolTipBase, 0xE1FFFF},
};

// Red is in the low byte: 0x800000 becomes a blue of 128 with no red or green.
QColor FromBgr(uint32_t Bgr) {
    return QColor(static_cast<int>(Bgr & 0xFF), static_cast<int>((Bgr >> 8) & 0xFF),
                  static_cast<int>((Bgr >> 16) & 0xFF));
}

}  // namespace

QColor ToQColor(uint32_t Colour) {
    if (!IsSystemColour(Colour)) return FromBgr(Colour);
    // The low byte is the index: 0x8000000F gives 15, which the table maps to the Button role.
    const uint32_t Index = Colour & 0xFF;
    const bool HavePalette = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    for (const SystemColour& S : SystemColours) {
        if (S.Index != Index) continue;
        return HavePalette ? QGuiApplication::palette().color(QPalette::Active, S.Role) : FromBgr(S.Fallback);
    }
    // An index that is not in the table is shown in the window's background colour.
    return HavePalette ? QGuiApplication::palette().color(QPalette::Active, QPalette::Window) : FromBgr(0xC0C0C0);
}

uint32_t FromQColor(const QColor& Colour) { return RGB(Colour.red(), Colour.green(), Colour.blue()); }

// The lighter colour always goes on top, so the order of the arguments does not matter. The added
// 0.05 keeps black from dividing by zero: white on black gives 1.05 / 0.05 = 21.
double ContrastRatio(uint32_t Colour, uint32_t Other) {
    const auto Luminance = [](uint32_t C) {
        const QColor Q = ToQColor(C);
        // Turns an sRGB component (0 to 1) into linear light, since luminances can only be summed
        // in linear terms.
        const auto Linear = [](double V) { return V <= 0.03928 ? V / 12.92 : std::pow((V + 0.055) / 1.055, 2.4); };
        return 0.2126 * Linear(Q.redF()) + 0.7152 * Linear(Q.greenF()) + 0.0722 * Linear(Q.blueF());
    };
    const double A = Luminance(Colour), B = Luminance(Other);
    return (std::max(A, B) + 0.05) / (std::min(A, B) + 0.05);
}

double TwipsPerPixelX() { return TwipsPerInch / ScreenDpiX(); }
double TwipsPerPixelY() { return TwipsPerInch / ScreenDpiY(); }

// At 96 dpi, 100 twips are 6.67 pixels and give 7, while 7 pixels give 105 twips back, so a round
// trip can shift a value.
int TwipsToPixels(double Twips, double Dpi) { return static_cast<int>(std::nearbyint(Twips * Dpi / TwipsPerInch)); }
int PixelsToTwips(double Pixels, double Dpi) { return static_cast<int>(std::nearbyint(Pixels * TwipsPerInch / Dpi)); }

int TwipsToPixelsX(double Twips) { return TwipsToPixels(Twips, ScreenDpiX()); }
int TwipsToPixelsY(double Twips) { return TwipsToPixels(Twips, ScreenDpiY()); }
int PixelsToTwipsX(double Pixels) { return PixelsToTwips(Pixels, ScreenDpiX()); }
int PixelsToTwipsY(double Pixels) { return PixelsToTwips(Pixels, ScreenDpiY()); }

int VirtualKeyCode(int QtKey) {
    // Qt numbers these keys by their ASCII capitals and digits, which are also the virtual-key
    // codes.
    if ((QtKey >= Qt::Key_A && QtKey <= Qt::Key_Z) || (QtKey >= Qt::Key_0 && QtKey <= Qt::Key_9)) return QtKey;
    // F5, for example, is 112 + 4 = 116.
    if (QtKey >= Qt::Key_F1 && QtKey <= Qt::Key_F24) return 112 + (QtKey - Qt::Key_F1);
    switch (QtKey) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Plus: return 187;
    case Qt::Key_Minus: return 189;
    case Qt::Key_Period: return 190;
    default: return 0;
    }
}

// Bit 1 of Shift is the Shift key and bit 2 is Ctrl. Letters are settled by the key and these bits
// alone, whatever Text holds: Ctrl+C gives 3. The named control keys come next, and only then is
// Text looked at, so Ctrl with a digit gives 0.
int KeyCharacter(int QtKey, int Shift, const std::string& Text) {
    const bool Ctrl = (Shift & 2) != 0, Upper = (Shift & 1) != 0;
    if (QtKey >= Qt::Key_A && QtKey <= Qt::Key_Z) {
        const int Letter = QtKey - Qt::Key_A;
        if (Ctrl) return 1 + Letter;
        return (Upper ? 'A' : 'a') + Letter;
    }
    switch (QtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Space: return 32;
    default: break;
    }
    if (Ctrl) return 0;
    // The size test also turns away a character that takes several bytes, as those beyond ASCII do
    // in UTF-8.
    if (Text.size() == 1 && Text[0] >= 32 && Text[0] < 127) return Text[0];
    // A stroke sent without its text (tests, remote input): digits and the point by key.
    if (Text.empty() && QtKey >= Qt::Key_Space && QtKey < 127 && !Upper) return QtKey;
    return 0;
}

std::string SevenSegmentFontName() {
    // Chosen on the first call and kept for the whole run, so the application must exist and any
    // font the program adds must be registered before then.
    static const std::string Name = [] {
        if (QFontDatabase::hasFamily(QStringLiteral("DSEG7 Classic"))) return std::string("DSEG7 Classic");
        return QFontDatabase::systemFont(QFontDatabase::FixedFont).family().toStdString();
    }();
    return Name;
}

}  // namespace ui
