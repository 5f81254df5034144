#include "game/scene/WorldBuilder.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/Texture.h"
#include "game/foundation/Layers.h"
#include "game/scene/GameScene.h"
#include "game/scene/ProfileRings.h"
#include "game/services/CameraController.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

// Index:
//   meshes      mesh data, rounded-rectangle paths, profile sweeps and fills, the table grid
//   textures    hashed value noise, the planks
//   materials   the shared looks
//   objects     camera, lights, table, box and mould, lid

namespace jm {
namespace {

using namespace world;

// Draw order of the table and the contact shadows: the table first, the soft shadows blended over
// it, then everything else, which covers the shadows wherever it stands on them.
constexpr int TableQueue = RenderQueue::Background;
constexpr int ContactShadowQueue = RenderQueue::Background + 100;

constexpr float TableHalfWidth = 16.0f; // far past the edges of every view
constexpr float TableHalfDepth = 20.0f;
constexpr float PlankWidth = 0.9f; // world units across a plank
constexpr int PlanksPerTile = 4;   // the plank texture repeats every 4 planks ...
constexpr float TileLength = 7.2f; // ... and every 7.2 units along them

// ---- meshes ------------------------------------------------------------------------------------

struct MeshData {
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    std::vector<Vector2> uvs;
    std::vector<Color> colors;
    std::vector<std::vector<std::uint32_t>> submeshes{1};

