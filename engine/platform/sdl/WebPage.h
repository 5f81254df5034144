#pragma once
// The browser build's side of the page (web/boot.js): what the game tells the page, and what it
// asks of it. Only the browser build has these.

#include <string>

namespace jm::web {

// After every frame: the page's loading bar goes away after the first one, and files the frame
// wrote are copied to IndexedDB.
void AfterFrame(long framesRun);
// The loop has ended with this exit code (the page's scripted tests read it).
void GameOver(int code);
// The safe area of the screen in CSS pixels: top, right, bottom, left.
void SafeArea(float inset[4]);
// Opens a link in a new tab.
void OpenUrl(const char* url);
// A vibration of this many milliseconds, where the browser has one.
void Vibrate(int milliseconds);
// The WebGL2 renderer's real name (behind the browser's mask), from a scratch context on a canvas
// of its own; empty when there is no WebGL2. A canvas keeps the attributes of its first context, so
// whatever depends on the renderer (the multisampling of the tier) is known before the game's is made.
std::string RendererName();

} // namespace jm::web
