#pragma once
// The sandbox around the main window: its keys, restarts, the constants file, frame pictures
// and the panel's frame. Shared by main_dlg.cpp and sandbox.cpp only.

#include <cstdint>
#include <cstdio>
#include <string>

#include "image/png_file.h"

namespace pelvanto {

class CMainDlg;

// Said in the panel, where the user looks, and on standard error, where scripts do.
void report(CMainDlg& dlg, const std::string& line);

// The pace as the panel shows it: "1/8x" to "8x", for ticks a frame of 2 to the `log2`.
std::string paceText(int log2);

// Seconds on the steady clock.
double nowSeconds();
// A seed from the wall clock, for a start without --seed and for Shift+R.
std::uint32_t clockSeed();

// A frame with more than the world in it: the panel over it, or the picture F12 asked for
// taken before it is presented.
void paintSandboxFrame(CMainDlg& dlg);
// Shuts the panel's UI down while the GL context is still current.
void stopPanel(CMainDlg& dlg);

// Claims BASE + EXT in the working directory, or BASE-1 + EXT, BASE-2 + EXT, ... when that
// name is taken; never a file that exists. The file, open for writing, and its `name`; or
// null, with `report` saying why no `what` ("picture", "state") was saved.
std::FILE* claimNewFile(const std::string& base, const char* ext, const char* what, std::string& name,
                        std::string& report);

// Writes `image` as pelvanto-SEED-TICK.png in the working directory, or with -1, -2, ... added
// when that name is taken; never over a file. `report` names the file written, or says why
// none was, and that nothing else changed.
bool saveFramePicture(const RgbaImage& image, std::uint32_t seed, std::uint64_t tick, std::string& report);

}  // namespace pelvanto
