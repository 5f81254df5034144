/*
 * Switches the palette's highlight and the syringe's colour together when an entry is clicked.
 * Awake hooks up the button and records the unselected size, from which later resizing starts. A
 * click then passes the colour to the syringe, stores the type as current and resets the shared
 * list before enlarging this entry.
 */
#include "game/ui/ItemColorDisplayer.h"

#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiImage.h"
#include "game/foundation/ColorsStorage.h"
#include "game/foundation/DependencyContainer.h"
#include "game/level/SyringeController.h"
#include "game/services/SoundManager.h"

namespace jm {

void ItemColorDisplayer::Awake() {
    if (Button* b = colorButton.Get()) {
        b->onClick.RemoveAllListeners();
        b->onClick.AddListener([this] { Click(); });
    }
    if (RectTransform* r = rect.Get()) startSize = r->Size();
}

void ItemColorDisplayer::SetColorImage(const Color& color) {
    if (UiImage* image = colorImage.Get()) image->SetColor(color);
}

void ItemColorDisplayer::ResetAllColors() {
    if (!dependencyContainerSO->colorDisplayersList) return;
    for (const Ref<ItemColorDisplayer>& ref : *dependencyContainerSO->colorDisplayersList) {
        ItemColorDisplayer* entry = ref.Get();
        if (!entry) continue;
        if (RectTransform* r = entry->rect.Get()) r->SetSize(startSize);
        if (UiImage* frame = entry->imageContainer.Get()) frame->SetColor(defGlovColor);
    }
}

void ItemColorDisplayer::SetColorSize() {
    ResetAllColors();
    // Scaled from startSize, not from the present size, so repeated clicks don't add up: 80 by 80
    // becomes 100 by 100 each time.
    if (RectTransform* r = rect.Get()) r->SetSize(startSize * 1.25f);
    if (UiImage* frame = imageContainer.Get()) {
        // Without a swatch image the frame turns half-transparent white.
        const Color swatch = colorImage ? colorImage->GetColor() : Color::White();
        frame->SetColor(Color(swatch.r, swatch.g, swatch.b, 0.5f));
    }
}

void ItemColorDisplayer::Click() {
    SoundManager::PlaySomeSoundOnce.Raise(SoundType::ColorButton);
    // A type with no record leaves the syringe's colour unreloaded, but still becomes current and
    // gets selected.
    if (const PieceColor* record = colorsStorageSO->FindColor(colorType_))
        SyringeController::ReloadColorAction.Raise(record->color);
    dependencyContainerSO->currentColorType = colorType_;
    if (SyringeController* syringe = dependencyContainerSO->syringeController.Get())
        syringe->SetFullColor(true);
    SetColorSize();
}

void ItemColorDisplayer::DeclareWiring(WiringCheck& check) const {
    check.Require("ItemColorDisplayer.dependencyContainerSO", dependencyContainerSO != nullptr);
    check.Require("ItemColorDisplayer.colorsStorageSO", colorsStorageSO != nullptr);
}

} // namespace jm
