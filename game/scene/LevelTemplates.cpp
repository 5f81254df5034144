#include "game/scene/LevelTemplates.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Prefab.h"
#include "engine/core/Scene.h"
#include "engine/physics/ColliderMesh.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/foundation/Layers.h"
#include "game/level/DragAndDrop.h"
#include "game/level/JellyMeshBuilder.h"
#include "game/level/JellyPieceController.h"
#include "game/level/JellyPlaceController.h"
#include "game/level/LevelGenerator.h"
#include "game/level/PieceSpace.h"
#include "game/physics/JellyPhysics.h"
#include "game/result/CaptureCamera.h"
#include "game/result/ScreenshotController.h"
#include "game/scene/GameScene.h"
#include "game/scene/ParticlesBuilder.h"
#include "game/scene/WorldBuilder.h"
#include "game/services/VibrationController.h"

// Index:
//   resources     meshes and colliders of one piece, built once from its outline
//   looks         the shared materials
//   templates     the piece and place factories
//   examples      the levels' example pictures
//   level play    spawn points, generator, screenshots

namespace jm {
namespace level_templates {
namespace {

// ---- resources ----

// What one piece shares between all its copies.
struct PieceResources {
    std::string name;                                       // "Pear Alpha"
    Vector2 center{0.0f};                                   // mould coordinates of the piece's origin
    std::shared_ptr<Mesh> jellyMesh;                        // drawn; each copy's soft body clones it
    std::shared_ptr<const ColliderMeshData> tableHull;      // loose collider (convex)
    std::shared_ptr<const ColliderMeshData> placedCollider; // placed collider (triangles, with uvs)
    std::shared_ptr<const ColliderMeshData> placeVolume;    // the place's trigger: the footprint extruded
    std::shared_ptr<Mesh> placeMarks; // submesh 0: the darker inset footprint, 1: the outline strip
};

// The builder's meshes are wound so that cross(b - a, c - a) points out of the solid, which is the
// render module's front (clockwise seen from outside).
std::shared_ptr<Mesh> ToMesh(const JellyMeshData& data, const std::string& name) {
    auto mesh = Mesh::Create(name);
    mesh->SetVertices(data.positions);
    mesh->SetNormals(data.normals);
    mesh->SetUvs(data.uvs);
    mesh->SetTriangles(data.indices);
    if (!data.lowDetailIndices.empty()) mesh->SetLowDetailTriangles(data.lowDetailIndices);
    return mesh;
}

std::shared_ptr<const ColliderMeshData> ToCollider(const JellyMeshData& data) {
    auto collider = std::make_shared<ColliderMeshData>();
    collider->positions = data.positions;
    collider->uvs = data.uvs;
    collider->indices = data.indices;
    return collider;
}

// The inset footprint (facing up) and the outline strip, lifted a little off the mould's floor.
std::shared_ptr<Mesh> PlaceMarksMesh(const JellyPieceGeometry& g, const std::string& name) {
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    std::vector<std::uint32_t> fill;
    for (const Vector2& p : g.footprint)
        positions.emplace_back(p.x, PlaceMarkLift, p.y);
    // The footprint's triangles are counter-clockwise in mould coordinates, which seen from above
    // is counter-clockwise on screen: turn them to face up.
    for (std::size_t t = 0; t + 2 < g.footprintTriangles.size(); t += 3)
        fill.insert(fill.end(),
                    {g.footprintTriangles[t], g.footprintTriangles[t + 2], g.footprintTriangles[t + 1]});
    const auto base = static_cast<std::uint32_t>(positions.size());
    for (const Vector3& p : g.placeOutline.positions)
        positions.emplace_back(p.x, PlaceMarkLift, p.z);
    std::vector<std::uint32_t> line;
    for (std::uint32_t i : g.placeOutline.indices)
        line.push_back(base + i);
    normals.assign(positions.size(), Vector3(0, 1, 0));

    auto mesh = Mesh::Create(name);
    mesh->SetVertices(positions);
    mesh->SetNormals(normals);
    mesh->SetSubMeshCount(2);
    mesh->SetTriangles(fill, 0);
    mesh->SetTriangles(line, 1);
    return mesh;
}

// A triangle-mesh trigger reports only shapes that cross its triangles, so a piece that got wholly
// inside the extruded footprint without crossing its skin would go unseen. Horizontal sheets of the
// footprint every PlaceSheetSpacing fill the volume: anything at least that thick inside it meets one.
std::shared_ptr<const ColliderMeshData> PlaceVolume(const JellyMeshData& skin, const JellyPieceGeometry& g) {
    auto volume = std::make_shared<ColliderMeshData>();
    volume->positions = skin.positions;
    volume->indices = skin.indices;
    for (float y = PlaceSheetSpacing; y < PlaceVolumeHeight - 1e-4f; y += PlaceSheetSpacing) {
        const auto base = static_cast<std::uint32_t>(volume->positions.size());
        for (const Vector2& p : g.footprint)
            volume->positions.emplace_back(p.x, y, p.y);
        for (std::uint32_t i : g.footprintTriangles)
            volume->indices.push_back(base + i);
    }
    return volume;
}

bool BuildResources(const Level& level, const Piece& piece, PieceResources& out, std::string& error) {
    ShapePath outline;
    if (!ShapePath::Parse(piece.Outline(), outline, error)) return false;
    JellyPieceGeometry g;
    if (!JellyMeshBuilder().Build(outline, g, error)) return false;

    out.name = ToString(level.LevelName()) + " " + ToString(piece.PieceType());
    out.center = g.center;
    out.jellyMesh = ToMesh(g.mesh, out.name);
    // A piece is drawn over a depth pass of its own, so the order of its triangles does not show:
    // in place order, a redraw of a part of the screen draws only the part of it that is there.
    out.jellyMesh->OrderTrianglesByPlace();
    out.tableHull = ToCollider(g.tableHull);
    out.placedCollider = ToCollider(g.placedCollider);

    JellyMeshData volume;
    if (!JellyMeshBuilder::BuildExtrusion(ShapePath(g.footprint), PlaceVolumeHeight, Vector2(0.0f), g.bounds,
                                          volume)) {
        error = "the footprint could not be extruded into a place";
        return false;
    }
    out.placeVolume = PlaceVolume(volume, g);
    out.placeMarks = PlaceMarksMesh(g, out.name + " place");
    for (const auto* mesh : {out.tableHull.get(), out.placedCollider.get(), out.placeVolume.get()})
        if (!mesh->Validate(error)) return false;
    return true;
}

// ---- looks ----

std::shared_ptr<Material> Named(std::shared_ptr<Material> material, const char* name) {
    material->SetName(name);
    return material;
}

SharedLooks MakeLooks() {
    SharedLooks looks;
    // The jelly's body: a faint, darker layer under the painted jelly, so thick jelly reads deeper
    // than the table under it. It carries no highlight of its own.
    looks.jellyBase = Named(Material::Create("Standard"), "JellyBody");
    looks.jellyBase->SetMainColor(Color(0.55f, 0.57f, 0.66f, 1.0f));
    looks.jellyBase->SetFloat("_Opacity", 0.2f);
    looks.jellyBase->SetFloat("_SpecStrength", 0.0f);
    looks.jellyBase->SetFloat("_RimStrength", 0.0f);
    looks.jellyBase->SetFloat("_SheenStrength", 0.0f);
    // The painted jelly: its main texture is the piece's own (white until painted).
    // Translucent and wet: the mould shows through, light scattered inside lights the body, a
    // thin bright rim and a sharp highlight over a broad sheen.
    looks.jellyPainted = Named(Material::Create("Standard"), "Jelly");
    looks.jellyPainted->SetFloat("_Opacity", 0.6f);
    looks.jellyPainted->SetFloat("_Translucency", 0.65f);
    looks.jellyPainted->SetFloat("_Glossiness", 0.76f);
    looks.jellyPainted->SetFloat("_SpecStrength", 1.1f);
    looks.jellyPainted->SetFloat("_SheenStrength", 0.55f);
    looks.jellyPainted->SetFloat("_RimStrength", 0.6f);
    looks.jellyPainted->SetFloat("_RimPower", 2.6f);
    looks.jellyPainted->SetFloat("_FresnelOpacity", 0.5f);
    looks.jellyPainted->SetFloat("_Depth", 1.6f);
    looks.placeFill = Named(Material::Create("Unlit/Transparent"), "PlaceFill");
    looks.placeFill->SetMainColor(Color(0.25f, 0.16f, 0.1f, 0.10f));
    looks.placeLine = Named(Material::Create("Unlit/Transparent"), "PlaceLine");
    looks.placeLine->SetMainColor(Color(0.3f, 0.2f, 0.14f, 0.45f));
    return looks;
}

// ---- templates ----

Prefab<JellyPieceController> PieceTemplate(std::shared_ptr<const PieceResources> res, GameAssets* assets) {
    return Prefab<JellyPieceController>([res, assets](Scene& scene, Transform* parent) {
        GameObject* go = scene.CreateGameObject(res->name, parent);
        go->SetTag("Player");
        go->SetLayer(Layers::Pieces);

        auto* body = go->AddComponent<Rigidbody>();
        body->SetMass(PieceMass);
        body->SetDrag(PieceDrag);
        body->SetConstraints(RigidbodyConstraints::FreezeRotation); // slides, never tips over
        auto* loose = go->AddComponent<MeshCollider>();
        loose->SetMesh(res->tableHull);
        loose->SetConvex(true);
        auto* placed = go->AddComponent<MeshCollider>();
        placed->SetMesh(res->placedCollider);
        placed->SetEnabled(false);

        go->AddComponent<MeshFilter>(res->jellyMesh);
        auto* renderer = go->AddComponent<MeshRenderer>();
        const SharedLooks& looks = Looks();
        std::shared_ptr<Material> painted = looks.jellyPainted->Clone();
        painted->SetMainTexture(FlatTexture(PaintTextureSize, Color::White()));
        renderer->SetSharedMaterials({looks.jellyBase, painted});

        auto* jelly = go->AddComponent<JellyPhysics>();
        jelly->gameStorageSO = &assets->gameStorage;
        auto* drag = go->AddComponent<DragAndDrop>();
        auto* piece = go->AddComponent<JellyPieceController>();
        drag->dependencyContainerSO = &assets->dependencyContainer;
        drag->jellyPieceController = piece;
        drag->rigidbody = body;
        drag->collider = loose;
        drag->buttonCollider = placed;
        drag->tableLayout = &assets->tableLayout;
        piece->dependencyContainerSO = &assets->dependencyContainer;
        piece->colorsStorageSO = &assets->colorsStorage;
        piece->dragAndDrop = drag;
        piece->meshRenderer = renderer;
        AttachDropParticle(scene, *piece, *assets);
        return piece;
    });
}

Prefab<JellyPlaceController> PlaceTemplate(std::shared_ptr<const PieceResources> res, GameAssets* assets) {
    return Prefab<JellyPlaceController>([res, assets](Scene& scene, Transform* parent) {
        GameObject* go = scene.CreateGameObject(res->name + " place", parent);
        go->SetLayer(Layers::Places);
        go->GetTransform().SetLocalPosition({res->center.x, 0.0f, res->center.y});

        auto* volume = go->AddComponent<MeshCollider>();
        volume->SetMesh(res->placeVolume);
        volume->SetIsTrigger(true);
        go->AddComponent<MeshFilter>(res->placeMarks);
        auto* marks = go->AddComponent<MeshRenderer>();
        marks->SetSharedMaterials({Looks().placeFill, Looks().placeLine});
        marks->SetCastShadows(false);

        auto* place = go->AddComponent<JellyPlaceController>();
        place->dependencyContainerSO = &assets->dependencyContainer;
        return place;
    });
}

} // namespace

const SharedLooks& Looks() {
    static const SharedLooks looks = MakeLooks();
    return looks;
}

std::shared_ptr<Texture2D> FlatTexture(int size, const Color& color) {
    auto texture = Texture2D::Create(size, size);
    texture->Fill(ToColor32(color));
    texture->Apply();
    return texture;
}

} // namespace level_templates

using namespace level_templates;

bool BuildLevelTemplates(GameAssets& assets, std::string& error) {
    for (Level& level : assets.levelStorage.levelsList) {
        for (std::size_t i = 0; i < level.piecesList.size(); ++i) {
            Piece& piece = level.piecesList[i];
            auto res = std::make_shared<PieceResources>();
            std::string why;
            if (!BuildResources(level, piece, *res, why)) {
                error = (piece.outlineSource.empty() ? "" : piece.outlineSource + ": ") + "level " +
                        ToString(level.LevelName()) + ", piece " + std::to_string(i) + " (" +
                        ToString(piece.PieceType()) + "): " + why;
                return false;
            }
            piece.pieceObject = PieceTemplate(res, &assets);
            piece.piecePlace = PlaceTemplate(res, &assets);
        }
    }
    return true;
}

// ---- examples ----

std::shared_ptr<Texture2D> RenderExampleScreenshot(const GameAssets& assets, LevelNameType name,
                                                   const Transform* mouldFrame) {
    const Level* level = assets.levelStorage.FindLevel(name);
    if (!level || !GraphicsDevice::Available()) return nullptr;
    // A scene of its own: the level's pieces, each snapped into its place as a place snaps it, under
    // a mould at the origin, photographed by a capture camera set up like the game's.
    Scene scene;
    scene.BeginLoading();
    GameObject* mould = scene.CreateGameObject("Mould");
    if (mouldFrame) {
        mould->GetTransform().SetPosition(mouldFrame->Position());
        mould->GetTransform().SetRotation(mouldFrame->Rotation());
        mould->GetTransform().SetLocalScale(mouldFrame->LossyScale());
    }
    Camera* camera = capture::CreateCaptureCamera(scene, &mould->GetTransform());
    for (const Piece& record : level->PiecesList()) {
        if (!record.PieceObject() || !record.PiecePlace()) continue;
        JellyPlaceController* place = record.PiecePlace().Instantiate(scene, &mould->GetTransform());
        JellyPieceController* piece = record.PieceObject().Instantiate(scene, &mould->GetTransform());
        piece->GetTransform().SetPosition(place->GetTransform().Position());
        piece->GetTransform().SetRotation(place->GetTransform().Rotation());
        const PieceColor* color = assets.colorsStorage.FindColor(record.ColorType());
        if (!color) {
            Log::Warning("content: no colour record for %s; the example of %s leaves the piece white",
                         ToString(record.ColorType()).c_str(), ToString(name).c_str());
            continue;
        }
        MeshRenderer* renderer = piece->GetGameObject().GetComponent<MeshRenderer>();
        if (std::shared_ptr<Material> painted =
                renderer ? renderer->GetMaterial(PaintedMaterialIndex) : nullptr)
            painted->SetMainTexture(FlatTexture(4, color->color));
    }
    scene.EndLoading();
    std::shared_ptr<Texture2D> picture =
        capture::RenderToTexture(*camera, capture::PictureSize, capture::PictureSize);
    if (!picture) return nullptr;
    capture::SaturateToJellyColors(*picture, assets.colorsStorage);
    picture->SetName("Example" + ToString(name));
    return picture;
}

int RenderExampleScreenshots(GameAssets& assets, const Transform* mouldFrame) {
    if (!GraphicsDevice::Available()) {
        Log::Warning("level: no GL context; the levels have no example pictures");
        return 0;
    }
    if (!mouldFrame)
        if (GameObject* box = assets.dependencyContainer.jellyesContainer.Get())
            mouldFrame = &box->GetTransform();
    int made = 0;
    for (Level& level : assets.levelStorage.levelsList) {
        // Lookups use the first record of a name, so a second record gets the same picture.
        level.exampleScreenshot = RenderExampleScreenshot(assets, level.LevelName(), mouldFrame);
        if (level.exampleScreenshot) ++made;
    }
    return made;
}

// ---- level play ----

static std::optional<ScreenView> PuzzleScreenView(Scene& scene, const GameAssets& assets) {
    const Camera* camera = Camera::Main(scene);
    if (!camera || camera->PixelRect().width <= 0 || camera->PixelRect().height <= 0) return std::nullopt;
    // The pose the camera takes (or keeps) while pieces are dragged, with its lens as it is now.
    const GameBaseParameters& views = assets.gameStorage.GameBaseParameters();
    const Matrix4x4 cameraToWorld = glm::translate(Matrix4x4(1.0f), views.PuzzleCameraPosition()) *
                                    glm::mat4_cast(QuaternionFromEuler(views.PuzzleCameraRotation()));
    ScreenView view;
    view.worldToClip = camera->ProjectionMatrix() * glm::scale(Matrix4x4(1.0f), Vector3(1, 1, -1)) *
                       glm::inverse(cameraToWorld);
    const Rect pixels = camera->PixelRect();
    view.screen = {pixels.x, pixels.y, pixels.width, pixels.height};
    // The top bar is all the interface shows while pieces are loose; the colouring controls come up
    // once they are all in the mould.
    for (Canvas* canvas : Canvas::All(scene))
        canvas->UpdateLayout();
    // Controls closer together than a fifth of the screen's width read as one bar, and the bar reaches
    // up to the screen's edge: a piece tucked between two buttons, or above one, is easily missed.
    std::vector<UiRect> bars;
    for (const char* control : {"homeButton", "refreshButton", "levelBadge", "coinsPill", "settingsButton"})
        if (GameObject* go = scene.Find(control))
            if (const RectTransform* rect = RectOf(*go)) {
                UiRect r = rect->WorldRect();
                r.height = view.screen.YMax() - r.y;
                bars.push_back(r);
            }
    const float join = 0.2f * view.screen.width;
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < bars.size() && !merged; ++i)
            for (std::size_t j = i + 1; j < bars.size() && !merged; ++j)
                if (bars[i].x < bars[j].XMax() + join && bars[j].x < bars[i].XMax() + join) {
                    bars[i] = UiRect::MinMax(glm::min(bars[i].Min(), bars[j].Min()),
                                             glm::max(bars[i].Max(), bars[j].Max()));
                    bars.erase(bars.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                }
    }
    view.covered = std::move(bars);
    return view;
}

