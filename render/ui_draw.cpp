// Dear ImGui's OpenGL2 backend.

#include "render/ui_draw.h"

#include <GL/gl.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl2.h>

namespace pelvanto {

namespace {
bool started = false;
}  // namespace

bool startUiRender() {
    if (!started) started = ImGui_ImplOpenGL2_Init();
    return started;
}

void stopUiRender() {
    if (!started) return;
    ImGui_ImplOpenGL2_Shutdown();
    started = false;
}

void newUiRenderFrame() { ImGui_ImplOpenGL2_NewFrame(); }

void drawUi() {
    ImGui::Render();
    // The scene leaves polygon smoothing on; on the UI's triangles it shows every seam.
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_POLYGON_SMOOTH);
    glDisable(GL_LINE_SMOOTH);
    ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
    glPopAttrib();
}

}  // namespace pelvanto
