#pragma once
// The authored particle effects, one per ParticleType, read from content/particles.json:
//
//   {"effects": {"RightPiece": {"duration": 0.3, "maxParticles": 48,
//                               "lifetime": [0.5, 0.9], "speed": [1.6, 2.6], "size": [0.1, 0.26],
//                               "rotation": [0, 360], "angularVelocity": [-200, 200],
//                               "colors": ["#FFF6C8", "#FFD34D"], "pickColor": true,
//                               "gravity": 0, "drag": 3, "rate": 0,
//                               "bursts": [{"time": 0, "count": 30, "cycles": 1, "interval": 0}],
//                               "shape": {"type": "Cone", "radius": 0.35, "angle": 90, "edge": true},
//                               "colorOverLifetime": [{"time": 0, "color": "#FFFFFFFF"}, ...],
//                               "sizeOverLifetime": [{"time": 0, "value": 0.2}, ...],
//                               "look": "Sparkle", "additive": true}, ...}}
//
// A range is a number or [min, max]; times over a lifetime run 0..1 in ascending order. "look" is
// Texture (with "texture": one of the game's particle sheets, and "sheet": [columns, rows]),
// Circle, Glow, Droplet, Sparkle or Paper (with "paperAspect"). Every effect must be there; unknown
// keys, wrong types and values out of range stop the load with "file:line: message".

#include "engine/particles/ParticleSettings.h"
#include "game/foundation/Enums.h"

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

namespace jm {

struct ParticleEffects {
    std::array<ParticleSettings, 5> effects; // indexed by ParticleType
    std::array<std::string, 5> textures;     // name of each Texture-look effect's sheet ("" if none)

    const ParticleSettings& Of(ParticleType type) const { return effects[static_cast<std::size_t>(type)]; }
};

namespace content {

constexpr const char* ParticlesFile = "particles.json";
// The particle sheets the game draws itself.
constexpr const char* EmojiSheet = "Emoji";

bool LoadParticleEffects(const std::filesystem::path& contentDir, ParticleEffects& out, std::string& error);
bool ParseParticleEffects(std::string_view text, const std::string& fileName, ParticleEffects& out,
                          std::string& error);

} // namespace content
} // namespace jm