    std::uint32_t Add(const Vector3& p, const Vector3& n, const Vector2& uv, const Color& c) {
        positions.push_back(p);
        normals.push_back(n);
        uvs.push_back(uv);
        colors.push_back(c);
        return static_cast<std::uint32_t>(positions.size() - 1);
    }
    // A triangle of the current (last) submesh, turned so that its front faces `outward`.
    void Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c, const Vector3& outward) {
        const Vector3 n = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
        if (glm::dot(n, outward) < 0.0f) std::swap(b, c);
        submeshes.back().insert(submeshes.back().end(), {a, b, c});
    }
    void NextSubmesh() { submeshes.emplace_back(); }
    std::shared_ptr<Mesh> ToMesh(const char* name) const {
        auto mesh = Mesh::Create(name);
        mesh->SetVertices(positions);
        mesh->SetNormals(normals);
        mesh->SetUvs(uvs);
        mesh->SetColors(colors);
        mesh->SetSubMeshCount(static_cast<int>(submeshes.size()));
        for (std::size_t i = 0; i < submeshes.size(); ++i)
            mesh->SetTriangles(submeshes[i], static_cast<int>(i));
        mesh->RecalculateBounds();
        return mesh;
    }
};

// A point of a closed path in the table plane (x, z as the vector's x, y) with its outward normal
// and its distance along the path.
struct PathPoint {
    Vector2 position;
    Vector2 normal;
    float distance = 0.0f;
};

// A rectangle of half size `half` with corners rounded by `radius`, counter-clockwise seen from
// above, starting on the +x side. Offsetting every point along its normal by d gives the same
// shape grown by d (radius + d), so one path carries a whole profile.
std::vector<PathPoint> RoundedRect(const Vector2& half, float radius, int cornerSegments) {
    const Vector2 centres[4] = {{half.x - radius, half.y - radius},
                                {-(half.x - radius), half.y - radius},
                                {-(half.x - radius), -(half.y - radius)},
                                {half.x - radius, -(half.y - radius)}};
    std::vector<PathPoint> path;
    for (int corner = 0; corner < 4; ++corner)
        for (int i = 0; i <= cornerSegments; ++i) {
            const float a =
                (static_cast<float>(corner) + static_cast<float>(i) / static_cast<float>(cornerSegments)) *
                0.5f * Pi;
            const Vector2 n(std::cos(a), std::sin(a));
            PathPoint p{centres[corner] + n * radius, n, 0.0f};
            if (!path.empty())
                p.distance = path.back().distance + glm::length(p.position - path.back().position);
            path.push_back(p);
        }
    return path;
}

// A point of a cross-section swept along a path: `offset` outwards from the path, at height `y`.
// A crease gets separate normals on each side.
// Points of a circular arc about (offset, y) = (cx, cy), from angle a0 to a1 in degrees (0 points
// outwards, 90 up).
void Arc(std::vector<ProfilePoint>& out, float cx, float cy, float radius, float a0, float a1, int steps) {
    for (int i = 0; i <= steps; ++i) {
        const float a = (a0 + (a1 - a0) * static_cast<float>(i) / static_cast<float>(steps)) * Deg2Rad;
        out.push_back({cx + radius * std::cos(a), cy + radius * std::sin(a)});
    }
}

// Vertex colour by position in the cross-section (baked shading: darker in creases).
using Shade = std::function<Color(float offset, float y)>;

// Sweeps `profile` along the closed `path`. Walk the profile with the solid on the left (up the
// outside, inwards over the top, down the inside): its surfaces then face out of the solid.
// Texture coordinates: u along the path, v along the profile, both in world units x uvScale.
void Sweep(MeshData& out, const std::vector<PathPoint>& path, std::span<const ProfilePoint> profile,
           const Shade& shade, float uvScale = 1.0f) {
    const int last = static_cast<int>(profile.size()) - 1;
    const std::vector<ProfileRing> rings = ProfileRings(profile);
    std::vector<float> along(profile.size(), 0.0f);
    for (int i = 1; i <= last; ++i)
        along[i] = along[i - 1] + glm::length(Vector2(profile[i].offset - profile[i - 1].offset,
                                                      profile[i].y - profile[i - 1].y));

    const int columns = static_cast<int>(path.size());
    std::vector<std::uint32_t> first(rings.size());
    for (std::size_t k = 0; k < rings.size(); ++k) {
        const ProfilePoint& p = profile[static_cast<std::size_t>(rings[k].point)];
        const Color c = shade(p.offset, p.y);
        for (int j = 0; j < columns; ++j) {
            const PathPoint& q = path[static_cast<std::size_t>(j)];
            const Vector3 position(q.position.x + q.normal.x * p.offset, p.y,
                                   q.position.y + q.normal.y * p.offset);
            const Vector3 normal = glm::normalize(
                Vector3(q.normal.x * rings[k].normal.x, rings[k].normal.y, q.normal.y * rings[k].normal.x));
            const Vector2 uv(q.distance * uvScale, along[static_cast<std::size_t>(rings[k].point)] * uvScale);
            const std::uint32_t index = out.Add(position, normal, uv, c);
            if (j == 0) first[k] = index;
        }
    }
    for (std::size_t k = 0; k + 1 < rings.size(); ++k) {
        if (rings[k].point == rings[k + 1].point) continue; // the two sides of a crease
        for (int j = 0; j < columns; ++j) {
            const int j1 = (j + 1) % columns;
            const std::uint32_t a0 = first[k] + j, a1 = first[k] + j1;
            const std::uint32_t b0 = first[k + 1] + j, b1 = first[k + 1] + j1;
            const Vector3 outward = out.normals[a0] + out.normals[b1];
            if (glm::dot(outward, outward) < 1e-12f) continue;
            out.Triangle(a0, b0, b1, outward);
            out.Triangle(a0, b1, a1, outward);
        }
    }
}

// The flat area inside `path` grown by `offset`, at height y, facing up or down, shaded from
// `centreColor` over most of it to `edgeColor` at the rim; texture coordinates are the world x, z
// x uvScale. Made of rings shrunk towards the middle, so the shading follows the outline.
void Fill(MeshData& out, const std::vector<PathPoint>& path, float offset, float y, bool up,
          const Color& centreColor, const Color& edgeColor, float uvScale = 1.0f) {
    const Vector3 n(0.0f, up ? 1.0f : -1.0f, 0.0f);
    const std::uint32_t centre = out.Add(Vector3(0.0f, y, 0.0f), n, Vector2(0.0f), centreColor);
    const bool shaded = !(centreColor == edgeColor);
    const float rings[] = {0.55f, 0.8f, 0.92f, 1.0f};
    const auto count = static_cast<std::uint32_t>(path.size());
    std::uint32_t previous = centre; // the ring inside the current one; the centre at first
    for (float t : shaded ? std::span<const float>(rings) : std::span<const float>(rings + 3, 1)) {
        const float k = glm::smoothstep(0.55f, 1.0f, t);
        const Color c(glm::mix(centreColor.r, edgeColor.r, k), glm::mix(centreColor.g, edgeColor.g, k),
                      glm::mix(centreColor.b, edgeColor.b, k), glm::mix(centreColor.a, edgeColor.a, k));
        const auto first = static_cast<std::uint32_t>(out.positions.size());
        for (const PathPoint& q : path) {
            const Vector2 p = (q.position + q.normal * offset) * t;
            out.Add(Vector3(p.x, y, p.y), n, p * uvScale, c);
        }
        for (std::uint32_t j = 0; j < count; ++j) {
            const std::uint32_t j1 = (j + 1) % count;
            if (previous == centre) {
                out.Triangle(centre, first + j, first + j1, n);
            } else {
                out.Triangle(previous + j, first + j, first + j1, n);
                out.Triangle(previous + j, first + j1, previous + j1, n);
            }
        }
        previous = first;
    }
}

// The table top: a grid in y = 0 whose texture coordinates follow the planks (u across, v along)
// and whose vertex colours darken it away from the play area, so the eye stays on the mould.
MeshData TableTop() {
    MeshData m;
    const int cx = 64, cz = 80;
    for (int j = 0; j <= cz; ++j)
        for (int i = 0; i <= cx; ++i) {
            const float x = -TableHalfWidth + 2.0f * TableHalfWidth * static_cast<float>(i) / cx;
            const float z = -TableHalfDepth + 2.0f * TableHalfDepth * static_cast<float>(j) / cz;
            const float d = glm::length(Vector2(x / 4.6f, (z - 0.3f) / 7.5f));
            const float light = 1.0f - 0.5f * glm::smoothstep(0.55f, 1.5f, d);
            const Color c(light, light * 0.97f, light * 0.94f, 1.0f);
            const Vector2 uv(x / (PlankWidth * PlanksPerTile) + 0.5f, z / TileLength);
            m.Add(Vector3(x, 0.0f, z), Vector3(0, 1, 0), uv, c);
        }
    for (int j = 0; j < cz; ++j)
        for (int i = 0; i < cx; ++i) {
            const auto a = static_cast<std::uint32_t>(j * (cx + 1) + i);
            const auto b = a + 1, c = a + cx + 1, d = c + 1;
            m.Triangle(a, c, d, Vector3(0, 1, 0));
            m.Triangle(a, d, b, Vector3(0, 1, 0));
        }
    return m;
}

// A flat quad in y = 0 of this size, texture coordinates 0..1, facing up.
MeshData FlatQuad(const Vector2& size) {
    MeshData m;
    const Vector2 h = size * 0.5f;
    const Vector3 up(0, 1, 0);
    const std::uint32_t a = m.Add({-h.x, 0, -h.y}, up, {0, 0}, Color::White());
    const std::uint32_t b = m.Add({h.x, 0, -h.y}, up, {1, 0}, Color::White());
    const std::uint32_t c = m.Add({h.x, 0, h.y}, up, {1, 1}, Color::White());
    const std::uint32_t d = m.Add({-h.x, 0, h.y}, up, {0, 1}, Color::White());
    m.Triangle(a, b, c, up);
    m.Triangle(a, c, d, up);
    return m;
}

// ---- textures ----------------------------------------------------------------------------------

std::uint32_t Hash(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

float Hash01(int a, int b, int seed) {
    const std::uint32_t h =
        Hash(static_cast<std::uint32_t>(a) * 0x9e3779b1u ^ Hash(static_cast<std::uint32_t>(b) + 0x632be5abu) ^
             static_cast<std::uint32_t>(seed) * 0x85ebca77u);
    return static_cast<float>(h & 0xffffffu) / static_cast<float>(0xffffff);
}

// Smooth value noise on an integer lattice that repeats every `periodY` cells in y, 0..1.
float Noise(float x, float y, int periodY, int seed) {
    const float fx = std::floor(x), fy = std::floor(y);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    const float tx = x - fx, ty = y - fy;
    const float sx = tx * tx * (3.0f - 2.0f * tx), sy = ty * ty * (3.0f - 2.0f * ty);
    auto at = [&](int i, int j) {
        const int wrapped = periodY > 0 ? ((j % periodY) + periodY) % periodY : j;
        return Hash01(i, wrapped, seed);
    };
    const float a = at(ix, iy), b = at(ix + 1, iy), c = at(ix, iy + 1), d = at(ix + 1, iy + 1);
    return glm::mix(glm::mix(a, b, sx), glm::mix(c, d, sx), sy);
}

// Two octaves of the noise above (the second at twice the frequency keeps the period).
float Fbm(float x, float y, int periodY, int seed) {
    return 0.65f * Noise(x, y, periodY, seed) + 0.35f * Noise(x * 2.0f, y * 2.0f, periodY * 2, seed + 17);
}

// Honey-coloured planks running along v: per-board tone, wavy grain, fine fibres, a groove
// between the planks and staggered board ends. Repeats seamlessly in both directions.
std::shared_ptr<Texture2D> PlankTexture(int width, int height) {
    auto texture = Texture2D::Create(width, height, true);
    texture->SetName("Planks");
    std::vector<Color32> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const Vector3 light(0.88f, 0.63f, 0.41f), dark(0.70f, 0.45f, 0.27f), grain(0.52f, 0.30f, 0.16f);
    constexpr int BoardsPerTile = 2; // board ends along each plank per tile
    for (int y = 0; y < height; ++y) {
        const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(height);
        for (int x = 0; x < width; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(width) * PlanksPerTile;
            const int plank = std::min(static_cast<int>(u), PlanksPerTile - 1);
            const float across = u - static_cast<float>(plank); // 0..1 over the plank
            const float shift = Hash01(plank, 7, 3);
            const float boardPos = v * BoardsPerTile + shift;
            const int board = static_cast<int>(std::floor(boardPos)) % BoardsPerTile;
            const float alongBoard = boardPos - std::floor(boardPos); // 0..1 over the board
            const int seed = plank * 31 + board * 7 + 1;

            const float tone = Hash01(plank, board, 11);
            Vector3 c = glm::mix(dark, light, 0.35f + 0.55f * tone);
            // Grain: growth lines across the plank, bent by low-frequency noise along it.
            const float xw = across * PlankWidth; // world units across
            const float zw = v * TileLength;      // world units along
            const float bend =
                Fbm(xw * 2.0f, zw * 0.55f, static_cast<int>(TileLength * 0.55f + 0.5f), seed) * 3.2f;
            const float rings = xw * 9.0f + bend + tone * 5.0f;
            const float ring = rings - std::floor(rings);
            const float line =
                glm::smoothstep(0.55f, 0.95f, ring) * (1.0f - glm::smoothstep(0.95f, 1.0f, ring));
            c = glm::mix(c, grain, 0.35f * line);
            // Fibres: fine streaks along the plank.
            const float fibre =
                Noise(xw * 160.0f, zw * 5.0f, static_cast<int>(TileLength * 5.0f + 0.5f), seed + 5);
            c *= 0.93f + 0.12f * fibre;
            // Broad cloudiness.
            const float cloud =
                Fbm(xw * 1.3f, zw * 0.8f, static_cast<int>(TileLength * 0.8f + 0.5f), seed + 9);
            c *= 0.92f + 0.14f * cloud;
            // The groove between planks, with a soft rounded edge on each board.
            const float edge = std::min(across, 1.0f - across) * PlankWidth; // world units to the groove
            const float groove = 1.0f - glm::smoothstep(0.004f, 0.012f, edge);
            const float bevel = glm::smoothstep(0.012f, 0.03f, edge);
            c *= glm::mix(0.82f, 1.0f, bevel);
            c = glm::mix(c, Vector3(0.30f, 0.17f, 0.09f), groove);
            // Board ends: a thin dark joint.
            const float endDistance = std::min(alongBoard, 1.0f - alongBoard) * TileLength / BoardsPerTile;
            const float joint = 1.0f - glm::smoothstep(0.003f, 0.009f, endDistance);
            c = glm::mix(c * glm::mix(0.86f, 1.0f, glm::smoothstep(0.009f, 0.03f, endDistance)),
                         Vector3(0.34f, 0.2f, 0.1f), joint);

            pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                   static_cast<std::size_t>(x)] = ToColor32(Color(c.x, c.y, c.z, 1.0f));
        }
    }
    texture->SetPixels32(pixels);
    texture->SetWrapMode(WrapMode::Repeat);
    texture->SetFilterMode(FilterMode::Trilinear);
    texture->Apply();
    return texture;
}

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

GameObject* AddPart(Scene& scene, const char* name, GameObject* parent, const MeshData& data,
                    std::vector<std::shared_ptr<Material>> materials, bool castShadows = true) {
    GameObject* go = scene.CreateGameObject(name, parent ? &parent->GetTransform() : nullptr);
    AddRenderer(go, data.ToMesh(name), std::move(materials), castShadows);
    return go;
}

// A soft shadow on the table under an object: a quad of `size` around the parent's origin.
GameObject* AddContactShadow(Scene& scene, const char* name, GameObject* parent, const Vector2& size,
                             float alpha, float corner, float softness) {
    GameObject* go =
        AddPart(scene, name, parent, FlatQuad(size), {ContactShadowMaterial(alpha, corner, softness)}, false);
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
    AddRenderer(table, TableTop().ToMesh("Table"), {wood}, false);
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
    const auto path = RoundedRect(Vector2(MouldHalfSize), 0.24f, 8);
    std::vector<ProfilePoint> profile{{0.0f, 0.0f, true}, {-0.006f, 0.055f}};
    Arc(profile, -0.045f, 0.068f, 0.04f, 0.0f, 180.0f, 10);
    profile.push_back({-0.098f, 0.052f});
    // Down the inside into a small cove at the floor.
    Arc(profile, -0.146f, MouldFloorY + 0.028f, 0.028f, 0.0f, -90.0f, 4);
    profile.push_back({-0.15f, MouldFloorY, true});
    // Baked shading: the crease at the floor and the foot of the outer wall a little darker.
    const Shade shade = [](float offset, float y) {
        const float inner = offset < -0.09f ? 1.0f - 0.16f * (1.0f - glm::smoothstep(0.0f, 0.05f, y)) : 1.0f;
        const float foot = offset > -0.02f ? 0.82f + 0.18f * glm::smoothstep(0.0f, 0.06f, y) : 1.0f;
        const float s = inner * foot;
        return Color(s, s, s, 1.0f);
    };
    MeshData m;
    Sweep(m, path, profile, shade);
    m.NextSubmesh();
    // The floor a touch darker towards the rim, so it reads as sunk into the tray.
    Fill(m, path, -0.15f, MouldFloorY, true, Color::White(), Color(0.9f, 0.89f, 0.87f, 1.0f));

    auto rim = LitMaterial("MouldRim", Color(0.97f, 0.94f, 0.9f, 1.0f), 0.72f, 0.35f, 0.3f);
    auto floor = LitMaterial("MouldFloor", Color(0.9f, 0.87f, 0.82f, 1.0f), 0.3f, 0.06f, 0.35f);
    GameObject* mould = AddPart(scene, "Mould", box, m, {rim, floor});
    // The rim (its rounded top taken as flat) and the floor, so a piece lands in the tray or beside it.
    AddRingColliders(scene, mould, "MouldColliders", MouldHalfSize - 0.15f, MouldHalfSize, 0.0f,
                     MouldRimHeight, true);
    return mould;
}

// The box's low walls and floor around the mould.
void BuildBoxWalls(Scene& scene, GameObject* box, const Color& color) {
    const float wall = 0.07f, round = 0.03f;
    const auto path = RoundedRect(Vector2(BoxHalfSize), 0.16f, 6);
    std::vector<ProfilePoint> profile{{0.0f, 0.0f, true}, {0.0f, BoxHeight - round}};
    Arc(profile, -round, BoxHeight - round, round, 0.0f, 90.0f, 4);
    profile.push_back({-wall + round, BoxHeight});
    Arc(profile, -wall + round, BoxHeight - round, round, 90.0f, 180.0f, 4);
    profile.push_back({-wall, 0.001f, true});
    const Shade shade = [wall](float offset, float y) {
        float s = 0.78f + 0.22f * glm::smoothstep(0.0f, BoxHeight, y);
        if (offset < -wall * 0.5f) s *= 0.9f; // the inside sees less sky
        return Color(s, s, s, 1.0f);
    };
    MeshData m;
    Sweep(m, path, profile, shade);
    auto paper = LitMaterial("Box", color, 0.35f, 0.12f, 0.25f);
    AddPart(scene, "BoxWalls", box, m, {paper});
    AddRingColliders(scene, box, "BoxColliders", BoxHalfSize - wall, BoxHalfSize, 0.0f, BoxHeight, false);

    MeshData floor;
    const Color boxFloor(0.78f, 0.78f, 0.78f, 1.0f);
    Fill(floor, path, -wall, 0.001f, true, boxFloor, boxFloor);
    AddPart(scene, "BoxFloor", box, floor, {paper}, false);
}

// A ribbon bow where the bands cross: two tilted loops and a knot.
void BuildBow(Scene& scene, GameObject* lid, float top, const std::shared_ptr<Material>& ribbon) {
    // Each loop is the ribbon itself, a thin flat band bent into a ring.
    const float loopRadius = 0.2f, thickness = 0.014f, width = 0.11f;
    const auto ring = RoundedRect(Vector2(loopRadius), loopRadius, 8);
    const ProfilePoint band[] = {{thickness, -width, true},
                                 {thickness, width, true},
                                 {-thickness, width, true},
                                 {-thickness, -width, true},
                                 {thickness, -width, true}};
    const Shade shade = [](float offset, float) {
        const float s = offset > 0.0f ? 1.0f : 0.8f; // the inside of the loop is in its own shade
        return Color(s, s, s, 1.0f);
    };
    MeshData loop;
    Sweep(loop, ring, band, shade);
    const std::shared_ptr<Mesh> loopMesh = loop.ToMesh("BowLoop");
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
    const auto path = RoundedRect(Vector2(half), 0.19f, 6);
    // Up the inside, over the bottom edge, up the outside, round over the top (the lid lies with
    // its open side down).
    std::vector<ProfilePoint> profile{
        {-wall, height - 0.03f, true}, {-wall, 0.0f, true}, {0.0f, 0.0f, true}, {0.0f, height - round}};
    Arc(profile, -round, height - round, round, 0.0f, 90.0f, 5);
    const Shade shade = [](float, float y) {
        const float s = 0.82f + 0.18f * glm::smoothstep(0.0f, 0.12f, y);
        return Color(s, s, s, 1.0f);
    };
    MeshData m;
    Sweep(m, path, profile, shade);
    Fill(m, path, -round, height, true, Color::White(), Color::White());
    const Color underside(0.7f, 0.7f, 0.7f, 1.0f);
    Fill(m, path, -wall, height - 0.03f, false, underside, underside);

    GameObject* lid = scene.CreateGameObject("Lid");
    auto paper = LitMaterial("Lid", color, 0.35f, 0.12f, 0.25f);
    AddPart(scene, "LidShell", lid, m, {paper});

    // The ribbon: two bands over the top and down the sides.
    auto ribbon = LitMaterial("Ribbon", Color(1.0f, 0.96f, 0.88f, 1.0f), 0.65f, 0.3f, 0.3f);
    for (int axis = 0; axis < 2; ++axis) {
        const auto band =
            RoundedRect(axis == 0 ? Vector2(half + 0.006f, 0.12f) : Vector2(0.12f, half + 0.006f), 0.0f, 1);
        MeshData r;
        Fill(r, band, 0.0f, height + 0.004f, true, Color::White(), Color::White());
        // Down the two ends, as thin quads.
        for (float side : {-1.0f, 1.0f}) {
            const Vector3 n = axis == 0 ? Vector3(side, 0, 0) : Vector3(0, 0, side);
            const Vector3 across = axis == 0 ? Vector3(0, 0, 0.12f) : Vector3(0.12f, 0, 0);
            const Vector3 out = n * (half + 0.006f);
            const std::uint32_t a =
                r.Add(out - across + Vector3(0, 0.004f, 0), n, {0, 0}, Color(0.85f, 0.85f, 0.85f, 1.0f));
            const std::uint32_t b =
                r.Add(out + across + Vector3(0, 0.004f, 0), n, {1, 0}, Color(0.85f, 0.85f, 0.85f, 1.0f));
            const std::uint32_t c =
                r.Add(out + across + Vector3(0, height + 0.004f, 0), n, {1, 1}, Color::White());
            const std::uint32_t d =
                r.Add(out - across + Vector3(0, height + 0.004f, 0), n, {0, 1}, Color::White());
            r.Triangle(a, b, c, n);
            r.Triangle(a, c, d, n);
        }
        AddPart(scene, axis == 0 ? "RibbonX" : "RibbonZ", lid, r, {ribbon});
    }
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
