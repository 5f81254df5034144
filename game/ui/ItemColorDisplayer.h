#pragma once
// One entry of the game panel's colour palette: a swatch in a frame. Clicking it loads the syringe
// with its colour and marks it as the selected entry (enlarged, its frame tinted with its colour).

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Math.h"
#include "game/foundation/Enums.h"

namespace jm {

class Button;
class ColorsStorage;
class DependencyContainer;
class RectTransform;
class UiImage;

class ItemColorDisplayer : public Component {
public:
    void DeclareWiring(WiringCheck& check) const override;
    // Editor-set (on the template).
    DependencyContainer* dependencyContainerSO = nullptr; // current colour, syringe, the palette list
    ColorsStorage* colorsStorageSO = nullptr;
    Ref<Button> colorButton;
    Ref<UiImage> colorImage;             // the swatch, tinted with the colour's uiColor
    Ref<UiImage> imageContainer;         // the swatch's frame; tinted to mark the selection
    Ref<RectTransform> rect;             // enlarged when selected
    Color defGlovColor = Color::White(); // the frame's colour when not selected

    jm::ColorType ColorType() const { return colorType_; }
    void SetColorType(jm::ColorType type) { colorType_ = type; }
    Vector2 startSize{0.0f}; // size of rect when the entry was created

    // Tints the swatch.
    void SetColorImage(const Color& color);
    // Makes this entry the selected one: every entry back to its start size and frame colour, then
    // this one 1.25 times its start size with its frame in its swatch colour at half alpha.
    void SetColorSize();
    // Every entry of the palette back to the unselected look.
    void ResetAllColors();
    // The entry's click: sound, reload the syringe, current colour, select.
    void Click();

    void Awake() override;

private:
    jm::ColorType colorType_ = jm::ColorType::Alpha;
};

} // namespace jm
