#pragma once
// What the sandbox panel shows and changes, kept apart from its widgets so that it can be
// driven and tested without a window: the constants being edited, the refusal of values that
// would break the world, and the tick and frame figures of the last whole second.

#include <cstdint>
#include <string>
#include <vector>

#include "config/constants.h"

namespace pelvanto {

// Every key of consts.ini, in the file's table order, with every fact about it.
const std::vector<ConstantKey>& panelConstants();

// Sums over one second of ticks and frames, in seconds.
struct TimeSums {
    std::uint64_t ticks = 0;
    std::uint64_t frames = 0;
    double stepSeconds = 0;
    double stepMax = 0;
    double frameSeconds = 0;
    double frameMax = 0;
};

// The figures of the last whole second, and the sums of the second under way. Samples come
// only while the panel shows; it starts a fresh record each time it is shown.
struct RecentTimes {
    double secondStart = -1;  // steady-clock seconds; negative before the first sample
    TimeSums current;
    TimeSums last;
    double lastSpan = 0;      // length of the second that `last` covers, seconds

    void addTick(double now, double stepSeconds);
    void addFrame(double now, double frameSeconds);
};

// A rectangle in window pixels, from the top left corner.
struct ScreenBox {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
};

struct PanelModel {
    // The values the panel shows: the running ones, and those waiting for a restart.
    Constants pending;
    bool fitBox = false;      // scale a box larger than the window down to fit
    int worldChosen = -1;     // the example world picked from the list, by PanelFacts::worlds
    std::string message;      // the last refusal or report, shown until the next one
    RecentTimes times;
    // The text in the panel's fields, by panelConstants() order, while it is typed.
    std::vector<std::string> fields;
    // Where each field was drawn in the last frame, in window pixels from the top left, by
    // panelConstants() order, or an empty box for one scrolled out of view: for scripts that
    // click into a field.
    std::vector<ScreenBox> fieldBoxes;
    // The tick the timeline was dragged to, when it asks for a seek.
    std::uint64_t timelineTick = 0;
    // Where the timeline was drawn in the last frame, as fieldBoxes.
    ScreenBox timelineBox;
};

// Sets constant `name` to `value`: at once in `live` for a coefficient, in `pending` alone for
// one fixed at build. A value that would break the world is refused: false, `model.message`
// says why, and nothing changes.
bool setPanelConstant(PanelModel& model, Constants& live, const char* name, double value);

// setPanelConstant with `text` read by the rules of consts.ini, the whole text one number;
// other text is refused with a message and changes nothing.
bool setPanelConstantText(PanelModel& model, Constants& live, const char* name, const std::string& text);

// Every field back to the built-in value: the coefficients at once, the sizes waiting for a
// restart where they differ from the world's.
void setPanelDefaults(PanelModel& model, Constants& live);

// Whether the constant's shown value waits for a restart to take effect.
bool isPending(const PanelModel& model, const Constants& live, const ConstantKey& constant);

}  // namespace pelvanto
