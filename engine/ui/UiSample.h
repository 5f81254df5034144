#pragma once
// The toolkit's sample screen: every widget on one canvas in the game's look (soft colours, rounded
// shapes, Comfortaa), built from the layout file content/ui/sample.json and live: buttons, toggles,
// the slider, both scroll views and the hold button report what they do in the status line at the
// bottom, and the loading bar fills over and over.
//
//     auto layout = UiLayout::Load(contentDir / "ui/sample.json", error);
//     Canvas* canvas = BuildUiSample(scene, *layout, error); // then AddCanvasOverlay(renderSystem)

#include <string>

namespace jm {

class Canvas;
class Scene;
class UiLayout;

// Builds the sample under a new root object "UiSample" and returns its canvas; null, with the
// first "file:line: message" in error, when the layout lacks a widget the sample binds.
Canvas* BuildUiSample(Scene& scene, const UiLayout& layout, std::string& error);

} // namespace jm
