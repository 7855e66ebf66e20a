#pragma once

#include <array>
#include <cstdint>

namespace quillory {

// Colour values as the window code and the title-bar painter pass them, without Qt.

// A colour value: an RGB value 0x00BBGGRR (red in the lowest byte), or a system colour constant,
// 0x80000000 plus the system colour's index, that the drawing surface resolves to the current
// system colour.
using TColor = std::uint32_t;

// A set of font styles in one byte.
using TFontStyles = std::uint8_t;
enum : TFontStyles { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

inline constexpr TColor clBlack = 0x00000000;
inline constexpr TColor clBlue = 0x00FF0000;
inline constexpr TColor clYellow = 0x0000FFFF;

inline constexpr TColor kSystemColorFlag = 0x80000000;

inline constexpr TColor clScrollBar = 0x80000000;
inline constexpr TColor clBackground = 0x80000001;
inline constexpr TColor clActiveCaption = 0x80000002;
inline constexpr TColor clInactiveCaption = 0x80000003;
inline constexpr TColor clMenu = 0x80000004;
inline constexpr TColor clWindow = 0x80000005;
inline constexpr TColor clWindowFrame = 0x80000006;
inline constexpr TColor clMenuText = 0x80000007;
inline constexpr TColor clWindowText = 0x80000008;
inline constexpr TColor clCaptionText = 0x80000009;
inline constexpr TColor clActiveBorder = 0x8000000A;
inline constexpr TColor clInactiveBorder = 0x8000000B;
inline constexpr TColor clAppWorkSpace = 0x8000000C;
inline constexpr TColor clHighlight = 0x8000000D;
inline constexpr TColor clHighlightText = 0x8000000E;
inline constexpr TColor clBtnFace = 0x8000000F;
inline constexpr TColor clBtnShadow = 0x80000010;
inline constexpr TColor clGrayText = 0x80000011;
inline constexpr TColor clBtnText = 0x80000012;
inline constexpr TColor clInactiveCaptionText = 0x80000013;
inline constexpr TColor clBtnHighlight = 0x80000014;
inline constexpr TColor cl3DDkShadow = 0x80000015;
inline constexpr TColor cl3DLight = 0x80000016;
inline constexpr TColor clInfoText = 0x80000017;
inline constexpr TColor clInfoBk = 0x80000018;

// The value name under "Control Panel\Colors" of each system colour, by index (the low byte of
// its constant: "ActiveTitle" for clActiveCaption).
inline constexpr std::array<const char*, 25> kSystemColorValueNames = {
    "Scrollbar",          // clScrollBar
    "Background",         // clBackground
    "ActiveTitle",        // clActiveCaption
    "InactiveTitle",      // clInactiveCaption
    "Menu",               // clMenu
    "Window",             // clWindow
    "WindowFrame",        // clWindowFrame
    "MenuText",           // clMenuText
    "WindowText",         // clWindowText
    "TitleText",          // clCaptionText
    "ActiveBorder",       // clActiveBorder
    "InactiveBorder",     // clInactiveBorder
    "AppWorkspace",       // clAppWorkSpace
    "Highlight",          // clHighlight
    "HighlightText",      // clHighlightText
    "ButtonFace",         // clBtnFace
    "ButtonShadow",       // clBtnShadow
    "GrayText",           // clGrayText
    "ButtonText",         // clBtnText
    "InactiveTitleText",  // clInactiveCaptionText
    "ButtonHilight",      // clBtnHighlight
    "ButtonDkShadow",     // cl3DDkShadow
    "ButtonLight",        // cl3DLight
    "InfoText",           // clInfoText
    "InfoWindow",         // clInfoBk
};

}  // namespace quillory
