// The panel's widgets. A constant is taken when its field is left or Enter is pressed, so a
// half-typed number never reaches the world; every change goes through setPanelConstant.

#include "ui/panel.h"

#include <imgui.h>

#include <cstdio>
#include <string>

#include "ui/physics_panel.h"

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

const ImVec4 waitingColour(1.0f, 0.8f, 0.2f, 1.0f);
const ImVec4 warningColour(1.0f, 0.55f, 0.3f, 1.0f);

// A meaning in full, wrapped within the panel, in the colour of secondary text.
void showMeaning(const ConstantKey& constant) {
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyle().Colors[ImGuiCol_TextDisabled]);
    ImGui::Indent();
    ImGui::TextWrapped("%s (%s); safe %s", constant.meaning, constant.unit, constant.safeRange);
    ImGui::Unindent();
    ImGui::PopStyleColor();
}

void editConstant(PanelModel& model, Constants& live, std::size_t index) {
    const ConstantKey& constant = panelConstants()[index];
    const std::string shown = formatConstant(model.pending, constant);
    std::string& typed = model.fields[index];
    ImGui::PushID(constant.name);
    model.fieldBoxes.resize(panelConstants().size());
    model.fieldBoxes[index] = ScreenBox{};
    if (!constant.used) {
        // Stored and read nowhere: shown as it is, never edited.
        ImGui::Text("%-11s %s", constant.name, shown.c_str());
        ImGui::SameLine();
        ImGui::TextDisabled("(read-only)");
        showMeaning(constant);
        ImGui::PopID();
        return;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%s", typed.c_str());
    ImGui::SetNextItemWidth(150);
    ImGui::InputText(constant.name, text, sizeof text,
                     ImGuiInputTextFlags_AutoSelectAll | ImGuiInputTextFlags_CharsNoBlank);
    typed = text;
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    if (ImGui::IsItemVisible()) model.fieldBoxes[index] = ScreenBox{min.x, min.y, max.x, max.y};
    // Taken when the field is left or Enter is pressed, by the grammar of consts.ini.
    if (ImGui::IsItemDeactivatedAfterEdit() && typed != shown) setPanelConstantText(model, live, constant.name, typed);
    // Outside editing the field shows what was taken, or what stayed after a refusal.
    if (!ImGui::IsItemActive()) typed = formatConstant(model.pending, constant);
    double value = 0;
    constantValue(model.pending, constant.name, value);
    if (isPending(model, live, constant)) {
        ImGui::SameLine();
        ImGui::TextColored(waitingColour, "waits for Restart");
    }
    if (!isSafeValue(constant, value)) {
        ImGui::SameLine();
        ImGui::TextColored(warningColour, "outside the safe range");
    }
    showMeaning(constant);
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
    // At the top right, clear of the start square on the left; the user may move and resize
    // it, and nothing of that is kept.
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    const float width = display.x * 0.45f < 380 ? display.x * 0.45f : 380;
    const float height = display.y * 0.75f < 560 ? display.y * 0.75f : 560;
    ImGui::SetNextWindowPos(ImVec2(display.x - width - 8, 8), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(width, height), ImGuiCond_FirstUseEver);
    // The world stays visible under the panel.
    ImGui::SetNextWindowBgAlpha(0.8f);
    ImGui::Begin("Sandbox (F1 hides)");
    if (!facts.keys.empty() && ImGui::CollapsingHeader(facts.keysTitle.c_str())) {
        ImGui::TextUnformatted(facts.keys.c_str());
    }
    showFigures(model, facts);
    ImGui::Checkbox("fit the box in the window", &model.fitBox);
    if (ImGui::Button("Restart (R)")) action = PanelAction::restart;
    ImGui::SameLine();
    if (ImGui::Button("Save")) action = PanelAction::save;
    ImGui::SameLine();
    if (ImGui::Button("Defaults")) setPanelDefaults(model, live);
    if (showTimeline(model, facts)) action = PanelAction::seek;
    if (!facts.worlds.empty()) {
        const char* shown = model.worldChosen >= 0 && model.worldChosen < static_cast<int>(facts.worlds.size())
                                ? facts.worlds[static_cast<std::size_t>(model.worldChosen)].c_str()
                                : "(open an example world)";
        if (ImGui::BeginCombo("world", shown)) {
            for (std::size_t i = 0; i < facts.worlds.size(); ++i)
                if (ImGui::Selectable(facts.worlds[i].c_str(), static_cast<int>(i) == model.worldChosen)) {
                    model.worldChosen = static_cast<int>(i);
                    action = PanelAction::openWorld;
                }
            ImGui::EndCombo();
        }
    }
    // Messages keep one place of two lines, so that nothing below moves when one comes.
    const float messageHeight = 2 * ImGui::GetTextLineHeightWithSpacing();
    if (ImGui::BeginChild("message", ImVec2(0, messageHeight))) ImGui::TextWrapped("%s", model.message.c_str());
    ImGui::EndChild();
    if (facts.physics) showPhysics(*facts.physics);
    ImGui::Separator();
    if (ImGui::BeginChild("constants")) {
        if (model.fields.size() != panelConstants().size()) {
            model.fields.clear();
            for (const ConstantKey& c : panelConstants()) model.fields.push_back(formatConstant(model.pending, c));
        }
        for (std::size_t i = 0; i < panelConstants().size(); ++i) editConstant(model, live, i);
    }
    ImGui::EndChild();
    ImGui::End();
    return action;
}

}  // namespace pelvanto
