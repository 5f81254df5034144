#pragma once
// The SDL2 backend of the platform contract (engine/platform/Platform.h): the window with its
// OpenGL context, the event pump and the frame tick around Scene::RunFrame, driven by a loop on the
// desktop and by the browser's main-loop callback in a page.
//
// One frame: platform events (pointer and touch as one stream, focus and minimise as application
// pause, quit, window size: the screen size follows the drawable size after every window event),
// then scene.RunFrame(dt), whose render phase ends in the buffer swap. In a window nothing is drawn
// while nothing changes: the loop sleeps until an event, a timed wait or a wake source needs a frame
// (FramePacing); a timed wait alone gets a frame of logic without drawing. Headless runs and runs
// with a fixed frame time or a frame count draw every frame, unless a headless run asks to draw
// every Nth frame only (AppConfig::drawEvery): the others run their logic, physics and painting, and
// pictures the game takes itself (the capture camera) are still rendered when they are taken. Vsync is
// adaptive where the driver offers it, else plain; where neither works (or the swap does not wait) a frame
// limiter holds the frame rate. While the window is minimised no frames run.
//
// Headless (--headless): the same code on SDL's offscreen driver (EGL, Mesa's software GL where
// there is no GPU), no vsync; the frame limiter runs unless a fixed frame time is given, so
// `--frames N --fixed-dt S` runs as fast as it can and is reproducible.
//
// Usage from main():
//     AppConfig config;                         // fill from the command line
//     return RunApplication(config, [](Scene& scene, Platform& platform) { /* build the scene */ });

#include "engine/platform/Platform.h"

#include <filesystem>

namespace jm {

// The platform's per-user data folder for the game (SDL_GetPrefPath), empty if it has none.
std::filesystem::path SdlPrefPath();

} // namespace jm
