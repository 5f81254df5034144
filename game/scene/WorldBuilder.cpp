#include "game/scene/WorldBuilder.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/Texture.h"
#include "game/art/BoxModels.h"
#include "game/art/Planks.h"
#include "game/foundation/Layers.h"
#include "game/scene/GameScene.h"
#include "game/services/CameraController.h"

#include <memory>
#include <vector>

// The meshes and textures come from game/art; this file assembles them into objects with their
// materials and colliders.
//
// Index:
//   materials   the shared looks
//   objects     camera, lights, table, box and mould, lid

namespace jm {
namespace {

using namespace world;

// Draw order of the table and the contact shadows: every other opaque thing first (near to far), so
// that what stands on the table hides it from the depth test before it is shaded there; then the
// table where it shows, then the soft shadows blended over it, which the depth test keeps off
// whatever stands on them. All before the jelly.
constexpr int TableQueue = RenderQueue::AlphaTest - 50;
constexpr int ContactShadowQueue = TableQueue + 10;

constexpr float TableHalfWidth = 16.0f; // far past the edges of every view
constexpr float TableHalfDepth = 20.0f;

// ---- materials ---------------------------------------------------------------------------------

std::shared_ptr<Material> LitMaterial(const char* name, const Color& color, float glossiness, float specular,
                                      float wrap = 0.15f) {
    auto m = Material::Create("Lit");
    m->SetName(name);
    m->SetMainColor(color);
    m->SetFloat("_Glossiness", glossiness);
    m->SetFloat("_SpecStrength", specular);
    m->SetFloat("_Wrap", wrap);
    return m;
}

std::shared_ptr<Material> ContactShadowMaterial(float alpha, float corner, float softness) {
    auto m = Material::Create("BlobShadow");
    m->SetName("ContactShadow");
    m->SetColor("_Color", Color(0.22f, 0.11f, 0.05f, alpha));
    m->SetFloat("_Corner", corner);
    m->SetFloat("_Softness", softness);
    m->SetRenderQueue(ContactShadowQueue);
    return m;
}

// ---- objects -----------------------------------------------------------------------------------

MeshRenderer* AddRenderer(GameObject* go, std::shared_ptr<Mesh> mesh,
                          std::vector<std::shared_ptr<Material>> materials, bool castShadows = true) {
    go->AddComponent<MeshFilter>(std::move(mesh));
    auto* renderer = go->AddComponent<MeshRenderer>();
    renderer->SetSharedMaterials(std::move(materials));
    renderer->SetCastShadows(castShadows);
    return renderer;
}

GameObject* AddPart(Scene& scene, const char* name, GameObject* parent, const MeshBuilder& data,
                    std::vector<std::shared_ptr<Material>> materials, bool castShadows = true) {
    GameObject* go = scene.CreateGameObject(name, parent ? &parent->GetTransform() : nullptr);
    AddRenderer(go, data.ToMesh(name), std::move(materials), castShadows);
    return go;
}

// A soft shadow on the table under an object: a quad of `size` around the parent's origin.
GameObject* AddContactShadow(Scene& scene, const char* name, GameObject* parent, const Vector2& size,
                             float alpha, float corner, float softness) {
    GameObject* go = scene.CreateGameObject(name, &parent->GetTransform());
    AddRenderer(go, Primitives::Plane(size.x, size.y), {ContactShadowMaterial(alpha, corner, softness)},
                false);
    go->GetTransform().SetLocalPosition(Vector3(0.0f, 0.0005f, 0.0f));
    return go;
}

void BuildCamera(Scene& scene, const GameBaseParameters& views, WorldObjects& out) {
    GameObject* go = scene.CreateGameObject("Main Camera");
    go->SetTag("MainCamera");
    go->GetTransform().SetPosition(views.PuzzleCameraPosition());
    go->GetTransform().SetEulerAngles(views.PuzzleCameraRotation());
    // The camera before its controller: the controller adapts the main camera's field of view when
    // it is enabled, and the camera must be enabled (and so be the main one) by then.
    auto* camera = go->AddComponent<Camera>();
    camera->SetFieldOfView(FieldOfView);
    camera->SetNearClipPlane(0.5f);
    camera->SetFarClipPlane(60.0f);
    camera->SetBackgroundColor(Color(0.22f, 0.13f, 0.08f, 1.0f));
    out.cameraObject = go;
    out.mainCamera = camera;
    out.cameraController = go->AddComponent<CameraController>();
}

void BuildLights(Scene& scene, WorldObjects& out) {
    // Warm afternoon light from above the table's far left: the highlights sit on the pieces' tops
    // and the shadows fall softly towards the player, where the eye expects them.
    GameObject* key = scene.CreateGameObject("Key Light");
    key->GetTransform().LookAt(Vector3(0.42f, -1.0f, -0.5f));
    auto* keyLight = key->AddComponent<Light>();
    keyLight->SetColor(Color(1.0f, 0.92f, 0.8f, 1.0f));
    keyLight->SetIntensity(0.76f);
    keyLight->SetShadows(LightShadows::Soft);
    keyLight->SetShadowStrength(0.55f);
    keyLight->SetShadowSoftness(2.2f);
    keyLight->SetShadowResolution(2048);
    keyLight->SetShadowCenter(Vector3(0.0f, 0.0f, 0.0f));
    keyLight->SetShadowRadius(5.6f);
    out.keyLight = keyLight;

    // A cool, soft fill from the player's right keeps the shadowed sides from going muddy.
    GameObject* fill = scene.CreateGameObject("Fill Light");
    fill->GetTransform().LookAt(Vector3(-0.6f, -0.55f, 0.6f));
    auto* fillLight = fill->AddComponent<Light>();
    fillLight->SetColor(Color(0.78f, 0.85f, 1.0f, 1.0f));
    fillLight->SetIntensity(0.2f);
    out.fillLight = fillLight;

    RenderSettings::SetAmbient(Color(0.38f, 0.37f, 0.4f, 1.0f), Color(0.27f, 0.22f, 0.18f, 1.0f));
}

void BuildTable(Scene& scene, WorldObjects& out) {
    GameObject* table = scene.CreateGameObject("Table");
    table->SetTag("Table");
    table->SetLayer(Layers::Table);
    auto wood = LitMaterial("Table", Color(1.0f, 1.0f, 1.0f, 1.0f), 0.42f, 0.18f, 0.1f);
    wood->SetMainTexture(PlankTexture(512, 1024));
    wood->SetRenderQueue(TableQueue);
    AddRenderer(table, TableTop(Vector2(TableHalfWidth, TableHalfDepth)).ToMesh("Table"), {wood}, false);
    // The pieces land on it: a slab whose top face is the plane y = 0.
    auto* collider = table->AddComponent<BoxCollider>();
    collider->SetSize(Vector3(2.0f * TableHalfWidth, 1.0f, 2.0f * TableHalfDepth));
    collider->SetCenter(Vector3(0.0f, -0.5f, 0.0f));
    out.table = table;
}

// Four box colliders round a square ring from `inner` to `outer` half width, `height` tall, standing
// on `floorY`, and (when `withFloor`) one slab under the inside whose top is floorY: what a falling
// piece lands on.
void AddRingColliders(Scene& scene, GameObject* parent, const char* name, float inner, float outer,
                      float floorY, float height, bool withFloor) {
    GameObject* go = scene.CreateGameObject(name, &parent->GetTransform());
    // A piece landing in the tray gets the same splash and sound as on the table.
    if (withFloor) {
        go->SetTag("Table");
        go->SetLayer(Layers::Table);
    }
    const float thick = outer - inner, middle = (outer + inner) * 0.5f, y = floorY + height * 0.5f;
    const Vector3 centres[4] = {{0, y, middle}, {0, y, -middle}, {middle, y, 0}, {-middle, y, 0}};
    const Vector3 sizes[4] = {{2 * outer, height, thick},
                              {2 * outer, height, thick},
                              {thick, height, 2 * inner},
                              {thick, height, 2 * inner}};
    for (int i = 0; i < 4; ++i) {
        auto* c = go->AddComponent<BoxCollider>();
        c->SetCenter(centres[i]);
        c->SetSize(sizes[i]);
    }
    if (withFloor) {
        auto* floor = go->AddComponent<BoxCollider>();
        floor->SetCenter(Vector3(0.0f, floorY - 0.05f, 0.0f));
        floor->SetSize(Vector3(2 * inner, 0.1f, 2 * inner));
    }
}

// The mould: a cream tray with a soft rounded rim whose floor is the picture's background.
GameObject* BuildMould(Scene& scene, GameObject* box) {
    const MeshBuilder m = MouldMesh(MouldHalfSize, MouldFloorY);
    auto rim = LitMaterial("MouldRim", Color(0.97f, 0.94f, 0.9f, 1.0f), 0.72f, 0.35f, 0.3f);
    auto floor = LitMaterial("MouldFloor", Color(0.9f, 0.87f, 0.82f, 1.0f), 0.3f, 0.06f, 0.35f);
    GameObject* mould = AddPart(scene, "Mould", box, m, {rim, floor});
    // Opaque: in place order, a redraw of a part of the screen draws only the part of it that is there.
    mould->GetComponent<MeshFilter>()->SharedMesh()->OrderTrianglesByPlace();
    // The rim (its rounded top taken as flat) and the floor, so a piece lands in the tray or beside it.
    AddRingColliders(scene, mould, "MouldColliders", MouldHalfSize - 0.15f, MouldHalfSize, 0.0f,
                     MouldRimHeight, true);
    return mould;
}

// The box's low walls and floor around the mould.
void BuildBoxWalls(Scene& scene, GameObject* box, const Color& color) {
    const float wall = 0.07f;
    auto paper = LitMaterial("Box", color, 0.35f, 0.12f, 0.25f);
    AddPart(scene, "BoxWalls", box, BoxWallsMesh(BoxHalfSize, wall, BoxHeight), {paper});
    AddRingColliders(scene, box, "BoxColliders", BoxHalfSize - wall, BoxHalfSize, 0.0f, BoxHeight, false);
    AddPart(scene, "BoxFloor", box, BoxFloorMesh(BoxHalfSize, wall), {paper}, false);
}

// A ribbon bow where the bands cross: two tilted loops and a knot.
void BuildBow(Scene& scene, GameObject* lid, float top, const std::shared_ptr<Material>& ribbon) {
    const std::shared_ptr<Mesh> loopMesh = BowLoopMesh().ToMesh("BowLoop");
    for (float side : {-1.0f, 1.0f}) {
        GameObject* go =
            scene.CreateGameObject(side < 0.0f ? "BowLoopLeft" : "BowLoopRight", &lid->GetTransform());
        // Stood up (the ring across x and y, the band's width along z), leaning outwards, long and low.
        go->GetTransform().SetLocalPosition(Vector3(side * 0.23f, top + 0.12f, 0.0f));
        go->GetTransform().SetLocalEulerAngles(Vector3(72.0f, 0.0f, -side * 20.0f));
        go->GetTransform().SetLocalScale(Vector3(1.2f, 1.0f, 0.72f));
        AddRenderer(go, loopMesh, {ribbon});
    }
    GameObject* knot = scene.CreateGameObject("BowKnot", &lid->GetTransform());
    knot->GetTransform().SetLocalPosition(Vector3(0.0f, top + 0.06f, -0.03f));
    knot->GetTransform().SetLocalScale(Vector3(1.0f, 0.7f, 1.1f));
    AddRenderer(knot, Primitives::Sphere(0.1f, 20, 12), {ribbon});
}

// The lid: a shallow rounded cap of the box's colour with a cream ribbon across it.
GameObject* BuildLid(Scene& scene, const Color& color) {
    const float half = BoxHalfSize + 0.05f, height = 0.12f, wall = 0.05f, round = 0.035f;
    GameObject* lid = scene.CreateGameObject("Lid");
    auto paper = LitMaterial("Lid", color, 0.35f, 0.12f, 0.25f);
    AddPart(scene, "LidShell", lid, LidShellMesh(half, height, wall, round), {paper});

    // The ribbon: two bands over the top and down the sides.
    auto ribbon = LitMaterial("Ribbon", Color(1.0f, 0.96f, 0.88f, 1.0f), 0.65f, 0.3f, 0.3f);
    for (int axis = 0; axis < 2; ++axis)
        AddPart(scene, axis == 0 ? "RibbonX" : "RibbonZ", lid, RibbonBandMesh(axis, half, height), {ribbon});
    BuildBow(scene, lid, height + 0.004f, ribbon);
    AddContactShadow(scene, "LidShadow", lid, Vector2(2.0f * half + 0.7f), 0.5f, 0.45f, 0.55f);
    return lid;
}

void BuildBox(Scene& scene, GameAssets& assets, WorldObjects& out) {
    const Color boxColor(0.46f, 0.84f, 0.78f, 1.0f); // mint, against the warm wood
    GameObject* box = scene.CreateGameObject("Box");
    AddContactShadow(scene, "BoxShadow", box, Vector2(2.0f * BoxHalfSize + 0.75f), 0.55f, 0.4f, 0.55f);
    BuildBoxWalls(scene, box, boxColor);
    out.mould = BuildMould(scene, box);
    out.box = box;
    assets.dependencyContainer.jellyesContainer = box;

    // Set aside on the table beyond the far band of pieces, out of the drag rectangle and out of
    // the puzzle view on every screen shape.
    out.lid = BuildLid(scene, boxColor);
    out.lid->GetTransform().SetPosition(Vector3(0.25f, 0.0f, 8.6f));
    out.lid->GetTransform().SetEulerAngles(Vector3(0.0f, -9.0f, 0.0f));
}

} // namespace

WorldObjects BuildWorld(Scene& scene, GameAssets& assets) {
    WorldObjects out;
    scene.BeginLoading();
    BuildCamera(scene, assets.gameStorage.GameBaseParameters(), out);
    BuildLights(scene, out);
    BuildTable(scene, out);
    BuildBox(scene, assets, out);
    scene.EndLoading();
    return out;
}

} // namespace jm