LevelPlayObjects BuildLevelPlay(Scene& scene, GameAssets& assets, Transform* mouldFrame) {
    LevelPlayObjects out;
    scene.BeginLoading();

    GameObject* spawnRoot = scene.CreateGameObject("SpawnPoints");
    for (std::size_t i = 0; i < assets.spawnPoints.size(); ++i) {
        const SpawnPoint& p = assets.spawnPoints[i];
        GameObject* point =
            scene.CreateGameObject("SpawnPoint " + std::to_string(i), &spawnRoot->GetTransform());
        point->GetTransform().SetPosition({p.position.x, 0.0f, p.position.y});
        point->GetTransform().SetEulerAngles({0.0f, p.rotationY, 0.0f});
        out.spawnPoints.push_back(point);
    }

    // Loose pieces rest in front of and behind the box, or on the mould's floor, inside the puzzle
    // view; a held piece passes over the loose ones instead of shoving them.
    TableLayout& layout = assets.tableLayout;
    layout.viewHalf = Vector2(world::ViewHalfWidth, world::ViewHalfDepth);
    layout.boxBandHalf = world::BoxHalfSize + 0.06f;
    layout.mouldFloorHalf = world::MouldInnerHalf - 0.07f;
    Physics::IgnoreLayerCollision(Layers::Held, Layers::Pieces);

    auto* generator = scene.CreateGameObject("LevelGenerator")->AddComponent<LevelGenerator>();
    generator->dependencyContainerSO = &assets.dependencyContainer;
    generator->levelStorageSO = &assets.levelStorage;
    generator->tableLayout = &assets.tableLayout;
    for (GameObject* point : out.spawnPoints)
        generator->jellySpawnPoints.emplace_back(point);
    generator->startView = [&scene, &assets] { return PuzzleScreenView(scene, assets); };
    out.levelGenerator = generator;

    if (!mouldFrame)
        if (GameObject* box = assets.dependencyContainer.jellyesContainer.Get())
            mouldFrame = &box->GetTransform();
    out.captureCamera = capture::CreateCaptureCamera(scene, mouldFrame);
    auto* screenshots = scene.CreateGameObject("ScreenshotController")->AddComponent<ScreenshotController>();
    screenshots->dependencyContainerSO = &assets.dependencyContainer;
    screenshots->playerStorageSO = &assets.playerStorage;
    screenshots->levelStorageSO = &assets.levelStorage;
    screenshots->colorsStorageSO = &assets.colorsStorage;
    screenshots->m_Camera = out.captureCamera;
    out.screenshotController = screenshots;

    VibrationController::SetPlayerStorage(&assets.playerStorage);
    scene.EndLoading();
    return out;
}

} // namespace jm
