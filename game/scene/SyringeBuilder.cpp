#include "game/scene/SyringeBuilder.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "game/foundation/Layers.h"
#include "game/level/SyringeController.h"
#include "game/physics/MeshDeformerInput.h"
#include "game/scene/GameScene.h"
#include "game/art/ProfileRings.h"

#include <cmath>
#include <functional>
#include <memory>
#include <span>
#include <vector>

// Model measures, in model units along the syringe's axis (y up towards the thumb rest):
//   needle point -1.35 .. hub -0.63 .. -0.39, glass nozzle -0.44 .. -0.3, barrel -0.3 .. 1.24
//   (outer radius 0.3, inner 0.275, inner bottom -0.152), flanges 1.235 .. 1.295, plunger: stopper
//   bottom at the plunger's origin (1.016519 full, -0.152 empty), rod up to 1.48, thumb rest to 1.56.
// The jelly is a cylinder from its origin (the inner bottom) up to the full stopper height, so
// scaling it in y drains it towards the needle in step with the plunger.

namespace jm {
namespace {

constexpr float TwoPi = 2.0f * Pi;
constexpr float InnerBottom = SyringeController::PressEmpty;                                // -0.152
constexpr float JellyHeight = SyringeController::PressFull - SyringeController::PressEmpty; // 1.168519
constexpr float TipBoxY = -1.30f; // centre of the tip collider
constexpr float TipBoxSize = 0.12f;

// ---- procedural meshes -------------------------------------------------------------------------

struct MeshData {
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    std::vector<Color> colors;
    std::vector<std::uint32_t> indices;

