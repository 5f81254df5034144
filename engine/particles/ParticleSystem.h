#pragma once
// A CPU particle system: emits particles by rate and bursts from a shape, moves them under gravity
// and drag, changes their colour, size and rotation over their life, and draws them all as camera-
// facing quads in one draw call, through a MeshRenderer on its own object.
//
// Particles live in world space: moving the system moves where new particles start, not the ones
// already flying. The system advances in Update by the game clock (Time::DeltaTime), so a paused
// game (time scale 0) freezes it. Every array is allocated when the system is made (or when it is
// played with a larger capacity than before); running, emitting and drawing allocate nothing.
//
// States: stopped (nothing emitted; particles may still be flying out their lives) -> Play() ->
// playing (emitting; a non-looping system stops emitting after `duration`) -> playing until its
// last particle has died, or until Stop(). IsPlaying() is false after Stop() even while old
// particles fade out; Clear() removes the particles at once.

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/particles/ParticleSettings.h"

#include <memory>
#include <vector>

namespace jm {

class Material;
class Mesh;
class MeshRenderer;

class ParticleSystem : public Component {
public:
    ParticleSystem() = default;
    explicit ParticleSystem(ParticleSettings settings) : settings_(std::move(settings)) {}

    // The description; change it while stopped (a larger maxParticles takes effect at the next Play).
    ParticleSettings& Settings() { return settings_; }
    const ParticleSettings& Settings() const { return settings_; }

    // Starts (or restarts) emission from time 0; particles already flying carry on.
    void Play();
    // Stops emitting; the particles already out live out their lives.
    void Stop();
    // Removes every particle now (emission state unchanged).
    void Clear();
    // Emits `count` particles now (as many as there is room for).
    void Emit(int count);
    bool IsPlaying() const { return playing_; }
    // Emitting, or particles still flying.
    bool IsAlive() const { return playing_ || count_ > 0; }
    int ParticleCount() const { return count_; }
    int Capacity() const { return static_cast<int>(particles_.size()); }
    // Seconds since the last Play (within the current loop cycle).
    float Time() const { return time_; }

    // Advances the system by dt seconds (Update does this with the game clock).
    void Simulate(float dt);

    // One particle as it is now (tests and tools).
    struct Particle {
        Vector3 position{0.0f}; // world space
        Vector3 velocity{0.0f};
        Color startColor = Color::White();
        float age = 0.0f;      // seconds
        float lifetime = 1.0f; // seconds
        float startSize = 0.1f;
        float rotation = 0.0f;        // degrees
        float angularVelocity = 0.0f; // degrees per second
        float flipPhase = 0.0f;       // revolutions
        float flipSpeed = 0.0f;       // revolutions per second
        int frame = 0;                // frame of the texture sheet
    };
    const Particle& ParticleAt(int index) const { return particles_[static_cast<std::size_t>(index)]; }

    // The material the system draws with (its own; null before Awake).
    const std::shared_ptr<Material>& GetMaterial() const { return material_; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void LateUpdate() override;

private:
    void Allocate();
    void Spawn(const Matrix4x4& frame);
    void ApplyLook();
    void WriteMesh();

    ParticleSettings settings_;
    std::vector<Particle> particles_; // [0, count_) alive
    std::vector<int> burstsDone_;     // cycles fired of each burst in this loop cycle
    int count_ = 0;
    int drawnCount_ = 0; // particles whose quads the mesh holds
    float time_ = 0.0f;
    float emitDebt_ = 0.0f; // fractional particles owed by the rate
    bool playing_ = false;
    bool emitting_ = false;
    Random random_;

    std::shared_ptr<Mesh> mesh_;
    std::shared_ptr<Material> material_;
    Ref<MeshRenderer> renderer_;
    // Scratch streams for the mesh, four vertices a particle.
    std::vector<Vector3> centres_;
    std::vector<Vector3> corners_; // view-plane offsets of the quad's corners (x, y)
    std::vector<Vector2> uvs_;
    std::vector<Color> colors_;
};

} // namespace jm
