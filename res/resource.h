#pragma once
// The application's resources: the main window's template, its strings and its icon.

#include <string>

#include "platform/window.h"

namespace pelvanto {

// Text of the system menu entry that would open an About box.
constexpr int IDS_ABOUTBOX = 101;
// The main window.
constexpr int IDD_PELVANTO_DIALOG = 102;
// The application icon.
constexpr int IDR_MAINFRAME = 128;

// The dialog template's size in dialog units and its font's average character cell at
// 96 dots per inch, from which the client size in pixels follows.
constexpr int dialogWidthUnits = 536;
constexpr int dialogHeightUnits = 364;
constexpr int dialogFontCellWidth = 6;
constexpr int dialogFontCellHeight = 13;

// Dialog units to pixels: 4 units a character horizontally, 8 vertically, rounded to nearest.
int dialogUnitsToPixelsX(int units);
int dialogUnitsToPixelsY(int units);

// The window template of `id`; a template with an empty caption and no size when there is none.
platform::WindowTemplate loadDialogTemplate(int id);
// The string of `id`, or an empty string when there is none.
std::string loadString(int id);
// The icon of `id`, or nullptr. The icon lives until the process ends.
const platform::Icon* loadIcon(int id);

}  // namespace pelvanto
