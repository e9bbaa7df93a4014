#pragma once
// The sandbox panel's widgets, drawn with Dear ImGui's own API alone: the figures, every
// constant with its meaning, the view option and the Save and Restart buttons. The platform
// layer feeds ImGui its input and render/ draws what it builds.

#include <cstdint>
#include <string>
#include <vector>

#include "ui/panel_model.h"
#include "ui/physics_view.h"

namespace pelvanto {

// The running world's facts the panel shows.
struct PanelFacts {
    std::size_t bodies = 0;
    std::uint32_t seed = 0;
    std::uint64_t tick = 0;
    bool paused = false;
    int stepThreads = 0;  // 0: picked by the world's size
    std::string replay;   // "replay, tick T of END" while a replay runs
    std::string keysTitle;  // the header over the keys: their names
    std::string keys;       // a line a key: its name and what it does
    std::vector<std::string> worlds;  // the example worlds' names and what each is
    const PhysicsView* physics = nullptr;  // the physics section, when it is shown
    const char* pace = "1x";
    std::uint64_t historyFirst = 0;  // the ticks the timeline reaches
    std::uint64_t historyLast = 0;
};

// What a button of the panel asks the window to do; seek: show model.timelineTick, paused;
// openWorld: the example world model.worldChosen.
enum class PanelAction { none, save, restart, seek, openWorld };

// Makes the UI's context: no settings file, no log file, the dark style.
void createUiContext();
void destroyUiContext();

// Begins the UI frame and builds the panel in it, after the platform and the renderer have
// begun theirs; render/ ends and draws it. Edits go through setPanelConstant.
PanelAction buildPanel(PanelModel& model, Constants& live, const PanelFacts& facts);

}  // namespace pelvanto