    std::uint32_t Add(const Vector3& p, const Vector3& n, const Color& c = Color::White()) {
        positions.push_back(p);
        normals.push_back(n);
        colors.push_back(c);
        return static_cast<std::uint32_t>(positions.size() - 1);
    }
    // A triangle whose front (cross(b - a, c - a)) faces `outward`.
    void Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c, const Vector3& outward) {
        const Vector3 n = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
        if (glm::dot(n, outward) < 0.0f) std::swap(b, c);
        indices.insert(indices.end(), {a, b, c});
    }
    std::shared_ptr<Mesh> ToMesh(const char* name) const {
        auto mesh = Mesh::Create(name);
        mesh->SetVertices(positions);
        mesh->SetNormals(normals);
        mesh->SetColors(colors);
        mesh->SetTriangles(indices);
        mesh->RecalculateBounds();
        return mesh;
    }
};

// A point of a lathe profile: radius and height. A crease gets separate normals on each side.
struct LatheOptions {
    int segments = 48;
    float startAngle = 0.0f; // radians
    float sweep = TwoPi;     // less than a full turn leaves the ends open
    Vector2 scaleXZ{1.0f, 1.0f};
    float squareness = 2.0f;             // 2: round; higher rounds the cross-section towards a rectangle
    std::function<Color(float y)> color; // vertex colour by height (white when empty)
};

LatheOptions Segments(int segments) {
    LatheOptions o;
    o.segments = segments;
    return o;
}

// A surface of revolution about the y axis. Walk the profile with the solid on the left (up the
// outside, inwards over the top, down the inside): the surfaces then face out of the solid.
void Lathe(MeshData& out, std::span<const ProfilePoint> profile, const LatheOptions& o = {}) {
    const std::vector<ProfileRing> rings = ProfileRings(profile);

    const bool full = o.sweep >= TwoPi - 1e-4f;
    const int columns = full ? o.segments : o.segments + 1;
    std::vector<std::uint32_t> first(rings.size());
    for (std::size_t k = 0; k < rings.size(); ++k) {
        const ProfilePoint& p = profile[static_cast<std::size_t>(rings[k].point)];
        const Color c = o.color ? o.color(p.y) : Color::White();
        for (int j = 0; j < columns; ++j) {
            const float a = o.startAngle + o.sweep * static_cast<float>(j) / static_cast<float>(o.segments);
            float ca = std::cos(a), sa = std::sin(a);
            Vector2 slope(ca, sa); // direction of the outline's normal at this angle
            if (o.squareness != 2.0f) {
                // Superellipse |x|^n + |z|^n = 1: the point along this angle and its normal.
                const float n = o.squareness;
                const float k = std::pow(std::pow(std::fabs(ca), n) + std::pow(std::fabs(sa), n), -1.0f / n);
                slope = glm::normalize(Vector2(std::copysign(std::pow(std::fabs(ca * k), n - 1.0f), ca),
                                               std::copysign(std::pow(std::fabs(sa * k), n - 1.0f), sa)));
                ca *= k;
                sa *= k;
            }
            const Vector3 pos(o.scaleXZ.x * p.offset * ca, p.y, o.scaleXZ.y * p.offset * sa);
            const Vector3 n =
                glm::normalize(Vector3(rings[k].normal.x * slope.x / o.scaleXZ.x, rings[k].normal.y,
                                       rings[k].normal.x * slope.y / o.scaleXZ.y));
            const std::uint32_t index = out.Add(pos, n, c);
            if (j == 0) first[k] = index;
        }
    }
    for (std::size_t k = 0; k + 1 < rings.size(); ++k) {
        if (rings[k].point == rings[k + 1].point) continue; // the two sides of a crease
        for (int j = 0; j < o.segments; ++j) {
            const int j1 = full ? (j + 1) % columns : j + 1;
            const std::uint32_t a0 = first[k] + j, a1 = first[k] + j1;
            const std::uint32_t b0 = first[k + 1] + j, b1 = first[k + 1] + j1;
            const Vector3 outward = out.normals[a0] + out.normals[b1];
            out.Triangle(a0, b0, b1, outward);
            out.Triangle(a0, b1, a1, outward);
        }
    }
}

// An axis-aligned box.
void Box(MeshData& out, const Vector3& center, const Vector3& size) {
    const Vector3 h = size * 0.5f;
    const Vector3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int f = 0; f < 3; ++f)
        for (float sign : {-1.0f, 1.0f}) {
            const Vector3 n = axes[f] * sign;
            const Vector3 u = axes[(f + 1) % 3] * h[(f + 1) % 3];
            const Vector3 v = axes[(f + 2) % 3] * h[(f + 2) % 3];
            const Vector3 c = center + n * h[f];
            const std::uint32_t i0 = out.Add(c - u - v, n), i1 = out.Add(c - u + v, n);
            const std::uint32_t i2 = out.Add(c + u + v, n), i3 = out.Add(c + u - v, n);
            out.Triangle(i0, i1, i2, n);
            out.Triangle(i0, i2, i3, n);
        }
}

// Points of an elliptic arc about (0, cy): r = a cos(phi), y = cy - b sin(phi), phi from p0 to p1.
void Arc(std::vector<ProfilePoint>& out, float a, float b, float cy, float p0, float p1, int steps) {
    for (int i = 0; i <= steps; ++i) {
        const float phi = p0 + (p1 - p0) * static_cast<float>(i) / static_cast<float>(steps);
        out.push_back({a * std::cos(phi), cy - b * std::sin(phi)});
    }
}

// A disc from y0 to y1 of radius r with its rim rounded by `round`.
std::vector<ProfilePoint> RoundedDisc(float r, float y0, float y1, float round, float topDome = 0.0f) {
    std::vector<ProfilePoint> p;
    p.push_back({0.0f, y0, true});
    p.push_back({r - round, y0});
    const float mid = (y0 + y1) * 0.5f;
    const float halfH = (y1 - y0) * 0.5f;
    for (int i = 1; i < 8; ++i) {
        const float phi = -0.5f * Pi + Pi * static_cast<float>(i) / 8.0f;
        p.push_back({r - round + round * std::cos(phi), mid + halfH * std::sin(phi)});
    }
    p.push_back({r - round, y1});
    p.push_back({(r - round) * 0.5f, y1 + topDome * 0.75f});
    p.push_back({0.0f, y1 + topDome});
    return p;
}

// ---- materials ---------------------------------------------------------------------------------

