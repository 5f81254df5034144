/*
 * Keeps the coin bar and the settings panel in step with the player record, and plays the coin
 * reward. Panel requests show or hide the bar, and coin changes redraw the counter. Toggles write
 * only pending flags, which SetSettings moves into the record. For a reward, ShowAnimation starts
 * MoveCoin for the pooled coins; a landing coin starts PingPong, which starts Shake, and all three
 * share one cancellation token.
 */
#include "game/ui/InfoBarController.h"

#include "engine/core/Format.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiImage.h"
#include "game/foundation/GameStorage.h"
#include "game/profile/Player.h"
#include "game/profile/PlayerStorage.h"
#include "game/services/SoundManager.h"
#include "game/ui/UIController.h"

#include <algorithm>

namespace jm {
namespace {

// The spherical blend of two vectors: the direction turns, the length blends; factor clamped 0..1.
Vector3 Slerp(const Vector3& from, const Vector3& to, float t) {
    // Halfway from (1, 0, 0) to (0, 2, 0), the direction turns 45 degrees to (0.71, 0.71, 0) and
    // the length becomes 1.5, giving about (1.06, 1.06, 0).
    t = std::clamp(t, 0.0f, 1.0f);
    const float la = glm::length(from), lb = glm::length(to);
    // A vector of almost no length has no direction to turn, so the blend is linear; Shake's
    // rotation back to zero takes this path.
    if (la < 1e-6f || lb < 1e-6f) return from + (to - from) * t;
    const Vector3 a = from / la, b = to / lb;
    // Rounding can push the dot product just past 1, where acos gives NaN.
    const float cosAngle = std::clamp(glm::dot(a, b), -1.0f, 1.0f);
    const float angle = std::acos(cosAngle);
    Vector3 dir;
    // For nearly parallel vectors the sine is close to zero and could not serve as a divisor.
    if (angle < 1e-4f) {
        dir = glm::normalize(a + (b - a) * t);
    } else {
        const float s = std::sin(angle);
        dir = a * (std::sin((1 - t) * angle) / s) + b * (std::sin(t * angle) / s);
    }
    return dir * (la + (lb - la) * t);
}

Vector3 Scale3(const Transform& t) {
    return t.LocalScale();
}

} // namespace

float InfoBarController::TimeToInteract() const {
    return gameStorageSO->GameBaseParameters().TimeToInteractUI();
}

void InfoBarController::Click() {
    SoundManager::PlaySomeSoundOnce.Raise(SoundType::ButtonClick);
}

void InfoBarController::Awake() {
    // Starts in the closed state. If there is content to scale, this already reads TimeToInteract,
    // so gameStorageSO has to be set before Awake.
    SettingsDisplayStatus(false);
    PrepareButtons();
    PrepareAnims();
}

void InfoBarController::OnEnable() {
    Hide();
    Listen<&InfoBarController::FillUserInfoPanel>(FillUserInfoPanelAction);
    Listen<&InfoBarController::ReactPanel>(UIController::ShowUIPanelAloneAction);
    Listen<&InfoBarController::ShowAnimation>(ShowMoneyAnimationAction);
    Listen<&InfoBarController::SetCurrencyCounter>(Player::PlayerChangeCoinAction);
}

void InfoBarController::OnDisable() {
    cancellationToken.Cancel();
}

void InfoBarController::OnDestroy() {
    cancellationToken.Cancel();
}

void InfoBarController::ReactPanel(UIPanelType type) {
    switch (type) {
    case UIPanelType::Shop:
    case UIPanelType::Main:
    case UIPanelType::Game:
    case UIPanelType::Salon:
    case UIPanelType::WorkShop:
        Show();
        break;
    default:
        Hide();
        break;
    }
}

void InfoBarController::Show() {
    if (GameObject* c = container.Get()) c->SetActive(true);
    SetCurrencyCounter();
}

void InfoBarController::Hide() {
    if (GameObject* c = container.Get()) c->SetActive(false);
}

void InfoBarController::SetCurrencyCounter() {
    Text* counter = currencySoft.Get();
    if (!counter) return;
    counter->SetText(GroupDigits(playerStorageSO->ConcretePlayer().PlayerCoins()));
}

void InfoBarController::PrepareButtons() {
    // The handler is copied into the listener because the parameter is gone by the time of a
    // click.
    auto wire = [this](Ref<Button>& ref, auto handler) {
        if (Button* b = ref.Get()) {
            b->onClick.RemoveAllListeners();
            b->onClick.AddListener([this, handler] {
                Click();
                handler();
            });
        }
    };
    wire(settingsButton, [this] { SettingsDisplayStatus(true); });
    wire(closeSettingsButton, [this] { SettingsDisplayStatus(false); });
    wire(saveButton, [this] {
        SetSettings();
        SettingsDisplayStatus(false);
    });
    // The member pointer lets one lambda serve all three flags. The player record stays unchanged
    // until the save button is used.
    auto toggle = [this](Ref<Toggle>& ref, bool InfoBarController::*flag) {
        if (Toggle* t = ref.Get()) {
            t->onValueChanged.RemoveAllListeners();
            t->onValueChanged.AddListener([this, flag](bool on) {
                Click();
                this->*flag = on;
            });
        }
    };
    toggle(musicButton, &InfoBarController::isMusicOn);
    toggle(soundButton, &InfoBarController::isSoundOn);
    toggle(vibrationButton, &InfoBarController::isVibrationOn);
}

void InfoBarController::PrepareAnims() {
    if (!animTemplate) return;
    Transform* parent = animContainer ? &animContainer->GetTransform() : nullptr;
    for (int i = 0; i < animCount; ++i) {
        RectTransform* coin = animTemplate.Instantiate(GetScene(), parent);
        animsList.emplace_back(coin);
        coin->GetGameObject().SetActive(false);
    }
}

void InfoBarController::SettingsDisplayStatus(bool active) {
    RectTransform* content = settingsContainer.Get();
    // Set at once, not when the scaling ends, so SettingsOpen reports false while the panel is
    // still shrinking.
    settingsOpen_ = active;
    if (active) {
        if (content) Tweens::Scale(content->GetTransform(), 1.0f, TimeToInteract());
        if (RectTransform* panel = settingsPanel.Get()) panel->GetGameObject().SetActive(true);
        if (UiImage* bg = backgroundImage.Get()) bg->GetGameObject().SetActive(true);
        // Reading the record at each opening drops toggle changes that were closed without saving.
        GetSettings();
        return;
    }
    // Captures copies of the references and tests them when it runs, since the objects may be gone
    // once the scaling has finished.
    auto close = [panel = settingsPanel, bg = backgroundImage] {
        if (UiImage* b = bg.Get()) b->GetGameObject().SetActive(false);
        if (RectTransform* p = panel.Get()) p->GetGameObject().SetActive(false);
    };
    if (content)
        Tweens::Scale(content->GetTransform(), 0.0f, TimeToInteract()).OnComplete(close);
    else
        close();
}

void InfoBarController::GetSettings() {
    const Player& player = playerStorageSO->ConcretePlayer();
    // A toggle that changes tells its listener, so the pending flags follow the record.
    if (Toggle* t = musicButton.Get()) t->SetIsOn(player.IsMusicOn());
    if (Toggle* t = soundButton.Get()) t->SetIsOn(player.IsSoundOn());
    if (Toggle* t = vibrationButton.Get()) t->SetIsOn(player.IsVibrationcOn());
}

void InfoBarController::SetSettings() {
    Player& player = playerStorageSO->ConcretePlayer();
    // The pending flags go into the record first, so that applying and saving both see the new
    // values.
    player.SetSoundStatus(isSoundOn);
    player.SetVibrationtatus(isVibrationOn);
    player.SetMusicStatus(isMusicOn);
    playerStorageSO->ApplyPlayerSettings();
    // Saved at once: a setting the player confirmed is never lost to a crash.
    playerStorageSO->SavePlayer();
    if (isMusicOn) SoundManager::PlaySomeSoundContinuous.Raise(SoundType::MainMelody, [] { return true; });
    GetSettings();
}

void InfoBarController::ShowAnimation(Vector3 startPoint) {
    const float maxTime = 3 * TimeToInteract();
    Random& random = Random::Global();
    // Both limits count: with five pooled coins, an animCount of 8 flies five and an animCount of
    // 3 flies three.
    for (std::size_t i = 0; i < animsList.size() && static_cast<int>(i) < animCount; ++i) {
        RectTransform* coin = animsList[i].Get();
        if (!coin) continue;
        const float time = random.Range(0.1f, maxTime);
        Transform& t = coin->GetTransform();
        // A coin's previous flight left it shrunk, so its scale is reset.
        t.SetLocalScale({1, 1, 1});
        const float dx = random.Range(-deltaPosition, deltaPosition);
        const float dy = random.Range(-deltaPosition, deltaPosition);
        t.SetPosition({startPoint.x + dx, startPoint.y + dy, 0});
        coin->GetGameObject().SetActive(true);
        StartCoroutine(MoveCoin(Ref<RectTransform>(coin), time, cancellationToken.Token()));
    }
}

Task InfoBarController::MoveCoin(Ref<RectTransform> coin, float time, CancellationToken token) {
    RectTransform* target = animTarget.Get();
    if (!coin || !target) co_return;
    // Speed is fixed at the start: 600 pixels in 0.5 s is 1200 per second, or 24 in a frame of
    // 0.02 s. The lower bound on time prevents a division by zero.
    const float speed = glm::distance(coin->GetTransform().Position(), target->GetTransform().Position()) /
                        std::max(time, 1e-4f);
    const float start = Time::GameTime();
    while (!token.IsCancellationRequested() && coin && animTarget &&
           glm::distance(coin->GetTransform().Position(), animTarget->GetTransform().Position()) >= 0.1f) {
        co_await NextFrame();
        // Either object can be destroyed during the wait, so both are tested again.
        if (!coin || !animTarget) co_return;
        Transform& t = coin->GetTransform();
        const Vector3 to = animTarget->GetTransform().Position();
        const Vector3 p = t.Position();
        const float step = speed * Time::DeltaTime();
        const float d = glm::distance(p, to);
        // The last step lands exactly on the target, which prevents an overshoot and a division by
        // a zero distance.
        t.SetPosition(d <= step ? to : p + (to - p) * (step / d));
        t.SetLocalScale(Slerp(t.LocalScale(), movingScale, (Time::GameTime() - start) / time));
    }
    // Arrival and cancellation both end here, and the coin waits inactive for its next use.
    if (coin) coin->GetGameObject().SetActive(false);
    StartCoroutine(PingPong(token));
}

Task InfoBarController::PingPong(CancellationToken token) {
    Text* counter = currencySoft.Get();
    if (!counter) co_return;
    Ref<Text> counterRef(counter);
    const Vector3 one(1, 1, 1);
    // The counter's own scale is the busy sign: a coin that lands while it differs from one adds
    // no second pulse.
    const Vector3 d = Scale3(counter->GetTransform()) - one;
    if (glm::dot(d, d) >= 0.00001f * 0.00001f) co_return; // a pulse is running
    StartCoroutine(Shake(token));
    // Growing and shrinking take a third of the interaction time each: 0.3 s gives 0.1 s up and
    // 0.1 s back.
    const float phase = TimeToInteract() / 3;
    for (const Vector3& goal : {coinScaler, one}) {
        const float start = Time::GameTime();
        while (!token.IsCancellationRequested() && Time::GameTime() - start < phase) {
            co_await NextFrame();
            if (!counterRef) co_return;
            Transform& t = counterRef->GetTransform();
            // Slerp clamps the factor, so the frame that overruns a phase lands on the goal; after
            // the second phase the scale is back at one, as the busy test needs.
            t.SetLocalScale(Slerp(t.LocalScale(), goal, (Time::GameTime() - start) / phase));
        }
    }
}

Task InfoBarController::Shake(CancellationToken token) {
    RectTransform* icon = coinShakeRect.Get();
    if (!icon) co_return;
    Ref<RectTransform> iconRef(icon);
    const Vector2 home = icon->AnchoredPosition();
    const float phase = TimeToInteract() / 6;
    Random& random = Random::Global();
    targetShakePosition = {random.Range(-20.0f, 20.0f), random.Range(-20.0f, 20.0f)};
    targetShakeRotation.z = random.Range(0.0f, 15.0f);
    for (int back = 0; back < 2; ++back) {
        const float start = Time::GameTime();
        while (!token.IsCancellationRequested() && Time::GameTime() - start < phase) {
            co_await NextFrame();
            if (!iconRef) co_return;
            const Vector2 current = iconRef->AnchoredPosition();
            // On the way out the goal moves ahead with the icon: a phase of 0.05 s and an offset
            // of 20 give 1 unit per frame. On the way back the goal is fixed.
            const Vector2 goal = back ? home : current + targetShakePosition;
            // The phase time itself is the blend factor: the icon moves that fraction each frame.
            iconRef->SetAnchoredPosition(current + (goal - current) * std::clamp(phase, 0.0f, 1.0f));
            Transform& t = iconRef->GetTransform();
            const Vector3 rotationGoal = back ? Vector3(0, 0, 0) : targetShakeRotation;
            t.SetLocalEulerAngles(
                Slerp(t.LocalEulerAngles(), rotationGoal, (Time::GameTime() - start) / phase));
        }
    }
    // The return covers only a fraction of the remaining distance each frame, so this last step
    // keeps shakes from adding up to a drift.
    if (iconRef) iconRef->SetAnchoredPosition(home);
}

void InfoBarController::DeclareWiring(WiringCheck& check) const {
    check.Require("InfoBarController.playerStorageSO", playerStorageSO != nullptr);
    check.Require("InfoBarController.gameStorageSO", gameStorageSO != nullptr);
}

} // namespace jm
