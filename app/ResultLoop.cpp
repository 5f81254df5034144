/*
 * Drives the endless finishing of a level as a small state machine run once per Update. It waits
 * for the record and the pieces, logs the stored stars once, injects dye for a few frames and then
 * calls Take. Take requests the photo, and its callback saves the stars and logs the hash. While
 * saving_ is set Update does nothing, so one result is finished before the next begins.
 */
#include "ResultLoop.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"
#include "game/level/JellyPieceController.h"
#include "game/level/JellyPlaceController.h"
#include "game/paint/Fluid.h"
#include "game/result/ScreenshotController.h"
#include "game/scene/GameScene.h"

#include <cinttypes>

namespace jm {

// The width and height go in first, low byte first, so equal pixel bytes in another shape hash
// differently and the machine's byte order has no effect.
std::uint64_t PictureHash(const Image& image) {
    std::uint64_t hash = 14695981039346656037ull;
    auto mix = [&hash](std::uint8_t byte) {
        hash ^= byte;
        hash *= 1099511628211ull;
    };
    for (const int size : {image.width, image.height})
        for (int shift = 0; shift < 32; shift += 8)
            mix(static_cast<std::uint8_t>(static_cast<unsigned>(size) >> shift));
    for (const std::uint8_t byte : image.pixels)
        mix(byte);
    return hash;
}

// Update may have left an injection running between its start and its stop, so it is ended here.
void ResultLoop::OnDisable() {
    Fluid::StartInjectionAction.Raise(false, Color::White());
}

void ResultLoop::Update() {
    if (!assets || saving_) return;
    DependencyContainer& registry = assets->dependencyContainer;
    PlayerStorage& storage = assets->playerStorage;
    // Wait for the record and the level's pieces.
    if (!storage.Loaded() || !registry.currentLevelJellies || registry.currentLevelJellies->empty() ||
        !registry.screenshotController)
        return;
    const LevelNameType level = registry.currentLevelName;
    if (!announced_) {
        const Screenshot* entry = storage.ConcretePlayer().FindLevelScreenshot(level);
        const int stars = entry ? entry->StarCount() : 0;
        Log::Info("soak: record holds %s with %d stars", ToString(level).c_str(), stars);
        // The result runs from 1 to MaxStarCount: 0 stars give 1, 1 gives 2, and the maximum wraps
        // round to 1.
        nextStars_ = stars % Screenshot::MaxStarCount + 1; // never the stars the record holds now
        announced_ = true;
        // Every piece over its place, so that the photo shows them.
        for (const Ref<JellyPieceController>& piece : *registry.currentLevelJellies) {
            if (!piece || !registry.currentLevelJelliesPlaces) continue;
            for (const Ref<JellyPlaceController>& place : *registry.currentLevelJelliesPlaces)
                if (place && place->PieceType() == piece->PieceType()) {
                    Transform& t = piece->GetTransform();
                    const Vector3 to = place->GetTransform().Position();
                    // Only x and z come from the place; the piece keeps its own height.
                    t.SetPosition(Vector3(to.x, t.Position().y, to.z));
                    t.SetRotation(place->GetTransform().Rotation());
                }
        }
    }
    if (painting_ == 0) {
        // Dye of a random colour at a random point of one piece (a new piece would mean new buffers
        // and a slow frame), for a few frames.
        const auto& pieces = *registry.currentLevelJellies;
        const auto& colors = assets->colorsStorage.Colors();
        Random& random = Random::Global();
        // taken_ is 0 only until the first Take, so later rounds keep painting the same piece.
        if (taken_ == 0) {
            const JellyPieceController* piece =
                pieces[static_cast<std::size_t>(random.Range(0, static_cast<int>(pieces.size())))].Get();
            if (piece && piece->meshRenderer) Fluid::SetMeshAction.Raise(piece->meshRenderer.Get());
        }
        Fluid::SetInjectionPointAction.Raise(Vector2(random.Range(-0.4f, 0.4f), random.Range(-0.4f, 0.4f)));
        const Color color =
            colors.empty()
                ? Color::White()
                : colors[static_cast<std::size_t>(random.Range(0, static_cast<int>(colors.size())))].color;
        Fluid::StartInjectionAction.Raise(true, color);
        // The extra one is used up by the decrement just below in this same call. With paintFrames
        // at 3 the counter goes 4, 3, 2, 1, 0, and the photo is requested three updates after the
        // dye starts.
        painting_ = paintFrames + 1;
    }
    if (--painting_ > 0) return;
    Fluid::StartInjectionAction.Raise(false, Color::White());
    Take();
}

void ResultLoop::Take() {
    DependencyContainer& registry = assets->dependencyContainer;
    ScreenshotController* shots = registry.screenshotController.Get();
    const LevelNameType level = registry.currentLevelName;
    const int result = ++taken_;
    const int stars = nextStars_;
    // Consecutive results therefore carry different star counts, as long as MaxStarCount is above
    // 1.
    nextStars_ = stars % Screenshot::MaxStarCount + 1;
    // Set before the request, so that a callback run within TakeScreenshot could still clear it.
    saving_ = true;
    Log::Info("soak: result %d taking (%d stars)", result, stars);
    // The level end's order: the picture file, its record entry, then the stars.
    shots->TakeScreenshot([this, level, result, stars](const std::shared_ptr<Sprite>&) {
        // Level, result and stars were captured by value, so they stay those of this photo. The
        // callback also uses `this`, so the component must still exist when it runs.
        assets->playerStorage.SetLevelStarCount(level, stars);
        // The picture in memory is the one written to the file.
        const std::shared_ptr<Texture2D>& picture = ScreenshotController::currentTexture;
        Log::Info("soak: result %d written (%d stars, picture %016" PRIx64 ")", result, stars,
                  picture ? PictureHash(picture->ToImage()) : 0);
        // Cleared last: the next Update can then start a new round of dye.
        saving_ = false;
    });
}

} // namespace jm
