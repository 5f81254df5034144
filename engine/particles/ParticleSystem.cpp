/*
 * Simulates particles on the CPU and turns the live ones into one mesh of camera-facing quads.
 * Awake builds the mesh, material and renderer; Play resets the clock and burst counters; Update
 * moves particles and emits new ones, and LateUpdate writes the result to the mesh. Live particles
 * sit packed in [0, count_), while drawnCount_ remembers how many quads the last write showed, so
 * that freed ones can be collapsed.
 */
#include "engine/particles/ParticleSystem.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/particles/ParticleShader.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace jm {
namespace {

constexpr float StandardGravity = 9.81f;

// Corners of a quad, counter-clockwise from the bottom left, with their texture coordinates.
constexpr Vector2 Corner[4] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};

// The atomic counter gives each caller a different seed, even across threads; its step is odd, so
// it passes through every 64-bit value before repeating.
std::uint64_t NextSeed() {
    static std::atomic<std::uint64_t> counter{0x9a7c1e5};
    return counter.fetch_add(0x9e3779b97f4a7c15ull);
}

// A uniform z with a uniform angle spreads directions evenly over the sphere. For z = 0.6 the
// circle's radius r is 0.8; the max guards the root against a negative rounding error.
Vector3 RandomUnitVector(Random& random) {
    const float z = random.Range(-1.0f, 1.0f);
    const float a = random.Range(0.0f, 2.0f * Pi);
    const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    return {r * std::cos(a), r * std::sin(a), z};
}

} // namespace

void ParticleSystem::Awake() {
    // A nonzero seed makes the system repeat the same random sequence; zero takes a fresh one.
    random_.Seed(settings_.seed ? settings_.seed : NextSeed());
    GameObject& go = GetGameObject();
    auto* filter = go.GetComponent<MeshFilter>();
    if (!filter) filter = go.AddComponent<MeshFilter>();
    mesh_ = Mesh::Create(go.Name() + " particles");
    mesh_->MarkDynamic();
    filter->SetSharedMesh(mesh_);
    MeshRenderer* renderer = go.GetComponent<MeshRenderer>();
    if (!renderer) renderer = go.AddComponent<MeshRenderer>();
    renderer->SetCastShadows(false);
    material_ = Material::Create(particles::BillboardShader());
    renderer->SetSharedMaterial(material_);
    renderer_ = renderer;
    // Comes after the mesh is made, because Allocate fills the mesh only if there is one;
    // ApplyLook likewise needs material_ and renderer_ set.
    Allocate();
    ApplyLook();
    renderer->SetEnabled(false); // nothing to draw yet
    if (settings_.playOnAwake) Play();
}

void ParticleSystem::OnEnable() {
    if (MeshRenderer* r = renderer_.Get()) r->SetEnabled(drawnCount_ > 0);
}

void ParticleSystem::OnDisable() {
    if (MeshRenderer* r = renderer_.Get()) r->SetEnabled(false);
}

void ParticleSystem::Allocate() {
    const int capacity = std::max(settings_.maxParticles, 1);
    // An unchanged capacity keeps the live particles and the mesh as they are.
    if (capacity == Capacity()) return;
    particles_.assign(static_cast<std::size_t>(capacity), Particle{});
    count_ = std::min(count_, capacity);
    const auto vertices = static_cast<std::size_t>(capacity) * 4;
    centres_.assign(vertices, Vector3(0.0f));
    corners_.assign(vertices, Vector3(0.0f));
    uvs_.assign(vertices, Vector2(0.0f));
    colors_.assign(vertices, Color::Clear());
    std::vector<std::uint32_t> indices(static_cast<std::size_t>(capacity) * 6);
    for (std::uint32_t q = 0; q < static_cast<std::uint32_t>(capacity); ++q) {
        // Four vertices and six indices a quad: quad 1 uses vertices 4 to 7 and indices 4, 6, 5,
        // 4, 7, 6. This layout never changes while running; only vertex data does.
        const std::uint32_t v = 4 * q;
        // Clockwise seen from the camera (the engine's front faces); culling is off anyway.
        const std::uint32_t quad[6] = {v, v + 2, v + 1, v, v + 3, v + 2};
        std::copy(quad, quad + 6, indices.begin() + 6 * q);
    }
    if (mesh_) {
        mesh_->Clear();
        mesh_->SetVertices(centres_);
        mesh_->SetNormals(corners_);
        mesh_->SetUvs(uvs_);
        mesh_->SetColors(colors_);
        mesh_->SetTriangles(indices);
    }
    drawnCount_ = 0;
}

