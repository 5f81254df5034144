#include "game/scene/SyringeBuilder.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ShadowCapsule.h"
#include "game/art/Lathe.h"
#include "game/foundation/Layers.h"
#include "game/level/SyringeController.h"
#include "game/physics/MeshDeformerInput.h"
#include "game/scene/GameScene.h"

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

constexpr float InnerBottom = SyringeController::PressEmpty;                                // -0.152
constexpr float JellyHeight = SyringeController::PressFull - SyringeController::PressEmpty; // 1.168519
constexpr float TipBoxY = -1.30f; // the tip's origin, just above the needle's point
constexpr float TipBoxSize = 0.12f;
// The tip collider runs from the needle's point up the needle. A placed piece's collider is a hollow
// triangle mesh that only reports a touch where the box crosses its surface, and the needle's point
// sits inside the jelly, under its top: a box around the point alone would touch the piece only at
// its rim, and lose even that when a press dips the needle deeper.
constexpr float TipBoxHeight = 0.5f;
constexpr float TipBoxCenterY = NeedleTipY - TipBoxY + TipBoxHeight * 0.5f;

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

GameObject* AddPart(Scene& scene, const char* name, GameObject* parent, const MeshBuilder& data,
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
    // The syringe moves under the player's finger all the time: where the quality tier lets them,
    // two capsules cast its shadow (the barrel with the hub, and the plunger with the thumb rest;
    // the needle is too thin to show), so the shadow map need not be drawn again for every move.
    // The caps reach past the ends by the radius.
    body->AddComponent<ShadowCapsule>()->Set(Vector3(0.0f, -0.35f, 0.0f), Vector3(0.0f, 1.0f, 0.0f), 0.28f);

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
        EllipticArc(p, 0.276f, 0.1f, InnerBottom, 0.15f, 1.45f, 6);
        MeshBuilder back;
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
        MeshBuilder m;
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
        EllipticArc(p, 0.3f, 0.155f, -0.15f, 1.32f, 0.0f, 8);
        p.push_back({0.3f, 1.225f});
        p.push_back({0.296f, 1.24f, true});
        p.push_back({0.275f, 1.24f, true});
        p.push_back({0.275f, InnerBottom});
        EllipticArc(p, 0.275f, 0.1f, InnerBottom, 0.0f, 1.44f, 8);
        p.push_back({0.035f, -0.44f, true});
        p.push_back({0.075f, -0.44f, true});
        MeshBuilder glass;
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
        MeshBuilder strip;
        std::vector<ProfilePoint> rows;
        for (int i = 0; i <= 12; ++i)
            rows.push_back({0.304f, -0.06f + 1.22f * static_cast<float>(i) / 12.0f});
        Lathe(strip, rows, o);
        auto material = Material::Create("Unlit/Transparent");
        AddPart(scene, "Glint", body, strip, material, false, 4);
    }
    {
        // Measuring marks every tenth of the plunger's travel, longer every half.
        MeshBuilder marks;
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
        MeshBuilder flange;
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
    plunger->AddComponent<ShadowCapsule>()->Set(Vector3(0.0f, 0.4f, 0.0f), Vector3(0.0f, 1.45f, 0.0f), 0.17f);
    {
        const ProfilePoint stopper[] = {{0.0f, 0.0f, true}, {0.25f, 0.0f},         {0.268f, 0.008f},
                                        {0.272f, 0.025f},   {0.272f, 0.045f},      {0.26f, 0.06f},
                                        {0.26f, 0.1f},      {0.272f, 0.115f},      {0.272f, 0.14f},
                                        {0.262f, 0.155f},   {0.24f, 0.165f, true}, {0.0f, 0.165f, true}};
        MeshBuilder rubber;
        Lathe(rubber, stopper);
        AddPart(scene, "Stopper", plunger, rubber, Lit(Color(0.2f, 0.2f, 0.25f, 1.0f), 0.75f, 0.55f));

        MeshBuilder rod;
        const float rodBottom = 0.165f, rodTop = 1.48f;
        const Vector3 rodCenter(0.0f, (rodBottom + rodTop) * 0.5f, 0.0f);
        AddBox(rod, rodCenter, Vector3(0.3f, rodTop - rodBottom, 0.05f));
        AddBox(rod, rodCenter, Vector3(0.05f, rodTop - rodBottom, 0.3f));
        const std::vector<ProfilePoint> base = RoundedDisc(0.2f, rodBottom, rodBottom + 0.05f, 0.015f);
        Lathe(rod, base);
        AddPart(scene, "Rod", plunger, rod, Lit(settings.rodColor, 0.6f, 0.4f, 0.15f));

        const std::vector<ProfilePoint> thumb = RoundedDisc(0.37f, rodTop, rodTop + 0.08f, 0.035f, 0.02f);
        MeshBuilder rest;
        Lathe(rest, thumb);
        AddPart(scene, "ThumbRest", plunger, rest, Lit(settings.accentColor, 0.6f, 0.45f, 0.18f));
    }

    // Hub and needle.
    {
        const ProfilePoint hub[] = {{0.0f, -0.63f, true}, {0.07f, -0.63f, true}, {0.095f, -0.6f},
                                    {0.118f, -0.53f},     {0.122f, -0.45f},      {0.122f, -0.39f, true},
                                    {0.0f, -0.39f, true}};
        MeshBuilder m;
        Lathe(m, hub, Segments(24));
        for (int i = 0; i < 4; ++i) { // grip ribs
            const float a = Pi * 0.5f * static_cast<float>(i) + 0.4f;
            const Vector3 c(0.118f * std::cos(a), -0.48f, 0.118f * std::sin(a));
            AddBox(m, c, Vector3(0.035f, 0.14f, 0.035f));
        }
        AddPart(scene, "Hub", body, m, Lit(settings.accentColor, 0.6f, 0.45f, 0.18f));

        const ProfilePoint needle[] = {
            {0.0f, -0.62f, true}, {0.03f, -0.62f, true}, {0.03f, -1.25f, true}, {0.0f, NeedleTipY, true}};
        MeshBuilder n;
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
    tipCollider->SetSize(Vector3(TipBoxSize, TipBoxHeight, TipBoxSize));
    tipCollider->SetCenter(Vector3(0.0f, TipBoxCenterY, 0.0f));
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
