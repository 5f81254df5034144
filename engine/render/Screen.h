#pragma once
// The size of the screen (the window's drawable area) in pixels, kept up to date by the platform
// backend after every window event. Cameras without a target texture draw into it.

namespace jm {

class Screen {
public:
    static int Width();
    static int Height();
    // Pixels per inch of the display the window is on (96 when unknown).
    static float Dpi();
    // Drawable pixels per window unit (2 on a typical high-DPI display).
    static float PixelScale();

    // Called by the platform backend (and by tests that draw to a default framebuffer).
    static void SetSize(int width, int height);
    static void SetDpi(float dpi);
    static void SetPixelScale(float scale);
};

} // namespace jm
