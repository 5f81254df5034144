#pragma once
// The strip over the main and game panels: the coin balance next to a coin icon, and the settings
// button. Behind that button, the settings panel with three toggles (music, sound effects,
// vibration), a close button that drops unsaved changes and a save button that writes them into the
// player record, applies them and saves the record at once. The bar also owns the coin reward
// animation: coins fly from a point to the counter, which pulses while the coin icon shakes.

#include "engine/core/Component.h"
#include "engine/core/Coroutine.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/Prefab.h"
#include "engine/math/Math.h"
#include "game/foundation/Enums.h"

#include <vector>

namespace jm {

class Button;
class GameObject;
class GameStorage;
class PlayerStorage;
class RectTransform;
class Text;
class Toggle;
class UiImage;

class InfoBarController : public Component {
public:
    void DeclareWiring(WiringCheck& check) const override;
    // Fly coins from this point (screen pixels) to the counter.
    static inline Event<Vector3> ShowMoneyAnimationAction;
    // Redraw the counter.
    static inline Event<> FillUserInfoPanelAction;

    PlayerStorage* playerStorageSO = nullptr; // editor-set
    GameStorage* gameStorageSO = nullptr;     // editor-set: timeToInteractUI, formatingMoneyString
    Ref<GameObject> container;                // the bar's visible content
    Ref<Text> currencySoft;                   // the coin counter
    Ref<Button> settingsButton;
    Ref<Button> closeSettingsButton;
    Ref<Toggle> musicButton, soundButton, vibrationButton;
    Ref<Button> saveButton;
    Ref<RectTransform> settingsPanel;                              // the panel object
    Ref<RectTransform> settingsContainer;                          // the panel's content, scaled in and out
    Ref<UiImage> backgroundImage;                                  // dims what lies behind the panel
    bool isSoundOn = true, isMusicOn = true, isVibrationOn = true; // pending until saved
    int animCount = 5;                                             // flying coins
    Prefab<RectTransform> animTemplate;                            // one coin image
    Ref<RectTransform> animContainer;                              // parent of the coin images
    Ref<RectTransform> animTarget;                                 // where the coins fly to
    Vector3 movingScale{0.75f, 0.75f, 0.75f};                      // a coin shrinks toward this
    float deltaPosition = 150;                                     // scatter of the start points
    Vector3 coinScaler{1.2f, 1.2f, 1.2f};                          // peak of the counter's pulse
    Ref<RectTransform> coinShakeRect;                              // the coin icon that shakes
    Vector2 targetShakePosition{0, 0};
    Vector3 targetShakeRotation{0, 0, 0};
    std::vector<Ref<RectTransform>> animsList; // the pooled coins

    // Shows the bar over the main and game panels (and the shop-like ones), hides it elsewhere.
    void ReactPanel(UIPanelType type);
    void Show();
    void Hide();
    // The balance, digits grouped, as the counter's text.
    void SetCurrencyCounter();
    void FillUserInfoPanel() { SetCurrencyCounter(); }
    void SettingsDisplayStatus(bool active);
    bool SettingsOpen() const { return settingsOpen_; }
    // Reads the record's flags into the toggles.
    void GetSettings();
    // Writes the pending flags into the record, applies and saves them.
    void SetSettings();
    // Starts the coin animation from a point in screen pixels.
    void ShowAnimation(Vector3 startPoint);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void PrepareButtons();
    void PrepareAnims();
    float TimeToInteract() const;
    void Click();

    Task MoveCoin(Ref<RectTransform> coin, float time, CancellationToken token);
    Task PingPong(CancellationToken token);
    Task Shake(CancellationToken token);

    CancellationTokenSource cancellationToken; // made once; cancelled on disable and destroy
    bool settingsOpen_ = false;
};

} // namespace jm
