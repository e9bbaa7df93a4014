#pragma once
// SIGINT, SIGTERM and SIGHUP in the middle of a long step: the window system turns a quit
// signal into a quit request, but only once the step is over, which for a crowded world is
// minutes away.

namespace pelvanto {

// Makes SIGINT, SIGTERM and SIGHUP also cut the step under way short (between two substeps),
// then passes them on to the handler that was there before (SIGHUP as SIGTERM), so the quit
// request comes at once; a program still running a moment later is ended by the signal's
// default action. Call once the window system has set up its own handlers; a signal ignored
// by then stays ignored.
void interruptStepsOnQuitSignals();

}  // namespace pelvanto
