/*
 * Plays the animation that ends a level as a chain of tweens: CloseBox moves the box into place,
 * Opened triggers the lid and loads the picture, ShowPhoto displays it, EndBoxAnimation lifts
 * everything away and Finished raises LevelFinishAction. Each step starts the next from a
 * completion callback. The callbacks carry the value run_ had when the chain began and return if
 * it has changed since, so PrepereForLevel can cancel the chain at any point.
 */
#include "game/level/BoxController.h"

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Texture.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiImage.h"
#include "game/foundation/DependencyContainer.h"
#include "game/foundation/GameManager.h"
#include "game/result/ScreenshotController.h"
#include "game/services/ParticleController.h"
#include "game/services/SoundManager.h"

#include <algorithm>

namespace jm {

BoxController::BoxController()
    : openTrigger(Animator::StringToHash("Open")), idleTrigger(Animator::StringToHash("Idle")) {}

// The reset is called directly because the subscription to PrepereLevelAction is only made in
// OnEnable.
void BoxController::Awake() {
    dependencyContainerSO->jellyesContainer = &GetGameObject();
    PrepereForLevel();
}

void BoxController::OnEnable() {
    Listen<&BoxController::CloseBox>(CloseBoxAction);
    Listen<&BoxController::PrepereForLevel>(GameManager::PrepereLevelAction);
}

// Finished tweens are dropped at each call, so the list does not grow from level to level. Tweens
// kept here are the ones PrepereForLevel can stop.
void BoxController::Keep(const Tween& tween) {
    std::erase_if(tweens_, [](const Tween& t) { return !t.IsActive(); });
    tweens_.push_back(tween.SetLink(this));
}

void BoxController::PrepereForLevel() {
    // End the sequence under way: its tweens stop where they are and its callbacks never run.
    ++run_;
    running_ = false;
    for (const Tween& t : tweens_)
        t.Kill();
    tweens_.clear();
    // Also stops tweens on the box or photo that were not stored through Keep.
    Tweens::KillAll(GetTransform());
    if (GameObject* p = photo.Get()) Tweens::KillAll(p->GetTransform());

    GetTransform().SetPosition(boxStartPosition);
    if (Animator* a = animator.Get()) {
        // An Open trigger not yet consumed would otherwise still be set after the return to idle.
        a->ResetTrigger(openTrigger);
        a->SetTrigger(idleTrigger);
    }
    if (GameObject* p = photo.Get()) p->GetTransform().SetLocalScale(Vector3(0.0f));
}

void BoxController::CloseBox() {
    // A new number makes callbacks of an earlier chain stale: if that one ran as 6, this one runs
    // as 7 and the old callbacks return at their first check.
    const unsigned run = ++run_;
    running_ = true;
    Keep(Tweens::Move(GetTransform(), boxDonePosition, 0.5f).OnComplete([this, run] { Opened(run); }));
}

void BoxController::Opened(unsigned run) {
    if (run != run_) return;
    if (Animator* a = animator.Get()) a->SetTrigger(openTrigger);
    Keep(Tweens::DelayedCall(1.0f, [this, run] {
        if (run != run_) return;
        const Animator* a = animator.Get();
        // Read one second after the trigger, so that the animator has had time to enter the
        // opening state. That second is taken off the wait below: a 3 s state leaves 2 s, a 0.6 s
        // state or no animator leaves 0.
        currentAnimationDuration = a ? a->GetCurrentAnimatorStateInfo(0).length : 0.0f;
        // Must come before currentTexture is read, so that a save still pending is completed
        // first.
        ScreenshotController::FinishPendingSave(dependencyContainerSO);
        if (UiImage* image = photoImage.Get())
            image->SetSprite(
                ScreenshotController::currentTexture
                    ? ScreenshotController::ConvertTextureToSprite(ScreenshotController::currentTexture)
                    : nullptr);
        if (Text* label = levelName.Get()) label->SetText(ToString(dependencyContainerSO->currentLevelName));
        if (GameObject* p = photo.Get()) p->GetTransform().SetLocalScale(Vector3(0.0f));
        // A wait of zero or less ends with the next frame.
        const float wait = std::max(currentAnimationDuration - 1.0f, 0.0f);
        Keep(Tweens::DelayedCall(wait, [this, run] { ShowPhoto(run); }));
    }));
}

void BoxController::ShowPhoto(unsigned run) {
    if (run != run_) return;
    GameObject* p = photo.Get();
    if (!p) {
        // Without a photo the chain must still go on, or LevelFinishAction would never be raised.
        EndBoxAnimation(run);
        return;
    }
    Transform& t = p->GetTransform();
    if (GameObject* show = pointShowPhoto.Get()) {
        t.SetLocalPosition(show->GetTransform().LocalPosition());
        t.SetLocalRotation(show->GetTransform().LocalRotation());
    }
    Sequence s =
        Tweens::Sequence().Append(Tweens::Scale(t, Vector3(1.0f), 0.2f)).AppendInterval(durationShowPhoto);
    if (GameObject* join = pointJoinPhoto.Get()) {
        s.Append(Tweens::LocalMove(t, join->GetTransform().LocalPosition(), durationJoinPhoto));
        // Join runs the turn and the scaling alongside the move; the turn takes 0.2 s whatever
        // durationJoinPhoto is.
        s.Join(Tweens::LocalRotate(t, join->GetTransform().LocalEulerAngles(), 0.2f));
        // It lands at the join point's size too (a label on the box's lid).
        s.Join(Tweens::Scale(t, join->GetTransform().LocalScale(), durationJoinPhoto));
    }
    s.OnComplete([this, run] { EndBoxAnimation(run); });
    Keep(s);
}

void BoxController::EndBoxAnimation(unsigned run) {
    if (run != run_) return;
    // The photo is part of the box now: it leaves with it, so nothing of it is left behind the
    // level-end panel and the level list.
    if (GameObject* p = photo.Get()) {
        Transform& t = p->GetTransform();
        // Same delay and duration as the box's own move below, so both leave together; the photo
        // is then hidden by zero scale.
        Keep(Tweens::LocalMoveY(t, t.LocalPosition().y + photoFlightHeight, 0.5f)
                 .SetDelay(0.5f)
                 .OnComplete([this, run] {
                     if (run != run_) return;
                     if (GameObject* shown = photo.Get()) shown->GetTransform().SetLocalScale(Vector3(0.0f));
                 }));
    }
    Keep(Tweens::MoveY(GetTransform(), 20.0f, 0.5f).SetDelay(0.5f).OnComplete([this, run] {
        if (run != run_) return;
        SoundManager::PlaySomeSoundOnce.Raise(SoundType::Excellent);
        ParticleController::PlayWorldspaceParticleAction.Raise(ParticleType::Emoji, Vector3(0, 5, 0),
                                                               Vector3(0.0f));
        ParticleController::PlayWorldspaceParticleAction.Raise(ParticleType::Confetti, Vector3(0.0f),
                                                               Vector3(0.0f));
        // A 2 s pause that moves nothing.
        Keep(Tweens::MoveY(GetTransform(), GetTransform().Position().y, 2.0f).OnComplete([this, run] {
            // Reached about 3 s after EndBoxAnimation begins: 0.5 s delay, 0.5 s rise and this 2 s
            // pause.
            Finished(run);
        }));
    }));
}

void BoxController::Finished(unsigned run) {
    if (run != run_) return;
    // Cleared before the event, so handlers already see the box as idle. GameManager::FinishLevel
    // is one of them, so the level time it reports includes this whole animation.
    running_ = false;
    GameManager::LevelFinishAction.Raise();
}

void BoxController::DeclareWiring(WiringCheck& check) const {
    check.Require("BoxController.dependencyContainerSO", dependencyContainerSO != nullptr);
}

} // namespace jm