void ParticleSystem::ApplyLook() {
    if (!material_) return;
    particles::SetLook(*material_, settings_);
    if (MeshRenderer* r = renderer_.Get()) r->SetSortingOrder(settings_.sortingOrder);
}

void ParticleSystem::Play() {
    if (Capacity() != std::max(settings_.maxParticles, 1)) Allocate();
    ApplyLook();
    // One counter per burst, sized here from the current list; Simulate checks both sizes in case
    // the list changes later.
    burstsDone_.assign(settings_.bursts.size(), 0);
    time_ = 0.0f;
    emitDebt_ = 0.0f;
    playing_ = true;
    emitting_ = true;
}

void ParticleSystem::Stop() {
    playing_ = false;
    emitting_ = false;
}

void ParticleSystem::Clear() {
    count_ = 0;
}

void ParticleSystem::Emit(int count) {
    const Matrix4x4 frame = GetTransform().LocalToWorldMatrix();
    // Requests beyond the free room are dropped, not queued.
    for (int i = 0; i < count && count_ < Capacity(); ++i)
        Spawn(frame);
}

void ParticleSystem::Spawn(const Matrix4x4& frame) {
    const ParticleSettings& s = settings_;
    // Precondition: count_ < Capacity(). The slot may hold a dead particle's values, so every
    // field is set below.
    Particle& p = particles_[static_cast<std::size_t>(count_++)];
    Vector3 local(0.0f), direction(0.0f, 1.0f, 0.0f);
    switch (s.shape) {
    case ParticleShape::Point:
        direction = RandomUnitVector(random_);
        break;
    case ParticleShape::Sphere: {
        direction = RandomUnitVector(random_);
        // The cube root fills the volume evenly instead of crowding the centre: a draw of 0.125
        // lands at half the radius.
        const float r = s.edge ? s.radius : s.radius * std::cbrt(random_.Value());
        local = direction * r;
        break;
    }
    case ParticleShape::Cone: {
        const float a = random_.Range(0.0f, 2.0f * Pi);
        // The square root does the same for a disc: a draw of 0.25 lands at half the radius.
        const float r = s.edge ? 1.0f : std::sqrt(random_.Value());
        const Vector3 out(std::cos(a), 0.0f, std::sin(a));
        local = out * (r * s.radius);
        // Particles from the rim leave at the full angle; from inside, at a share of it.
        const float tilt =
            std::clamp(s.angle, 0.0f, 90.0f) * Deg2Rad * (s.radius > 0.0f ? r : random_.Value());
        // With angle 25, a start halfway out tilts 12.5 degrees. A zero radius has no inside or
        // rim, so there a random share of the angle is used.
        direction = Vector3(0.0f, std::cos(tilt), 0.0f) + out * std::sin(tilt);
        break;
    }
    case ParticleShape::Box:
        local = Vector3(random_.Range(-0.5f, 0.5f), random_.Range(-0.5f, 0.5f), random_.Range(-0.5f, 0.5f)) *
                s.boxSize;
        break;
    }
    p.position = Vector3(frame * Vector4(local + s.shapeOffset, 1.0f));
    // With w = 0 the frame's translation is left out. Normalising afterwards keeps the object's
    // scale from changing the speed, and the length check covers a scale of zero.
    const Vector3 worldDirection = Vector3(frame * Vector4(direction, 0.0f));
    const float len = glm::length(worldDirection);
    p.velocity = (len > 0.0f ? worldDirection / len : worldDirection) * s.startSpeed.Pick(random_);
    p.age = 0.0f;
    // The floor keeps age / lifetime in WriteMesh from dividing by zero.
    p.lifetime = std::max(s.startLifetime.Pick(random_), 1e-3f);
    p.startSize = s.startSize.Pick(random_);
    p.rotation = s.startRotation.Pick(random_);
    p.angularVelocity = s.angularVelocity.Pick(random_);
    p.flipSpeed = s.flipSpeed.Pick(random_);
    // A random starting phase keeps sheets of paper from tumbling in step.
    p.flipPhase = p.flipSpeed != 0.0f ? random_.Value() : 0.0f;
    const std::size_t colors = s.startColors.size();
    if (colors == 0)
        p.startColor = Color::White();
    else if (s.pickColor || colors == 1)
        p.startColor = s.startColors[static_cast<std::size_t>(random_.Range(0, static_cast<int>(colors)))];
    else
        p.startColor = Lerp(s.startColors[0], s.startColors[1], random_.Value());
    const int frames = std::max(s.sheetColumns, 1) * std::max(s.sheetRows, 1);
    p.frame = frames > 1 ? random_.Range(0, frames) : 0;
}

