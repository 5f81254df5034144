#pragma once
// The box around the mould. It is the jelly container: every piece and place of a level is its
// child, so the finished picture travels with it. When a level is finished (CloseBoxAction, handed
// to the camera's move back to its base view) it runs the finishing sequence:
//
//   0        the box moves to its done position (0.5 s)
//   0.5      "Open" trigger: the animator closes the lid over the mould
//   1.5      the state's length L is measured; the photo gets the result picture and the level name
//   L + 0.5  the photo pops up at its show point (0.2 s), is held for durationShowPhoto,
//   L + 3.7  then slides to its join point, taking its rotation and size (durationJoinPhoto)
//   L + 4.7  after 0.5 s the box flies up to y = 20 (0.5 s), and the photo, stuck on it, flies up
//            off the screen with it and is hidden
//   L + 5.2  success sound, emoji and confetti
//   L + 7.2  LevelFinishAction: the level-end panel scores the result
//
// A level preparation puts the box back at its start at once and ends a sequence under way: its
// tweens and waits stop, and a LevelFinishAction of that sequence never comes.

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/math/Math.h"
#include "engine/tween/Tween.h"

#include <vector>

namespace jm {

class Animator;
class DependencyContainer;
class GameObject;
class Text;
class UiImage;

class BoxController : public Component {
public:
    void DeclareWiring(WiringCheck& check) const override;
    // Editor-set.
    DependencyContainer* dependencyContainerSO = nullptr; // receives the box; the current level
    float durationShowPhoto = 3.0f;                       // seconds the photo is held at its show point
    float durationJoinPhoto = 0.5f;                       // seconds of its move to the join point
    Ref<GameObject> photo;                                // the photo (a canvas element)
    Ref<UiImage> photoImage;                              // its picture
    Ref<Animator> animator;                               // triggers "Open" and "Idle"
    Vector3 boxStartPosition{0.0f};                       // world position while a level is played
    Vector3 boxDonePosition{0.0f};                        // world position once it is finished
    Ref<Text> levelName;                                  // the level's name on the photo
    Ref<GameObject> pointShowPhoto;                       // where the photo is shown (sibling of photo)
    Ref<GameObject> pointJoinPhoto;                       // where the photo ends up (sibling of photo)
    float photoFlightHeight = 0.0f; // local units the photo rises with the box's flight (off the screen)

    int openTrigger;
    int idleTrigger;
    float currentAnimationDuration = 0; // length of the animator's state, measured 1 s after "Open"

    // Runs the finishing sequence (CloseBox).
    static inline Event<> CloseBoxAction;

    BoxController();

    // Back to the start state (handler of PrepereLevelAction; also run when created).
    void PrepereForLevel();
    // The finishing sequence (handler of CloseBoxAction).
    void CloseBox();
    // True from CloseBox until LevelFinishAction or a level preparation.
    bool Running() const { return running_; }

    void Awake() override;
    void OnEnable() override;

private:
    void Opened(unsigned run);
    void ShowPhoto(unsigned run);
    void EndBoxAnimation(unsigned run);
    void Finished(unsigned run);
    // Keeps a tween of the running sequence so that a preparation can end it.
    void Keep(const Tween& tween);

    std::vector<Tween> tweens_;
    unsigned run_ = 0; // which sequence is current; a callback of an older one does nothing
    bool running_ = false;
};

} // namespace jm
