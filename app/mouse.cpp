// Dragging a body with the left mouse button.

#include "app/mouse.h"

#include "app/main_dlg.h"

namespace pelvanto {

Vector3 boxPoint(int clientHeight, Point point, double scale, double shiftX, double shiftY) {
    Vector3 p;
    // Exact in the plain view: taking 0 and dividing by 1 change nothing.
    p.x = (static_cast<double>(point.x) - shiftX) / scale;
    p.y = (static_cast<double>(clientHeight) - static_cast<double>(point.y) - shiftY) / scale;
    return p;
}

void CMainDlg::OnLButtonDown(unsigned flags, Point point) {
    if (tape.ignoresMouse()) return Default();
    actOnPointer(PointerEvent{ReplayEventKind::Press, flags, point});
    // Moves and the release reach the window even outside it while the button is held.
    platform::setCapture(window());
    Default();
}

void CMainDlg::OnLButtonUp(unsigned flags, Point point) {
    actOnPointer(PointerEvent{ReplayEventKind::Release, flags, point});
    platform::releaseCapture(window());
    Default();
}

void CMainDlg::OnMouseMove(unsigned flags, Point point) {
    if (panning) panTo(point);
    actOnPointer(PointerEvent{ReplayEventKind::Move, flags, point});
    Default();
}

void CMainDlg::actOnPointer(const PointerEvent& e) {
    // In the middle of a slow-motion tick the mouse waits for its end: events act between
    // ticks, at any speed, as a recording replays them. Of moves in a row the last is enough.
    if (substepsDone > 0) {
        if (e.kind == ReplayEventKind::Move && !heldPointer.empty() && heldPointer.back().kind == ReplayEventKind::Move)
            heldPointer.back() = e;
        else
            heldPointer.push_back(e);
        return;
    }
    if (tape.ignoresMouse()) return;
    const Vector3 p = boxPoint(platform::clientRect(window()).height(), e.point, viewScale, shiftX, shiftY);
    const bool inHistory = tick < history.last();
    switch (e.kind) {
        case ReplayEventKind::Press: {
            Body* picked = pickBody(world, p);
            // A press that takes or lets go of a body in the history makes the run go on from there.
            if (picked || world.dragged) goOnFromShownTick();
            // A body still held from a drag whose release went to another window is let go
            // first, so at most one body is ever marked dragged; a press on no body only lets go.
            tape.apply(world, picked ? ReplayEvent{0, ReplayEventKind::Press, bodyIndex(world, picked), p.x, p.y}
                                     : ReplayEvent{0, ReplayEventKind::Release});
            heldByRun = false;
            return;
        }
        case ReplayEventKind::Release:
            if (world.dragged) goOnFromShownTick();
            tape.apply(world, ReplayEvent{0, ReplayEventKind::Release});
            heldByRun = false;
            return;
        case ReplayEventKind::Move:
            // In the history a body held by the run's own drag follows only a button held down now.
            // A body the run held (on a tick of its history, or in a saved state) follows only
            // a button held down now; one this window's press took follows as it always did.
            if ((inHistory || heldByRun) && (!(e.flags & platform::mkLButton) || !world.dragged)) return;
            if (inHistory) goOnFromShownTick();
            tape.apply(world, ReplayEvent{0, ReplayEventKind::Move, 0, p.x, p.y});
            return;
    }
}

}  // namespace pelvanto