// Opaque parts; `glow` lifts their shadowed sides a little, for the soft toy-like look.
std::shared_ptr<Material> Lit(const Color& color, float glossiness, float specular, float glow = 0.0f) {
    auto m = Material::Create("Lit");
    m->SetMainColor(color);
    m->SetFloat("_Glossiness", glossiness);
    m->SetFloat("_SpecStrength", specular);
    if (glow > 0.0f) m->SetColor("_Emission", Color(color.r, color.g, color.b, glow));
    return m;
}

std::shared_ptr<Material> Glass(float opacity, float rim) {
    auto m = Material::Create("Standard");
    m->SetMainColor(Color(0.8f, 0.9f, 1.0f, 1.0f));
    m->SetFloat("_Opacity", opacity);
    m->SetFloat("_FresnelOpacity", 0.4f);
    m->SetFloat("_RimStrength", rim);
    m->SetFloat("_RimPower", 2.4f);
    m->SetFloat("_Glossiness", 0.92f);
    m->SetFloat("_SpecStrength", 1.1f);
    m->SetFloat("_Translucency", 0.1f);
    m->SetFloat("_Wrap", 0.6f);
    return m;
}

GameObject* AddPart(Scene& scene, const char* name, GameObject* parent, const MeshData& data,
                    std::shared_ptr<Material> material, bool castShadows = true, int sortingOrder = 0) {
    GameObject* go = scene.CreateGameObject(name, &parent->GetTransform());
    go->AddComponent<MeshFilter>(data.ToMesh(name));
    auto* renderer = go->AddComponent<MeshRenderer>();
    renderer->SetSharedMaterial(std::move(material));
    renderer->SetCastShadows(castShadows);
    renderer->SetSortingOrder(sortingOrder);
    return go;
}

Quaternion RotationOf(const Vector3& euler) {
    return QuaternionFromEuler(euler);
}

} // namespace

Vector3 SyringeRotationAlong(const Vector3& needleDirection) {
    const float length = glm::length(needleDirection);
    const Vector3 y = length > 0.0f ? -needleDirection / length : Vector3(0, 1, 0);
    Vector3 x(-y.z, 0.0f, y.x); // horizontal and across the axis: the flanges lie level
    x = glm::length(x) > 1e-4f ? glm::normalize(x) : Vector3(1, 0, 0);
    const Vector3 z = glm::cross(x, y);
    return EulerFromQuaternion(glm::quat_cast(glm::mat3(x, y, z)));
}

// ---- the colouring switch and the jelly level ---------------------------------------------------

void ColoringSwitch::SetColoring(bool on) {
    if (BoxCollider* c = tipCollider.Get()) c->SetEnabled(on);
    if (MeshDeformerInput* d = deformerInput.Get()) d->SetEnabled(on);
    if (BoxCollider* c = colorButton.Get()) c->SetEnabled(on);
}

void ColoringSwitch::OnEnable() {
    Listen<&ColoringSwitch::SetColoring>(SyringeController::SyringeDisplayStatusAction);
}

void SyringeJellyLevel::LateUpdate() {
    MeshRenderer* renderer = jellyRenderer.Get();
    if (!renderer) return;
    const bool visible = renderer->GetTransform().LossyScale().y > 1e-3f;
    if (renderer->Enabled() != visible) renderer->SetEnabled(visible);
}

// ---- the syringe -------------------------------------------------------------------------------

