// The panel's widgets. A constant is taken when its field is left or Enter is pressed, so a
// half-typed number never reaches the world; every change goes through setPanelConstant.

#include "ui/panel.h"

#include <imgui.h>

#include "ui/physics_panel.h"

#include <string>

namespace pelvanto {

namespace {

void showFigures(const PanelModel& model, const PanelFacts& facts) {
    const TimeSums& s = model.times.last;
    const double span = model.times.lastSpan;
    const double rate = span > 0 ? static_cast<double>(s.ticks) / span : 0.0;
    const double stepMean = s.ticks ? 1000.0 * s.stepSeconds / static_cast<double>(s.ticks) : 0.0;
    const double frameMean = s.frames ? 1000.0 * s.frameSeconds / static_cast<double>(s.frames) : 0.0;
    if (!facts.replay.empty()) ImGui::TextColored(ImVec4(0.4f, 0.8f, 1.0f, 1.0f), "%s", facts.replay.c_str());
    ImGui::Text("%.1f ticks/s   %s   speed %s", rate, facts.paused ? "paused" : "running", facts.pace);
    ImGui::Text("step  %.3f ms mean, %.3f ms max", stepMean, 1000.0 * s.stepMax);
    ImGui::Text("frame %.3f ms mean, %.3f ms max", frameMean, 1000.0 * s.frameMax);
    ImGui::Text("bodies %zu   seed %u   tick %llu", facts.bodies, static_cast<unsigned>(facts.seed),
                static_cast<unsigned long long>(facts.tick));
    if (facts.stepThreads > 0) ImGui::Text("step threads %d", facts.stepThreads);
    else ImGui::Text("step threads: picked by size");
}

// A slider over the ticks of the history; dragged, it asks for the tick it points at.
bool showTimeline(PanelModel& model, const PanelFacts& facts) {
    std::uint64_t shown = facts.tick;
    ImGui::SetNextItemWidth(140);
    const bool moved = ImGui::SliderScalar("##timeline", ImGuiDataType_U64, &shown, &facts.historyFirst,
                                           &facts.historyLast, "tick %llu");
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    model.timelineBox = ScreenBox{min.x, min.y, max.x, max.y};
    ImGui::SameLine();
    ImGui::Text("of %llu..%llu", static_cast<unsigned long long>(facts.historyFirst),
                static_cast<unsigned long long>(facts.historyLast));
    if (!moved || shown == facts.tick) return false;
    model.timelineTick = shown;
    return true;
}

void editConstant(PanelModel& model, Constants& live, std::size_t index) {
    const ConstantKey& constant = panelConstants()[index];
    double value = 0;
    constantValue(model.pending, constant.name, value);
    const bool whole = constant.type == ConstantType::Int;
    double& typed = model.fields[index];
    ImGui::PushID(constant.name);
    ImGui::SetNextItemWidth(140);
    // Ten digits show every default as written; a field never edited keeps all 17.
    ImGui::InputDouble(constant.name, &typed, 0.0, 0.0, whole ? "%.0f" : "%.10g");
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    model.fieldBoxes.resize(panelConstants().size());
    model.fieldBoxes[index] = ImGui::IsItemVisible() ? ScreenBox{min.x, min.y, max.x, max.y} : ScreenBox{};
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s (%s)\nsafe range: %s", constant.meaning, constant.unit, constant.safeRange);
    if (ImGui::IsItemDeactivatedAfterEdit() && typed != value) setPanelConstant(model, live, constant.name, typed);
    // Outside editing the field shows what was taken, or what stayed after a refusal.
    if (!ImGui::IsItemActive()) constantValue(model.pending, constant.name, typed);
    if (isPending(model, live, constant)) {
        ImGui::SameLine();
        ImGui::TextColored(ImVec4(1.0f, 0.8f, 0.2f, 1.0f), "waits for Restart");
    }
    // One line a meaning keeps every row the same height; the tooltip shows all of it.
    ImGui::TextDisabled("  %s (%s)", constant.meaning, constant.unit);
    ImGui::PopID();
}

}  // namespace

void createUiContext() {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // The program writes no file but the ones asked for.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    ImGui::StyleColorsDark();
}

void destroyUiContext() { ImGui::DestroyContext(); }

PanelAction buildPanel(PanelModel& model, Constants& live, const PanelFacts& facts) {
    PanelAction action = PanelAction::none;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(8, 8), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(460, 420), ImGuiCond_FirstUseEver);
    // The world stays visible under the panel.
    ImGui::SetNextWindowBgAlpha(0.8f);
    ImGui::Begin("Sandbox (F1 hides)");
    showFigures(model, facts);
    ImGui::Checkbox("fit the box in the window", &model.fitBox);
    if (ImGui::Button("Restart (R)")) action = PanelAction::restart;
    ImGui::SameLine();
    if (ImGui::Button("Save")) action = PanelAction::save;
    // On the buttons' line, so that the constants below stay where they were.
    ImGui::SameLine();
    if (showTimeline(model, facts)) action = PanelAction::seek;
    if (!model.message.empty()) ImGui::TextWrapped("%s", model.message.c_str());
    if (facts.physics) showPhysics(*facts.physics);
    ImGui::Separator();
    if (ImGui::BeginChild("constants")) {
        if (model.fields.size() != panelConstants().size()) {
            model.fields.clear();
            for (const ConstantKey& c : panelConstants()) {
                model.fields.push_back(0);
                constantValue(model.pending, c.name, model.fields.back());
            }
        }
        for (std::size_t i = 0; i < panelConstants().size(); ++i) editConstant(model, live, i);
    }
    ImGui::EndChild();
    ImGui::End();
    return action;
}

}  // namespace pelvanto
