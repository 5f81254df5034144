#pragma once
// The scripted player (--autoplay): plays levels through the same pointer stream a player's touches
// take. It only reads the scene to know where to press and what it would see (camera projections,
// the canvas's rectangles, rays, a piece's painted texture) and hands every press, move and release
// to `send`, which feeds the platform's input queue.
//
// For each level: drag every loose piece onto its place (the pointer is steered each frame from the
// piece's projected position towards its place's, whatever the drag's ratio), wait for the syringe,
// then for every piece pick its colour on the palette (scrolling the strip when the entry is out of
// view) and, until no part of the piece is left to colour, steer the syringe with the stick to where
// a hold would colour the most of what is left (where a press keeps the aim on the piece) and hold
// the inject button there; then press finish, wait for the result, log
//     autoplay: LEVEL stars=N percent=P frames=F
// and press back. With `all` it then starts the next level in list order; after the last it quits
// with 0. No progress for 30 s of game time: a message and quit with 1.

#include "engine/core/Component.h"
#include "engine/core/Coroutine.h"
#include "engine/core/Object.h"
#include "engine/math/Math.h"
#include "game/foundation/Enums.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace jm {

class Fluid;
class GamePanelController;
class Joystick;
class RectTransform;
class UI_Panel_LevelEnd;
struct GameAssets;

class AutoPlayer : public Component {
public:
    enum class Phase { Down, Move, Up };
    std::function<void(Phase, Vector2)> send; // one finger, screen pixels (origin lower left)
    std::function<void(int)> quit;            // ends the run with this exit code
    // Starts a level as the level list would (used for the next level of `all`).
    std::function<void(LevelNameType)> startLevel;

    GameAssets* assets = nullptr;
    Ref<GamePanelController> gamePanel;
    Ref<UI_Panel_LevelEnd> levelEndPanel;
    Ref<Joystick> stick;
    bool playAll = false;
    long levelCount = 0;        // with playAll: levels to play, going round the list again (0: each once)
    float stallSeconds = 30.0f; // game time without progress before giving up
    float holdScale = 1.0f;     // scales the time the inject button is held at each point (soaks)

    void Start() override;
    void Update() override;

private:
    Task Play();
    Task PlayLevel(LevelNameType level);
    Task PlacePiece(int index);
    Task ColourPiece(int index);
    // Taps the palette entry of `type` unless it is the current colour (which reloads the syringe).
    Task PickColour(ColorType type);
    Task SteerSyringe(Vector3 target);
    Task Stroke(Vector3 target);
    // Holds the inject button for `seconds` of injection, letting go and pressing again where the
    // syringe runs empty.
    Task Inject(float seconds);
    Task Tap(Vector2 screen);
    Task Frames(int count);
    void Progress(const char* what);
    void Fail(const std::string& why);

    float lastProgress_ = 0;
    float pressed_ = 0;            // seconds the syringe has been pressed since it was last full
    bool timingFinish_ = false;    // between the finish press and the result
    double longestFrameMs_ = 0;    // the longest real frame while finishing
    std::int64_t lastFrameNs_ = 0; // steady clock at the last Update
    std::string doing_ = "starting";
    long levelStartFrame_ = 0;
    bool done_ = false;
    Ref<Fluid> painter_;          // the main camera's painter, found at the start
    std::vector<Color32> looked_; // the texel rows of the last look at a piece's texture
};

} // namespace jm