void ParticleSystem::Simulate(float dt) {
    if (dt <= 0.0f || particles_.empty()) return;
    const ParticleSettings& s = settings_;

    // Age and move what is flying; the dead are swapped out (order does not matter).
    const Vector3 gravity(0.0f, -s.gravity * StandardGravity * dt, 0.0f);
    // This form of drag can slow a particle but never reverse it, however long the step: drag 2
    // over 0.5 s halves the speed.
    const float keep = 1.0f / (1.0f + std::max(s.drag, 0.0f) * dt);
    for (int i = 0; i < count_;) {
        Particle& p = particles_[static_cast<std::size_t>(i)];
        p.age += dt;
        if (p.age >= p.lifetime) {
            // The last live particle takes this slot and i stays put, so the moved one is still
            // aged in this step.
            p = particles_[static_cast<std::size_t>(--count_)];
            continue;
        }
        p.velocity = (p.velocity + gravity) * keep;
        p.position += p.velocity * dt;
        p.rotation += p.angularVelocity * dt;
        p.flipPhase += p.flipSpeed * dt;
        ++i;
    }

    // Emission follows movement, so new particles are first drawn at their spawn point with age 0.
    if (emitting_) {
        time_ += dt;
        const float cycleEnd = std::max(s.duration, 1e-3f);
        const float emitUntil = std::min(time_, cycleEnd);
        const Matrix4x4 frame = GetTransform().LocalToWorldMatrix();
        // The rate counts over the part of this step inside the cycle.
        emitDebt_ += s.rateOverTime * std::max(0.0f, dt - std::max(0.0f, time_ - cycleEnd));
        // Whole particles are paid out and the fraction carries over: 30 per second at 0.02 s adds
        // 0.6, so the second step reaches 1.2, spawns one and keeps 0.2.
        while (emitDebt_ >= 1.0f) {
            emitDebt_ -= 1.0f;
            // The debt is paid even when there is no room, so a full system does not build up a
            // backlog.
            if (count_ < Capacity()) Spawn(frame);
        }
        for (std::size_t b = 0; b < s.bursts.size() && b < burstsDone_.size(); ++b) {
            const ParticleBurst& burst = s.bursts[b];
            // A long step catches up on several cycles: a burst at 0 with interval 0.1 and 3
            // cycles fires all three in a first step of 0.25 s.
            while (burstsDone_[b] < burst.cycles &&
                   burst.time + static_cast<float>(burstsDone_[b]) * burst.interval <= emitUntil) {
                ++burstsDone_[b];
                for (int k = 0; k < burst.count && count_ < Capacity(); ++k)
                    Spawn(frame);
            }
        }
        if (time_ >= cycleEnd) {
            if (s.looping) {
                // Subtracting keeps the overshoot, so loops do not drift: 1.02 s into a 1 s cycle
                // becomes 0.02.
                time_ -= cycleEnd;
                std::fill(burstsDone_.begin(), burstsDone_.end(), 0);
            } else {
                emitting_ = false;
            }
        }
    }
    if (!emitting_ && count_ == 0) playing_ = false;
}

void ParticleSystem::Update() {
    Simulate(jm::Time::DeltaTime());
}

void ParticleSystem::LateUpdate() {
    WriteMesh();
}

