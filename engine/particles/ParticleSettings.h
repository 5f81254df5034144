#pragma once
// What a particle system emits and how its particles change: the authored description of an effect.
// Plain values, copied freely; a system reads its settings when it plays and while it runs.
//
// Units: seconds of game time, world units, degrees (rotations), revolutions per second (the
// paper tumble). Ranges pick a value uniformly between their two ends for each new particle.

#include "engine/math/Math.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace jm {

class Random;
class Texture;

// A value picked between min and max (both included) for each new particle.
struct ParticleRange {
    float min = 0.0f;
    float max = 0.0f;

    ParticleRange() = default;
    ParticleRange(float value) : min(value), max(value) {} // NOLINT: a constant reads as a range
    ParticleRange(float lo, float hi) : min(lo), max(hi) {}
    float Pick(Random& random) const;
};

// A piecewise-linear curve over a particle's life (time 0 at birth, 1 at death). No keys: 1.
struct ParticleCurve {
    struct Key {
        float time = 0.0f;
        float value = 1.0f;
    };
    std::vector<Key> keys; // ascending times

    float Evaluate(float t) const;
};

// Colour and alpha over a particle's life, multiplied into its start colour. No keys: white.
struct ParticleGradient {
    struct Key {
        float time = 0.0f;
        Color color = Color::White();
    };
    std::vector<Key> keys; // ascending times

    Color Evaluate(float t) const;
};

// `count` particles at `time` seconds after the system starts, `cycles` times `interval` apart.
struct ParticleBurst {
    float time = 0.0f;
    int count = 0;
    int cycles = 1;
    float interval = 0.0f;
};

// Where new particles start and which way they fly, in the system's own frame (its transform).
enum class ParticleShape : std::uint8_t {
    Point,  // at the origin, in every direction
    Sphere, // inside a sphere of `radius` (on its surface with `edge`), flying outwards
    Cone,   // from a disc of `radius` facing +y (its rim with `edge`), within `angle` of +y;
            // 90 degrees sends them out flat, a ring
    Box,    // inside a box of `boxSize` centred on the origin, flying along +y
};

// How a particle is drawn: a procedural shape, or the texture (one frame of its sheet).
enum class ParticleLook : std::uint8_t {
    Texture, // the texture's frame, tinted by the particle's colour
    Circle,  // a flat round dot
    Glow,    // a soft round glow
    Droplet, // a round drop with a wet highlight
    Sparkle, // a four-pointed star with a bright core
    Paper,   // a small rectangle of paper (aspect from `paperAspect`)
};

struct ParticleSettings {
    // The system itself.
    float duration = 1.0f; // seconds of emission per cycle
    bool looping = false;
    int maxParticles = 64; // fixed capacity, allocated when the system is made or first played
    bool playOnAwake = false;

    // Each new particle.
    ParticleRange startLifetime{1.0f};
    ParticleRange startSpeed{1.0f};
    ParticleRange startSize{0.1f};       // edge of the quad, world units
    ParticleRange startRotation{0.0f};   // degrees about the view axis
    ParticleRange angularVelocity{0.0f}; // degrees per second: rotation over lifetime
    ParticleRange flipSpeed{0.0f};       // revolutions per second of a paper-like tumble (0: none)
    // One colour of the list for each particle (`pickColor`), else a random blend of the first two
    // (a single colour: that one).
    std::vector<Color> startColors = std::vector<Color>(1, Color::White());
    bool pickColor = false;

    // Forces.
    float gravity = 0.0f; // multiples of 9.81 m/s^2, pulling along world -y
    float drag = 0.0f;    // per second: speed falls as 1 / (1 + drag * t)

    // Emission.
    float rateOverTime = 0.0f; // particles per second while emitting
    std::vector<ParticleBurst> bursts;

    // Shape.
    ParticleShape shape = ParticleShape::Point;
    float radius = 0.0f;
    float angle = 25.0f; // cone half-angle, degrees
    Vector3 boxSize{1.0f};
    bool edge = false;
    Vector3 shapeOffset{0.0f}; // where the shape sits in the system's frame

    // Over lifetime.
    ParticleGradient colorOverLifetime;
    ParticleCurve sizeOverLifetime;

    // Look.
    ParticleLook look = ParticleLook::Circle;
    std::shared_ptr<Texture> texture; // ParticleLook::Texture: a sheet of sheetColumns x sheetRows frames
    int sheetColumns = 1;
    int sheetRows = 1;
    bool additive = false;    // adds light (sparkles, glows) instead of covering what is behind
    float paperAspect = 0.6f; // Paper: height / width
    int sortingOrder = 0;     // among transparent things at the same depth

    std::uint64_t seed = 0; // 0: each system gets its own sequence
};

} // namespace jm
