// The physics section's widgets: one plot line a quantity, each scaled to its own range, its
// latest value in the label.

#include "ui/physics_panel.h"

#include <imgui.h>

#include <cfloat>
#include <cstdio>
#include <vector>

namespace pelvanto {

namespace {

// Turns a PhysicsView into widgets of the current ImGui window, keeping nothing between frames.
// The plots come first and are left out when history is null; the held body's readout or a hint
// follows, then the key states. An arrow scale of 0 leaves out its line.
constexpr float plotHeight = 34;

void plot(const char* name, const TimedSeries& series, const char* unit) {
    // PlotLines needs contiguous floats, which the deques are not; this copy must outlive the
    // call.
    const std::vector<float> values = series.floats();
    char overlay[96];
    // An empty series has no back(), so its label is the name alone.
    if (values.empty()) std::snprintf(overlay, sizeof overlay, "%s", name);
    else std::snprintf(overlay, sizeof overlay, "%s %.6g%s", name, double(values.back()), unit);
    // The widget's own label is empty, so the pushed name is what keeps the plots' IDs apart.
    ImGui::PushID(name);
    // FLT_MAX for both bounds lets ImGui fit the scale to the values, so heights don't compare
    // between plots.
    ImGui::PlotLines("", values.data(), int(values.size()), 0, overlay, FLT_MAX, FLT_MAX,
                     ImVec2(ImGui::GetContentRegionAvail().x, plotHeight));
    ImGui::PopID();
}

const char* onOff(bool on) { return on ? "on" : "off"; }

}  // namespace

void showPhysics(const PhysicsView& view) {
    ImGui::Separator();
    ImGui::Text("the last 10 s (P hides)");
    if (view.history) {
        const PhysicsHistory& h = *view.history;
        plot("kinetic", h.kinetic, "");
        plot("gravity", h.gravity, "");
        plot("stored in links and contacts", h.stored, "");
        plot("dissipated", h.dissipated, "");
        plot("balance (drift of the integrator)", h.balance, "");
        plot("step", h.stepMs, " ms");
        plot("frame", h.frameMs, " ms");
    }
    const HeldReadout& held = view.held;
    if (held.held) {
        ImGui::Text("held: %s", held.name.c_str());
        ImGui::Text("  at (%.1f, %.1f), speed %.4g, force (%.4g, %.4g)", held.x, held.y, held.speed, held.forceX,
                    held.forceY);
    } else {
        ImGui::TextDisabled("held: nothing (drag a body with the left button)");
    }
    ImGui::Text("V velocity arrows %s   F forces %s   T trails %s   D mouse spring %s", onOff(view.velocity),
                onOff(view.forces), onOff(view.trails), onOff(view.drag));
    if (view.velocitySeconds > 0) ImGui::Text("  a velocity arrow shows %.3g s of motion", view.velocitySeconds);
    // The scale is inverted for reading: 0.05 px per unit shows as 1 px per 20.
    if (view.forceScale > 0) ImGui::Text("  a force arrow is 1 px per %.3g of force", 1 / view.forceScale);
}

}  // namespace pelvanto
