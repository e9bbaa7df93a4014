// The window during a step that takes seconds: every ball of a big world starts in the one
// start square, so its first tick compares nearly every pair. While that tick is under way the
// window answers a resize, shows the tick's progress in its caption and ends on Esc, with the
// World of the last whole tick.

#include <string>
#include <vector>

#include "app/sandbox.h"
#include "tests/app/scripted_dialog.h"

namespace pelvanto {
namespace {

using platform::MessageType;

TEST_F(ShellTest, DuringALongFirstTickTheWindowResizesShowsProgressAndEndsOnEsc) {
    writeConstants("_cnt_pel 0 _cnt_balls 40000");
    ScriptedDlg dlg;
    double asked = 0, sized = -1, escAt = 0, ended = -1;
    std::vector<int> view;
    std::string progress;
    bool underWayAtEnd = false;
    dlg.after = [&](ScriptedDlg& d, platform::Message& m) {
        const double now = nowSeconds();
        if (m.type == MessageType::Timer && d.ticks == 1) {
            asked = now;
            SDL_SetWindowSize(d.sdl(), 700, 500);
        }
        if (m.type == MessageType::Size && asked > 0 && sized < 0 && m.x == 700) sized = now - asked;
        if (m.type == MessageType::Paint && sized >= 0 && view.empty()) view = viewport();
        // Once the caption says how far the tick has got: Esc.
        if (m.type == MessageType::Timer && !view.empty() && escAt == 0) {
            const std::string title = SDL_GetWindowTitle(d.sdl());
            // A window that never shows it is ended all the same, and fails below.
            if (title.find("tick 1: ") != std::string::npos || now - asked > 10) {
                progress = title;
                escAt = now;
                d.push(keyDown(d.sdlId(), SDLK_ESCAPE));
            }
        }
        if (m.type == MessageType::Command && escAt > 0 && ended < 0) {
            ended = now - escAt;
            underWayAtEnd = !d.steps.free();
        }
    };
    EXPECT_EQ(dlg.DoModal(), static_cast<int>(platform::commandCancel));
    EXPECT_GE(sized, 0) << "no size change came";
    EXPECT_LT(sized, 1.0) << "seconds to answer the resize";
    EXPECT_EQ(view, (std::vector<int>{0, 0, 700, 500})) << "the frame after it";
    EXPECT_NE(progress.find("\"Pelvanto THE GAME\""), std::string::npos) << progress;
    EXPECT_NE(progress.find(" of 30 substeps, "), std::string::npos) << progress;
    EXPECT_GE(ended, 0) << "Esc did not end the dialog";
    EXPECT_LT(ended, 1.0) << "seconds to answer Esc";
    EXPECT_TRUE(underWayAtEnd) << "the first tick ended before the test did; the world is too small to test this";
    EXPECT_EQ(dlg.tick, 0u);
}

}  // namespace
}  // namespace pelvanto
