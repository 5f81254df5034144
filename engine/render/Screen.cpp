/*
 * Keeps the window's size and density in variables shared by the whole program; negative sizes
 * become 0, and a density or scale that is not positive falls back to its default.
 */
#include "engine/render/Screen.h"

namespace jm {
namespace {
int width = 0;
int height = 0;
float dpi = 96.0f;
float pixelScale = 1.0f;
} // namespace

int Screen::Width() {
    return width;
}
int Screen::Height() {
    return height;
}
float Screen::Dpi() {
    return dpi;
}
float Screen::PixelScale() {
    return pixelScale;
}
void Screen::SetSize(int w, int h) {
    width = w > 0 ? w : 0;
    height = h > 0 ? h : 0;
}
void Screen::SetDpi(float d) {
    dpi = d > 0 ? d : 96.0f;
}
void Screen::SetPixelScale(float s) {
    pixelScale = s > 0 ? s : 1.0f;
}

} // namespace jm
