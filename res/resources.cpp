// The resource table: the main window's template, the string table and the icon.

#include "res/resource.h"

#include "res/app_icon.h"

namespace pelvanto {

int dialogUnitsToPixelsX(int units) { return (units * dialogFontCellWidth + 2) / 4; }

int dialogUnitsToPixelsY(int units) { return (units * dialogFontCellHeight + 4) / 8; }

platform::WindowTemplate loadDialogTemplate(int id) {
    platform::WindowTemplate t;
    if (id != IDD_PELVANTO_DIALOG) return t;
    t.caption = "\"Pelvanto THE GAME\"  made by the Pelvanto team";
    t.clientWidth = dialogUnitsToPixelsX(dialogWidthUnits);
    t.clientHeight = dialogUnitsToPixelsY(dialogHeightUnits);
    t.x = 0;
    t.y = 0;
    t.resizable = true;
    t.minimizeBox = true;
    t.maximizeBox = true;
    return t;
}

std::string loadString(int id) {
    switch (id) {
        case IDS_ABOUTBOX:
            return "&About Pelvanto...";
        default:
            return {};
    }
}

namespace {

platform::IconImage iconImage(int side) { return {side, drawAppIcon(side)}; }

}  // namespace

const platform::Icon* loadIcon(int id) {
    if (id != IDR_MAINFRAME) return nullptr;
    // Drawn once on first use, then shared by every window.
    static const platform::Icon icon{{iconImage(16), iconImage(32), iconImage(48)}};
    return &icon;
}

}  // namespace pelvanto
