#pragma once
// Geometry in twips and colours as 0x00BBGGRR values, as the program keeps them, converted
// to Qt's pixels and QColor here.
#include <cstdint>
#include <string>

class QColor;

namespace ui {

// 0x00BBGGRR from its components (each 0..255).
constexpr uint32_t RGB(int Red, int Green, int Blue) {
    return static_cast<uint32_t>(Red & 0xFF) | (static_cast<uint32_t>(Green & 0xFF) << 8) |
           (static_cast<uint32_t>(Blue & 0xFF) << 16);
}

// The desktop's own colours: 0x80000000 plus the colour index, e.g. vbButtonFace. They follow
// the application palette.
inline constexpr uint32_t vbWindowBackground = 0x80000005u;
inline constexpr uint32_t vbWindowText = 0x80000008u;
inline constexpr uint32_t vbHighlight = 0x8000000Du;
inline constexpr uint32_t vbHighlightText = 0x8000000Eu;
inline constexpr uint32_t vbButtonFace = 0x8000000Fu;
inline constexpr uint32_t vbGrayText = 0x80000011u;
inline constexpr uint32_t vbButtonText = 0x80000012u;

constexpr bool IsSystemColour(uint32_t Colour) { return (Colour & 0x80000000u) != 0; }

// 0x00BBGGRR (the top byte ignored) or a desktop colour -> an opaque QColor.
QColor ToQColor(uint32_t Colour);
// QColor -> 0x00BBGGRR (alpha dropped).
uint32_t FromQColor(const QColor& Colour);

// How well one colour reads on another (either may be a desktop colour): the ratio of their
// relative luminances, 1 (the same) to 21 (black and white); text wants 4.5 or more.
double ContrastRatio(uint32_t Colour, uint32_t Other);

// Twips per pixel from the primary screen's logical dpi (1440 / dpi): 15 at 96 dpi. Without
// a screen (no application object yet) 96 dpi is assumed.
double TwipsPerPixelX();
double TwipsPerPixelY();

// Rounded to the nearest whole value, ties to even.
int TwipsToPixelsX(double Twips);
int TwipsToPixelsY(double Twips);
int PixelsToTwipsX(double Pixels);
int PixelsToTwipsY(double Pixels);

// The same at a given dpi.
int TwipsToPixels(double Twips, double Dpi);
int PixelsToTwips(double Pixels, double Dpi);

// The desktop's virtual-key code of a Qt key (letters and digits as their capitals, 37 to 40
// the arrows, 112 on the function keys); 0 for a key without one.
int VirtualKeyCode(int QtKey);
// The character code of a key stroke as the program's key handlers take it: letters by the
// Shift state (Ctrl+letter gives 1..26), Enter 13, Esc 27, Backspace 8, Tab 9, Space 32,
// other printable ASCII from the typed text; 0 for a stroke without a character.
int KeyCharacter(int QtKey, int Shift, const std::string& Text);
// The face for seven-segment digits: DSEG7 when it is installed, else a monospace face.
std::string SevenSegmentFontName();

}  // namespace ui