void ParticleSystem::WriteMesh() {
    MeshRenderer* renderer = renderer_.Get();
    if (!mesh_ || !renderer) return;
    // When the last particle dies, one more write still runs to collapse its quad and disable the
    // renderer; after that, idle frames stop here.
    if (count_ == 0 && drawnCount_ == 0) return;
    const ParticleSettings& s = settings_;
    // Particles are in world space, but the shader applies the object's matrix to the centres, so
    // they are converted to local space first.
    const Matrix4x4 toLocal = GetTransform().WorldToLocalMatrix();
    const int columns = std::max(s.sheetColumns, 1), rows = std::max(s.sheetRows, 1);
    const Vector2 frameSize(1.0f / static_cast<float>(columns), 1.0f / static_cast<float>(rows));
    const float aspect = s.look == ParticleLook::Paper ? s.paperAspect : 1.0f;
    Vector3 lo(0.0f), hi(0.0f);
    float reach = 0.0f;
    for (int i = 0; i < count_; ++i) {
        const Particle& p = particles_[static_cast<std::size_t>(i)];
        const float life = p.age / p.lifetime;
        const float size = p.startSize * s.sizeOverLifetime.Evaluate(life);
        const Color tint = s.colorOverLifetime.Evaluate(life);
        Color color(p.startColor.r * tint.r, p.startColor.g * tint.g, p.startColor.b * tint.b,
                    p.startColor.a * tint.a);
        float width = size;
        if (p.flipSpeed != 0.0f) {
            // A sheet turning over: it narrows to an edge and shows its duller back.
            const float c = std::cos(p.flipPhase * 2.0f * Pi);
            width *= std::max(std::abs(c), 0.08f);
            // The front runs from 0.8 edge-on to 1.0 face-on, the back from 0.72 to 0.84.
            const float shade = c >= 0.0f ? 0.8f + 0.2f * c : 0.72f - 0.12f * c;
            color.r *= shade, color.g *= shade, color.b *= shade;
        }
        const float angle = p.rotation * Deg2Rad;
        const float cs = std::cos(angle), sn = std::sin(angle);
        const Vector3 centre = Vector3(toLocal * Vector4(p.position, 1.0f));
        // On a sheet of 4 columns and 2 rows, frame 5 is column 1, row 1, whose lower left corner
        // is (0.25, 0).
        const int column = p.frame % columns, row = p.frame / columns;
        // Frame 0 is the top-left of the sheet (texture rows run bottom-up).
        const Vector2 uv0(static_cast<float>(column) * frameSize.x,
                          1.0f - static_cast<float>(row + 1) * frameSize.y);
        for (int k = 0; k < 4; ++k) {
            const auto v = static_cast<std::size_t>(4 * i + k);
            const float x = Corner[k].x * width, y = Corner[k].y * size * aspect;
            centres_[v] = centre;
            corners_[v] = Vector3(x * cs - y * sn, x * sn + y * cs, 0.0f);
            uvs_[v] = uv0 + (Corner[k] + Vector2(0.5f)) * frameSize;
            colors_[v] = color;
        }
        // Starting from the first centre keeps the object's own origin out of the bounds.
        if (i == 0) lo = hi = centre;
        lo = glm::min(lo, centre), hi = glm::max(hi, centre);
        // Half the diagonal of a square quad is about 0.707 of its edge, so 0.75 covers any
        // rotation.
        reach = std::max(reach, 0.75f * std::max(size, size * aspect));
    }
    // Quads of particles that died since the last frame collapse to nothing.
    for (int i = count_; i < drawnCount_; ++i)
        for (int k = 0; k < 4; ++k) {
            const auto v = static_cast<std::size_t>(4 * i + k);
            corners_[v] = Vector3(0.0f);
            colors_[v] = Color::Clear();
        }
    // Covers the live quads and those just collapsed; quads beyond these already have zero size.
    const int written = std::max(count_, drawnCount_);
    for (int v = 0; v < 4 * written; ++v) {
        const auto u = static_cast<std::size_t>(v);
        mesh_->SetVertex(v, centres_[u]);
        mesh_->SetNormal(v, corners_[u]);
        mesh_->SetUv(v, uvs_[u]);
        mesh_->SetColor(v, colors_[u]);
    }
    // The scale of the object does not reach the quads' size, so the bounds allow for it.
    const Vector3 scale = GetTransform().LossyScale();
    // The quads' reach is in world units but the bounds are local, so it is divided by the
    // smallest scale: a reach of 0.1 at scale 0.5 pads by 0.2. The floor avoids dividing by zero.
    const float minScale =
        std::max(std::min({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)}), 1e-4f);
    mesh_->SetBounds(Bounds::FromMinMax(lo - Vector3(reach / minScale), hi + Vector3(reach / minScale)));
    drawnCount_ = count_;
    // The active check keeps this write from turning on a renderer that OnDisable turned off.
    renderer->SetEnabled(count_ > 0 && IsActiveAndEnabled());
}

} // namespace jm
