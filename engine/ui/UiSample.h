#pragma once
// The toolkit's sample screen: every widget on one canvas in the game's look (soft colours, rounded
// shapes, Comfortaa), live: buttons, toggles, the slider, both scroll views and the hold button
// report what they do in the status line at the bottom, and the loading bar fills over and over.
//
//     Canvas* canvas = BuildUiSample(scene);   // then draw it with AddCanvasOverlay(renderSystem)

namespace jm {

class Canvas;
class Scene;

// Builds the sample under a new root object "UiSample" and returns its canvas.
Canvas* BuildUiSample(Scene& scene);

} // namespace jm