SyringeParts BuildSyringe(Scene& scene, GameAssets& assets, const SyringeSettings& settings) {
    SyringeParts parts;
    scene.BeginLoading();

    GameObject* root = scene.CreateGameObject("Syringe");
    parts.root = root;
    auto* controller = root->AddComponent<SyringeController>();
    parts.controller = controller;

    // The body hangs from the syringe's position so that the needle's point lies TipDistance
    // along the axis from it.
    GameObject* body = scene.CreateGameObject("Body", &root->GetTransform());
    body->GetTransform().SetLocalPosition(Vector3(0.0f, -TipDistance - BodyScale * NeedleTipY, 0.0f));
    body->GetTransform().SetLocalScale(Vector3(BodyScale));
    parts.body = body;

    // Which side of the barrel the game camera looks at, in model space (for the marks and the
    // highlight).
    const Quaternion gameTurn = RotationOf(settings.gameRotation);
    Vector3 camera = assets.gameStorage.GameBaseParameters().GameCameraPosition();
    if (glm::length(camera) < 1e-4f) camera = Vector3(0.0f, 5.0f, -2.6f);
    const Vector3 middle =
        settings.gamePosition + gameTurn * Vector3(0.0f, -TipDistance + BodyScale * 1.85f, 0.0f);
    const Vector3 toCamera = glm::inverse(gameTurn) * (camera - middle);
    const float facing = std::atan2(toCamera.z, toCamera.x);

    // Back wall of the barrel (its inside, seen through the front), then the jelly, then the glass.
    {
        std::vector<ProfilePoint> p{{0.276f, 1.24f, true}, {0.276f, InnerBottom}};
        Arc(p, 0.276f, 0.1f, InnerBottom, 0.15f, 1.45f, 6);
        MeshData back;
        Lathe(back, p);
        AddPart(scene, "BarrelBack", body, back, Glass(0.05f, 0.55f), false, 1);
    }
    GameObject* jelly = nullptr;
    {
        const float r = 0.266f;
        const ProfilePoint p[] = {{0.0f, 0.0f, true},
                                  {r - 0.01f, 0.0f},
                                  {r, 0.01f, true},
                                  {r, JellyHeight, true},
                                  {0.0f, JellyHeight, true}};
        MeshData m;
        Lathe(m, p);
        auto material = Material::Create("Standard");
        material->SetMainColor(settings.jellyColor);
        jelly = AddPart(scene, "Jelly", body, m, material, true, 2);
        jelly->GetTransform().SetLocalPosition(Vector3(0.0f, InnerBottom, 0.0f));
        parts.jelly = jelly;
        parts.jellyRenderer = jelly->GetComponent<MeshRenderer>();
        jelly->AddComponent<SyringeJellyLevel>()->jellyRenderer = parts.jellyRenderer;
    }
    {
        std::vector<ProfilePoint> p{{0.075f, -0.44f, true}, {0.075f, -0.3f, true}};
        Arc(p, 0.3f, 0.155f, -0.15f, 1.32f, 0.0f, 8);
        p.push_back({0.3f, 1.225f});
        p.push_back({0.296f, 1.24f, true});
        p.push_back({0.275f, 1.24f, true});
        p.push_back({0.275f, InnerBottom});
        Arc(p, 0.275f, 0.1f, InnerBottom, 0.0f, 1.44f, 8);
        p.push_back({0.035f, -0.44f, true});
        p.push_back({0.075f, -0.44f, true});
        MeshData glass;
        Lathe(glass, p);
        AddPart(scene, "Barrel", body, glass, Glass(0.13f, 1.2f), false, 3);
    }
    {
        // A soft vertical glint on the side towards the camera, fading out at both ends.
        LatheOptions o;
        o.segments = 4;
        o.startAngle = facing + 0.42f;
        o.sweep = 0.16f;
        o.color = [](float y) {
            const float t = std::clamp((y + 0.06f) / 1.22f, 0.0f, 1.0f);
            return Color(1.0f, 1.0f, 1.0f, 0.55f * std::sin(t * Pi));
        };
        // Rows of vertices along the strip carry the fade.
        MeshData strip;
        std::vector<ProfilePoint> rows;
        for (int i = 0; i <= 12; ++i)
            rows.push_back({0.304f, -0.06f + 1.22f * static_cast<float>(i) / 12.0f});
        Lathe(strip, rows, o);
        auto material = Material::Create("Unlit/Transparent");
        AddPart(scene, "Glint", body, strip, material, false, 4);
    }
    {
        // Measuring marks every tenth of the plunger's travel, longer every half.
        MeshData marks;
        for (int i = 0; i <= 10; ++i) {
            const float y = InnerBottom + JellyHeight * static_cast<float>(i) / 10.0f;
            const bool major = i % 5 == 0;
            const float half = major ? 0.55f : 0.3f;
            const float w = major ? 0.009f : 0.006f;
            const ProfilePoint p[] = {
                {0.299f, y - w, true}, {0.306f, y - w, true}, {0.306f, y + w, true}, {0.299f, y + w, true}};
            LatheOptions o;
            o.segments = 10;
            o.startAngle = facing - half;
            o.sweep = 2.0f * half;
            Lathe(marks, p, o);
        }
        AddPart(scene, "Marks", body, marks, Lit(Color(0.95f, 0.97f, 1.0f, 1.0f), 0.5f, 0.4f), false, 0);
    }
    {
        // Finger flanges: a rounded oval plate across the top of the barrel, with a collar under it.
        const std::vector<ProfilePoint> plate = RoundedDisc(1.0f, 1.235f, 1.295f, 0.05f);
        LatheOptions o;
        o.scaleXZ = Vector2(0.56f, 0.33f);
        o.squareness = 3.2f;
        MeshData flange;
        Lathe(flange, plate, o);
        const ProfilePoint collar[] = {
            {0.296f, 1.17f, true}, {0.318f, 1.185f}, {0.318f, 1.24f, true}, {0.2f, 1.24f, true}};
        Lathe(flange, collar);
        AddPart(scene, "Flanges", body, flange, Lit(settings.plasticColor, 0.55f, 0.35f, 0.12f));
    }

    // The plunger: rubber stopper at its origin, cross-shaped rod, thumb rest.
    GameObject* plunger = scene.CreateGameObject("Plunger", &body->GetTransform());
    plunger->GetTransform().SetLocalPosition(Vector3(0.0f, SyringeController::PressFull, 0.0f));
    parts.plunger = plunger;
    {
        const ProfilePoint stopper[] = {{0.0f, 0.0f, true}, {0.25f, 0.0f},         {0.268f, 0.008f},
                                        {0.272f, 0.025f},   {0.272f, 0.045f},      {0.26f, 0.06f},
                                        {0.26f, 0.1f},      {0.272f, 0.115f},      {0.272f, 0.14f},
                                        {0.262f, 0.155f},   {0.24f, 0.165f, true}, {0.0f, 0.165f, true}};
        MeshData rubber;
        Lathe(rubber, stopper);
        AddPart(scene, "Stopper", plunger, rubber, Lit(Color(0.2f, 0.2f, 0.25f, 1.0f), 0.75f, 0.55f));

        MeshData rod;
        const float rodBottom = 0.165f, rodTop = 1.48f;
        const Vector3 rodCenter(0.0f, (rodBottom + rodTop) * 0.5f, 0.0f);
        Box(rod, rodCenter, Vector3(0.3f, rodTop - rodBottom, 0.05f));
        Box(rod, rodCenter, Vector3(0.05f, rodTop - rodBottom, 0.3f));
        const std::vector<ProfilePoint> base = RoundedDisc(0.2f, rodBottom, rodBottom + 0.05f, 0.015f);
        Lathe(rod, base);
        AddPart(scene, "Rod", plunger, rod, Lit(settings.rodColor, 0.6f, 0.4f, 0.15f));

        const std::vector<ProfilePoint> thumb = RoundedDisc(0.37f, rodTop, rodTop + 0.08f, 0.035f, 0.02f);
        MeshData rest;
        Lathe(rest, thumb);
        AddPart(scene, "ThumbRest", plunger, rest, Lit(settings.accentColor, 0.6f, 0.45f, 0.18f));
    }

    // Hub and needle.
    {
        const ProfilePoint hub[] = {{0.0f, -0.63f, true}, {0.07f, -0.63f, true}, {0.095f, -0.6f},
                                    {0.118f, -0.53f},     {0.122f, -0.45f},      {0.122f, -0.39f, true},
                                    {0.0f, -0.39f, true}};
        MeshData m;
        Lathe(m, hub, Segments(32));
        for (int i = 0; i < 4; ++i) { // grip ribs
            const float a = Pi * 0.5f * static_cast<float>(i) + 0.4f;
            const Vector3 c(0.118f * std::cos(a), -0.48f, 0.118f * std::sin(a));
            Box(m, c, Vector3(0.035f, 0.14f, 0.035f));
        }
        AddPart(scene, "Hub", body, m, Lit(settings.accentColor, 0.6f, 0.45f, 0.18f));

        const ProfilePoint needle[] = {
            {0.0f, -0.62f, true}, {0.03f, -0.62f, true}, {0.03f, -1.25f, true}, {0.0f, NeedleTipY, true}};
        MeshData n;
        Lathe(n, needle, Segments(20));
        AddPart(scene, "Needle", body, n, Lit(Color(0.8f, 0.83f, 0.88f, 1.0f), 0.95f, 1.4f));
    }

    // The tip: the collider that touches the pieces and the aim.
    GameObject* tip = scene.CreateGameObject("Tip", &body->GetTransform());
    tip->SetTag("Syringe");
    tip->GetTransform().SetLocalPosition(Vector3(0.0f, TipBoxY, 0.0f));
    auto* tipBody = tip->AddComponent<Rigidbody>();
    tipBody->SetIsKinematic(true);
    tipBody->SetUseGravity(false);
    auto* tipCollider = tip->AddComponent<BoxCollider>();
    tipCollider->SetSize(Vector3(TipBoxSize));
    tipCollider->SetEnabled(false);
    parts.tip = tip;
    parts.tipCollider = tipCollider;

    GameObject* aim = scene.CreateGameObject("AimPoint", &tip->GetTransform());
    const Quaternion toModel = glm::inverse(gameTurn);
    aim->GetTransform().SetLocalPosition(Vector3(0.0f, NeedleTipY - TipBoxY, 0.0f) +
                                         toModel * Vector3(0.0f, AimHeight, 0.0f) / BodyScale);
    // Forward up, so the ray (negative forward) runs straight down in the game pose.
    aim->GetTransform().SetLocalRotation(toModel * RotationOf(Vector3(-90.0f, 0.0f, 0.0f)));
    parts.aimPoint = aim;

    auto* input = tip->AddComponent<MeshDeformerInput>();
    input->dependencyContainerSO = &assets.dependencyContainer;
    input->rayObject = aim;
    input->layer = Layers::Mask(Layers::Pieces);
    input->colorLayer = Layers::Mask(Layers::Places);
    input->pressureForce = settings.pressureForce;
    input->forceOffset = settings.forceOffset;
    input->SetEnabled(false);
    parts.deformerInput = input;

    controller->dependencyContainerSO = &assets.dependencyContainer;
    controller->gameStorageSO = &assets.gameStorage;
    controller->levelStorageSO = &assets.levelStorage;
    controller->container = body;
    controller->pressTransform = plunger;
    controller->colorMeshRenderer = parts.jellyRenderer;
    controller->colorContainer = jelly;
    controller->startPosition = settings.startPosition;
    controller->startRotation = settings.startRotation;
    controller->gamePosition = settings.gamePosition;
    controller->gameRotation = settings.gameRotation;
    // The stick's borders: the needle's point (TipDistance down the axis in the game pose) covers
    // the mould's picture area and no more, so the whole syringe stays in the game view.
    const Vector3 tipOffset = gameTurn * Vector3(0.0f, -TipDistance, 0.0f);
    controller->leftBorder = -settings.tipReach - tipOffset.x;
    controller->rightBorder = settings.tipReach - tipOffset.x;
    controller->downBorder = -settings.tipReach - tipOffset.z;
    controller->topBorder = settings.tipReach - tipOffset.z;
    root->SetLayerRecursively(Layers::Syringe);

    // The volume the tip touches over the mould: it switches the inject button on.
    GameObject* button = scene.CreateGameObject("ColorButton");
    button->SetTag("ColorButton");
    button->SetLayer(Layers::Places);
    auto* area = button->AddComponent<BoxCollider>();
    area->SetCenter(settings.colorButtonCenter);
    area->SetSize(settings.colorButtonSize);
    area->SetEnabled(false);
    auto* coloring = button->AddComponent<ColoringSwitch>();
    coloring->tipCollider = tipCollider;
    coloring->deformerInput = input;
    coloring->colorButton = area;
    parts.colorButton = button;

    scene.EndLoading();
    return parts;
}

} // namespace jm
