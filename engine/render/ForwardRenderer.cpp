#include "engine/render/ForwardRenderer.h"

#include "engine/core/Fnv.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/GL.h"
#include "engine/render/Graphics.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderQuality.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Screen.h"
#include "engine/render/ShadowCapsule.h"
#include "engine/render/ShadowMap.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace jm::render {
namespace {

struct Ids {
    int matrixV = Shader::PropertyToID("jm_MatrixV");
    int matrixP = Shader::PropertyToID("jm_MatrixP");
    int matrixVP = Shader::PropertyToID("jm_MatrixVP");
    int cameraPosition = Shader::PropertyToID("jm_CameraPosition");
    int time = Shader::PropertyToID("jm_Time");
    int screenParams = Shader::PropertyToID("jm_ScreenParams");
    int projectionParams = Shader::PropertyToID("jm_ProjectionParams");
    int lightDir0 = Shader::PropertyToID("jm_LightDir0");
    int lightColor0 = Shader::PropertyToID("jm_LightColor0");
    int lightDir1 = Shader::PropertyToID("jm_LightDir1");
    int lightColor1 = Shader::PropertyToID("jm_LightColor1");
    int ambientSky = Shader::PropertyToID("jm_AmbientSky");
    int ambientGround = Shader::PropertyToID("jm_AmbientGround");
    int shadowMatrix = Shader::PropertyToID("jm_ShadowMatrix");
    int shadowParams = Shader::PropertyToID("jm_ShadowParams");
    int shadowMap = Shader::PropertyToID("jm_ShadowMap");
    int capsuleStart[ShadowCapsule::MaxShadowCapsules] = {Shader::PropertyToID("jm_ShadowCapsule0"),
                                                          Shader::PropertyToID("jm_ShadowCapsule1")};
    int capsuleEnd[ShadowCapsule::MaxShadowCapsules] = {Shader::PropertyToID("jm_ShadowCapsule0B"),
                                                        Shader::PropertyToID("jm_ShadowCapsule1B")};
};

const Ids& GetIds() {
    static const Ids ids;
    return ids;
}

void SetVector(int id, const Vector4& v) {
    ShaderValue value;
    value.type = ShaderPropertyType::Vector;
    value.vector = v;
    Shader::SetGlobal(id, value);
}

void SetMatrix(int id, const Matrix4x4& m) {
    ShaderValue value;
    value.type = ShaderPropertyType::Matrix;
    value.matrix = m;
    Shader::SetGlobal(id, value);
}

struct DrawItem {
    MeshRenderer* renderer;
    Mesh* mesh;
    Material* material;
    Shader* shader;
    int submesh;
    int queue;
    int sortingOrder;
    float depth; // along the view direction
    int order;   // position in the list: ties keep it (std::sort, which allocates nothing)
    // In a part redraw, the box (around every vertex, in the mesh's space) of a renderer that
    // reaches past the redrawn rectangle: only its runs of triangles that reach into it are drawn.
    const Bounds* clippedBox = nullptr;
};

// A range of a submesh's indices to draw.
struct IndexRange {
    std::uint32_t first, count;
};

// The scene's per-frame draw list, kept between frames so that a steady scene allocates nothing.
struct DrawItems {
    std::vector<DrawItem> items;
    std::vector<IndexRange> ranges; // the runs of the item being drawn
};

struct Frustum {
    Vector4 planes[6];
    explicit Frustum(const Matrix4x4& m) {
        auto row = [&m](int i) { return Vector4(m[0][i], m[1][i], m[2][i], m[3][i]); };
        planes[0] = row(3) + row(0);
        planes[1] = row(3) - row(0);
        planes[2] = row(3) + row(1);
        planes[3] = row(3) - row(1);
        planes[4] = row(3) + row(2);
        planes[5] = row(3) - row(2);
    }
    bool Visible(const Bounds& b) const {
        for (const Vector4& p : planes) {
            const Vector3 n(p);
            const float r = glm::dot(b.extents, glm::abs(n));
            if (glm::dot(n, b.center) + p.w + r < 0.0f) return false;
        }
        return true;
    }
};

float Brightness(const Light& l) {
    const Color& c = l.GetColor();
    return l.Intensity() * std::max({c.r, c.g, c.b});
}

// The two brightest enabled lights of the scene (either may be null).
std::pair<Light*, Light*> KeyAndFill(Scene& scene) {
    Light* key = nullptr;
    Light* fill = nullptr;
    for (Light* l : Light::AllLights(scene)) {
        if (!key || Brightness(*l) > Brightness(*key)) {
            fill = key;
            key = l;
        } else if (!fill || Brightness(*l) > Brightness(*fill)) {
            fill = l;
        }
    }
    return {key, fill};
}

int frontFaceMirrored = -1;

void SetMirrored(bool mirrored) {
    if (frontFaceMirrored == static_cast<int>(mirrored)) return;
    frontFaceMirrored = mirrored;
    glFrontFace(mirrored ? GL_CCW : GL_CW);
}

Shader* ShadowCasterShader() {
    static std::shared_ptr<Shader> shader = Shader::Find("Hidden/ShadowCaster");
    return shader.get();
}

// What the shadow map was last drawn from: the light's view, the map's size and every caster's
// pose and shape. When a frame finds the same, the map still holds its picture.
struct ShadowCaster {
    const MeshRenderer* renderer;
    const Mesh* mesh;
    std::uint64_t shapeVersion;
    Matrix4x4 localToWorld;
    bool operator==(const ShadowCaster&) const = default;
};
// A capsule standing in for a shadow, in world space, as the lit shaders take it.
struct CapsuleShadow {
    Vector4 start; // (end, radius)
    Vector4 end;   // (other end, half width of the soft edge)
    bool operator==(const CapsuleShadow&) const = default;
    // What its shadow is cast from: the capsule with its soft edge.
    Bounds Box() const {
        const Vector3 reach(start.w + end.w);
        return Bounds::FromMinMax(glm::min(Vector3(start), Vector3(end)) - reach,
                                  glm::max(Vector3(start), Vector3(end)) + reach);
    }
};

struct ShadowInputs {
    Matrix4x4 viewProjection{0.0f};
    int resolution = 0;
    std::vector<ShadowCaster> casters;
};
// A scene's shadow map and what it was last drawn from (so an unchanged scene skips the pass), with
// the per-frame caster list, kept between frames so that a steady scene allocates nothing.
// Casters that have kept still through many redraws (the box, the mould, resting pieces, while the
// syringe moves over them) are drawn once into a layer of their own; a redraw then copies that layer
// and draws only the casters that move. The depth is the nearest of all casters either way, so the
// map is the same.
struct ShadowState {
    std::shared_ptr<ShadowMap> map;
    ShadowInputs last;
    std::vector<ShadowCaster> casters;
    std::vector<int> keptStill;    // per caster of `last`: redraws it has kept still through
    std::vector<int> keptStillNow; // the same for `casters`, while it is worked out
    std::shared_ptr<ShadowMap> stillMap;
    ShadowInputs still;                         // what stillMap holds
    std::vector<ShadowCaster> stillNow, moving; // this redraw's split
    std::vector<CapsuleShadow> capsules;        // standing in for shadows this frame
};
constexpr int StillAfterRedraws = 30; // a caster joins the still layer after this many redraws
bool shadowMapReuse = true;
std::uint64_t shadowMapRenders = 0;
std::uint64_t stillLayerRenders = 0;

void DrawShadowCasters(const Matrix4x4& vp, const std::vector<ShadowCaster>& casters);
void SetShadowGlobals(const Light& light, const Matrix4x4& vp, float softness,
                      const std::shared_ptr<ShadowMap>& map);

// Whether a layer drawn with `shader` right after another material's layer of the same mesh can
// skip its @sharedepth passes: they write no colour, and no other pass of the shader writes depth,
// so the depth buffer still holds exactly what the earlier layer's same pass wrote.
bool SharedDepthHolds(const Shader& shader) {
    bool any = false;
    for (int pass = 0; pass < shader.PassCount(); ++pass) {
        const RenderState& state = shader.PassState(pass);
        if (state.sharedDepth) {
            if (state.colorWrite || state.alphaWrite) return false;
            any = true;
        } else if (state.zWrite && shader.PassName(pass) != "ShadowCaster") {
            return false;
        }
    }
    return any;
}

// Whether every pass of `shader` that draws colour can draw a second layer in the same draw
// (@layered), the others laying down depth the layer above shares: a layer over a layer of it then
// needs no draw of its own.
bool DrawsLayersTogether(const Shader& shader) {
    bool any = false;
    for (int pass = 0; pass < shader.PassCount(); ++pass) {
        const RenderState& state = shader.PassState(pass);
        if (shader.PassName(pass) == "ShadowCaster" || state.sharedDepth) continue;
        if (!state.layered) return false;
        any = true;
    }
    return any;
}

bool IsShadowCaster(const MeshRenderer& r, const Scene& scene, const Light& light) {
    return &r.GetScene() == &scene && r.CastShadows() &&
           (light.CullingMask() & (1u << r.GetGameObject().Layer())) && r.GetMesh() &&
           !(RenderQuality::CurrentSettings().capsuleShadows && ShadowCapsule::StandsInFor(r));
}

// The capsules that stand in for shadows of the key light `key` at this tier (none when the tier
// keeps every caster in the map, or the light casts no soft shadow).
void CapsuleShadows(Scene& scene, const Light* key, std::vector<CapsuleShadow>& out) {
    out.clear();
    if (!key || key->Shadows() != LightShadows::Soft || !RenderQuality::CurrentSettings().capsuleShadows)
        return;
    // The map's soft filter keeps its width in the world whatever the map's size: the capsules'
    // edges get the same.
    const float edge = std::max(key->ShadowSoftness(), 0.0f) * 2.0f * key->ShadowRadius() /
                       static_cast<float>(std::max(key->ShadowResolution(), 1));
    for (const ShadowCapsule* c : ShadowCapsule::AllCapsules(scene)) {
        if (static_cast<int>(out.size()) == ShadowCapsule::MaxShadowCapsules) break;
        const float radius = c->WorldRadius();
        if (radius > 0.0f) out.push_back({Vector4(c->WorldStart(), radius), Vector4(c->WorldEnd(), edge)});
    }
}

void SetCapsuleGlobals(const std::vector<CapsuleShadow>& capsules) {
    const Ids& ids = GetIds();
    for (int i = 0; i < ShadowCapsule::MaxShadowCapsules; ++i) {
        const bool used = i < static_cast<int>(capsules.size());
        SetVector(ids.capsuleStart[i], used ? capsules[static_cast<std::size_t>(i)].start : Vector4(0.0f));
        SetVector(ids.capsuleEnd[i], used ? capsules[static_cast<std::size_t>(i)].end : Vector4(0.0f));
    }
}

void RenderShadowMap(Scene& scene, Light& light) {
    // The quality tier caps the map; the filter keeps its width in the world, not in texels.
    const RenderQualitySettings& quality = RenderQuality::CurrentSettings();
    const int resolution = std::max(std::min(light.ShadowResolution(), quality.shadowResolution), 1);
    const float softness = std::max(light.ShadowSoftness(), 0.0f) * static_cast<float>(resolution) /
                           static_cast<float>(std::max(light.ShadowResolution(), 1));
    ShadowState& state = scene.System<ShadowState>();
    auto& map = state.map;
    if (!map) map = std::make_shared<ShadowMap>(resolution);
    map->Resize(resolution);
    const Matrix4x4 vp = light.ShadowViewProjection();
    auto& casters = state.casters;
    casters.clear();
    for (MeshRenderer* r : MeshRenderer::AllRenderers(scene))
        if (IsShadowCaster(*r, scene, light))
            casters.push_back(
                {r, r->GetMesh(), r->GetMesh()->ShapeVersion(), r->GetTransform().LocalToWorldMatrix()});
    ShadowInputs& last = state.last;
    const bool unchanged = shadowMapReuse && map->Holds() && last.resolution == resolution &&
                           last.viewProjection == vp && last.casters == casters;
    if (!unchanged) {
        // Which casters kept still since the last redraw, and for how many redraws now.
        const bool sameView = last.resolution == resolution && last.viewProjection == vp;
        state.keptStillNow.assign(casters.size(), 0);
        state.stillNow.clear();
        state.moving.clear();
        for (std::size_t i = 0; i < casters.size(); ++i) {
            const bool kept = sameView && i < last.casters.size() && i < state.keptStill.size() &&
                              last.casters[i] == casters[i];
            state.keptStillNow[i] = kept ? state.keptStill[i] + 1 : 0;
            (state.keptStillNow[i] >= StillAfterRedraws ? state.stillNow : state.moving)
                .push_back(casters[i]);
        }
        bool drawn = false;
        if (shadowMapReuse && !state.stillNow.empty() && !state.moving.empty()) {
            auto& still = state.stillMap;
            if (!still) still = std::make_shared<ShadowMap>(resolution);
            still->Resize(resolution);
            const bool holds = still->Holds() && state.still.resolution == resolution &&
                               state.still.viewProjection == vp && state.still.casters == state.stillNow;
            bool ready = holds;
            if (!holds && still->BindForDrawing()) {
                DrawShadowCasters(vp, state.stillNow);
                ++stillLayerRenders;
                state.still.viewProjection = vp;
                state.still.resolution = resolution;
                state.still.casters = state.stillNow;
                ready = true;
            }
            if (ready && map->BindForDrawingOver(*still)) {
                DrawShadowCasters(vp, state.moving);
                drawn = true;
            }
        }
        if (!drawn) {
            if (!map->BindForDrawing()) return;
            DrawShadowCasters(vp, casters);
        }
        ++shadowMapRenders;
        last.viewProjection = vp;
        last.resolution = resolution;
        std::swap(last.casters, casters);
        std::swap(state.keptStill, state.keptStillNow);
    }
    SetShadowGlobals(light, vp, softness, map);
}

void DrawShadowCasters(const Matrix4x4& vp, const std::vector<ShadowCaster>& casters) {
    const Ids& ids = GetIds();
    SetMatrix(ids.matrixVP, vp);
    frontFaceMirrored = -1;
    const bool lowDetail = RenderQuality::CurrentSettings().lowDetailMeshes;
    for (const ShadowCaster& caster : casters) {
        const MeshRenderer* r = caster.renderer;
        Mesh* mesh = r->GetMesh();
        if (!mesh->PrepareDraw()) continue;
        const Matrix4x4& m = caster.localToWorld;
        SetMirrored(glm::determinant(glm::mat3(m)) < 0.0f);
        const auto& materials = r->SharedMaterials();
        const int submeshes = mesh->SubMeshCount();
        for (int i = 0; i < static_cast<int>(materials.size()) && i < submeshes; ++i) {
            Material* material = materials[static_cast<std::size_t>(i)].get();
            Shader* shader = material ? material->GetShader().get() : nullptr;
            int pass = shader ? shader->FindPass("ShadowCaster") : -1;
            if (pass < 0) shader = ShadowCasterShader(), pass = 0;
            if (!shader || !shader->Bind(pass, material)) continue;
            shader->SetObjectMatrices(m);
            mesh->DrawSubMesh(i, lowDetail);
            Graphics::CountDrawCall();
        }
    }
    SetMirrored(false);
    glBindVertexArray(0);
}

void SetShadowGlobals(const Light& light, const Matrix4x4& vp, float softness,
                      const std::shared_ptr<ShadowMap>& map) {
    const Ids& ids = GetIds();
    // Clip space -> texture coordinates and depth in 0..1.
    const Matrix4x4 bias =
        glm::translate(Matrix4x4(1.0f), Vector3(0.5f)) * glm::scale(Matrix4x4(1.0f), Vector3(0.5f));
    SetMatrix(ids.shadowMatrix, bias * vp);
    SetVector(ids.shadowParams, Vector4(std::clamp(light.ShadowStrength(), 0.0f, 1.0f), light.ShadowBias(),
                                        light.ShadowNormalBias(), softness));
    ShaderValue texture;
    texture.type = ShaderPropertyType::Texture;
    texture.texture = map;
    Shader::SetGlobal(ids.shadowMap, texture);
}

// --- redrawing only what changed on a kept screen ---

// A pixel rectangle, x0/y0 inclusive, x1/y1 exclusive; empty when x0 >= x1 or y0 >= y1.
struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return x0 >= x1 || y0 >= y1; }
    void Add(const PixelRect& o) {
        if (o.Empty()) return;
        if (Empty()) {
            *this = o;
            return;
        }
        x0 = std::min(x0, o.x0), y0 = std::min(y0, o.y0), x1 = std::max(x1, o.x1), y1 = std::max(y1, o.y1);
    }
    bool Overlaps(const PixelRect& o) const {
        return !Empty() && !o.Empty() && x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1;
    }
    long long Area() const { return Empty() ? 0 : static_cast<long long>(x1 - x0) * (y1 - y0); }
    bool Holds(const PixelRect& o) const {
        return o.Empty() || (x0 <= o.x0 && y0 <= o.y0 && o.x1 <= x1 && o.y1 <= y1);
    }
};

// What one renderer looked like when the kept screen was last drawn.
struct ScreenRecord {
    const MeshRenderer* renderer = nullptr;
    std::uint64_t signature = 0;       // pose, mesh and its shape, materials and what they show, order
    std::uint64_t shadowSignature = 0; // what its shadow depends on: pose, shape, its casting
    const Mesh* mesh = nullptr;
    std::uint64_t shapeVersion = 0;
    Bounds local;   // around every vertex and the mesh's own bounds
    Bounds world;   // the same in the world
    PixelRect rect; // where it can cover pixels
    bool caster = false;
};

struct KeptScreen {
    bool valid = false;
    std::uint64_t inputs = 0;        // camera, target, lights, shadows and tier it was drawn with
    std::uint64_t targetVersion = 0; // the target's content version right after that drawing
    std::vector<ScreenRecord> last;  // sorted by renderer
    std::vector<ScreenRecord> now;
    std::vector<Bounds> changedCasters;  // kept between drawings, so that a steady scene allocates nothing
    std::vector<CapsuleShadow> capsules; // standing in for shadows at that drawing
    std::uint64_t frame = 0;
};

bool RecordBefore(const ScreenRecord& a, const MeshRenderer* b) {
    return a.renderer < b;
}

bool incrementalRedraw = true;
RedrawCounts redrawCounts;

// The pixels of `viewport` that a world box can cover (padded by a pixel for rounding); the whole
// viewport when the box reaches behind the eye.
PixelRect ScreenRectOf(const Bounds& box, const Matrix4x4& viewProjection, const PixelRect& viewport) {
    Vector2 ndcMin, ndcMax;
    if (!ProjectToNdc(box, viewProjection, ndcMin, ndcMax)) return viewport;
    const float w = static_cast<float>(viewport.x1 - viewport.x0),
                h = static_cast<float>(viewport.y1 - viewport.y0);
    auto px = [&](float ndc, float size, int origin, bool up) {
        const float p = static_cast<float>(origin) + (ndc * 0.5f + 0.5f) * size;
        return static_cast<int>(up ? std::ceil(std::min(p, 1e7f)) + 1.0f
                                   : std::floor(std::max(p, -1e7f)) - 1.0f);
    };
    PixelRect r{px(ndcMin.x, w, viewport.x0, false), px(ndcMin.y, h, viewport.y0, false),
                px(ndcMax.x, w, viewport.x0, true), px(ndcMax.y, h, viewport.y0, true)};
    r.x0 = std::max(r.x0, viewport.x0), r.y0 = std::max(r.y0, viewport.y0);
    r.x1 = std::min(r.x1, viewport.x1), r.y1 = std::min(r.y1, viewport.y1);
    return r;
}

// The box around every vertex of the mesh and its own bounds (a particle mesh's bounds hold the
// quads its shader grows around each vertex), a little larger for rounding.
Bounds DrawnBounds(const Mesh& mesh) {
    Bounds b = mesh.GetBounds();
    if (mesh.VertexCount() > 0) b.Encapsulate(mesh.VertexBounds());
    b.extents += glm::max(b.extents * 0.01f, Vector3(1e-4f));
    return b;
}

// The runs of a submesh's triangles that can reach into `redraw`, neighbours joined into one range.
// `drawn` is the box the renderer is known to draw within (DrawnBounds): where it reaches past the
// vertices (a shader that grows quads around them), every run's box reaches as far.
void RunsInside(const Mesh& mesh, int submesh, bool lowDetail, const Bounds& drawn,
                const Matrix4x4& localToWorld, const Matrix4x4& viewProjection, const PixelRect& viewport,
                const PixelRect& redraw, std::vector<IndexRange>& out) {
    out.clear();
    const std::vector<Mesh::TriangleRun>& runs = mesh.TriangleRuns(submesh, lowDetail);
    if (runs.empty()) return;
    Vector3 lo = runs.front().bounds.Min(), hi = runs.front().bounds.Max();
    for (const Mesh::TriangleRun& run : runs)
        lo = glm::min(lo, run.bounds.Min()), hi = glm::max(hi, run.bounds.Max());
    const Vector3 past = glm::max(glm::max(drawn.Max() - hi, lo - drawn.Min()), Vector3(0.0f));
    for (const Mesh::TriangleRun& run : runs) {
        Bounds box = run.bounds;
        box.extents += past + glm::max(box.extents * 0.01f, Vector3(1e-4f));
        if (!ScreenRectOf(box.Transformed(localToWorld), viewProjection, viewport).Overlaps(redraw)) continue;
        if (!out.empty() && out.back().first + out.back().count == run.first)
            out.back().count += run.count;
        else
            out.push_back({run.first, run.count});
    }
}

// The world box that holds `box` and its shadow down to `floorY` along `lightTravel`, grown by `pad`.
Bounds ShadowReach(const Bounds& box, const Vector3& lightTravel, float floorY, float pad) {
    Bounds out = box;
    for (int i = 0; i < 8; ++i) {
        const Vector3 c = box.Corner(i);
        const float t = std::max(c.y - floorY, 0.0f) / -lightTravel.y;
        out.Encapsulate(c + lightTravel * t);
    }
    out.extents += Vector3(pad);
    return out;
}

// How far past a moved caster's box its shadow can change what the lit shaders show: the soft
// filter's reach (its radius in texels and the 2 x 2 comparison) and the normal offset, doubled.
float ShadowPad(const Light& key, const ShaderValue& shadowParams) {
    const Matrix4x4 lightViewProjection = key.ShadowViewProjection();
    const int resolution =
        std::max(std::min(key.ShadowResolution(), RenderQuality::CurrentSettings().shadowResolution), 1);
    float texel = 0.0f; // world units
    for (int axis = 0; axis < 2; ++axis) {
        const float scale = glm::length(Vector3(lightViewProjection[0][axis], lightViewProjection[1][axis],
                                                lightViewProjection[2][axis]));
        texel = std::max(texel, scale > 0.0f ? 2.0f / (scale * static_cast<float>(resolution)) : 1e30f);
    }
    return 2.0f * ((std::abs(shadowParams.vector.w) + 2.0f) * texel + std::abs(shadowParams.vector.z));
}

// The pixels of a kept screen that can differ from its last drawing (see RenderCamera): its whole
// viewport when anything that touches every pixel changed, empty when nothing changed. Keeps this
// drawing's records for the next one.
PixelRect ChangedArea(Camera& camera, const RenderTexture& target, std::uint64_t targetVersion,
                      const PixelRect& viewport, const Matrix4x4& viewProjection) {
    const Ids& ids = GetIds();
    Scene& scene = camera.GetScene();
    KeptScreen& kept = scene.System<KeptScreen>();
    ++kept.frame;
    // Everything that changes every pixel at once.
    Fnv1a inputs;
    inputs.Mix(&camera);
    inputs.Mix(&target);
    inputs.Mix(viewport);
    inputs.Mix(viewProjection);
    inputs.Mix(camera.GetTransform().Position());
    inputs.Mix(camera.BackgroundColor());
    inputs.Mix(camera.CullingMask());
    inputs.Mix(camera.ReplacementShader().get());
    inputs.Mix(RenderQuality::Current());
    for (int id : {ids.lightDir0, ids.lightColor0, ids.lightDir1, ids.lightColor1, ids.ambientSky,
                   ids.ambientGround, ids.shadowMatrix, ids.shadowParams, ids.shadowMap}) {
        if (const ShaderValue* v = Shader::GetGlobal(id)) {
            inputs.Mix(v->type);
            inputs.Mix(v->vector);
            inputs.Mix(v->matrix);
            inputs.Mix(v->texture.get());
            if (v->texture) inputs.Mix(v->texture->Width());
        }
    }
    const Light* key = KeyAndFill(scene).first;

    // Every renderer as it is now.
    auto& last = kept.last;
    auto& now = kept.now;
    now.clear();
    for (MeshRenderer* r : MeshRenderer::AllRenderers(scene)) {
        ScreenRecord record;
        record.renderer = r;
        const Mesh* mesh = r->GetMesh();
        record.mesh = mesh;
        record.shapeVersion = mesh ? mesh->ShapeVersion() : 0;
        const auto before = std::lower_bound(last.begin(), last.end(), r, RecordBefore);
        const bool known = before != last.end() && before->renderer == r;
        if (known && before->mesh == mesh && before->shapeVersion == record.shapeVersion)
            record.local = before->local;
        else if (mesh)
            record.local = DrawnBounds(*mesh);
        const Matrix4x4& m = r->GetTransform().LocalToWorldMatrix();
        Fnv1a h;
        h.Mix(m);
        h.Mix(mesh);
        h.Mix(record.shapeVersion);
        h.Mix(mesh ? mesh->LookVersion() : 0);
        h.Mix(r->GetGameObject().Layer());
        h.Mix(r->SortingOrder());
        h.Mix(r->CastShadows());
        for (const auto& material : r->SharedMaterials()) {
            h.Mix(material.get());
            if (!material) continue;
            h.Mix(material->AppearanceVersion());
            if (const Shader* shader = material->GetShader().get(); shader && shader->ReadsTime())
                h.Mix(kept.frame);
        }
        record.signature = h.value;
        // The default caster pass reads positions only; a shader's own may read its material.
        Fnv1a shadow;
        shadow.Mix(m);
        shadow.Mix(mesh);
        shadow.Mix(record.shapeVersion);
        shadow.Mix(r->GetGameObject().Layer());
        shadow.Mix(r->CastShadows());
        for (const auto& material : r->SharedMaterials()) {
            shadow.Mix(material.get());
            const Shader* shader = material ? material->GetShader().get() : nullptr;
            if (shader && shader->FindPass("ShadowCaster") >= 0) shadow.Mix(material->AppearanceVersion());
        }
        record.shadowSignature = shadow.value;
        record.world = record.local.Transformed(m);
        if (mesh && (camera.CullingMask() & (1u << r->GetGameObject().Layer())))
            record.rect = ScreenRectOf(record.world, viewProjection, viewport);
        record.caster = key && IsShadowCaster(*r, scene, *key);
        now.push_back(record);
    }
    std::sort(now.begin(), now.end(),
              [](const ScreenRecord& a, const ScreenRecord& b) { return a.renderer < b.renderer; });

    bool whole = !incrementalRedraw || !kept.valid || kept.inputs != inputs.value ||
                 kept.targetVersion != targetVersion;
    PixelRect dirty;
    if (!whole) {
        // What changed, where it was and where it is; the boxes of changed shadow casters.
        auto& casters = kept.changedCasters;
        casters.clear();
        auto changed = [&](const ScreenRecord& r, bool shadowChanged) {
            dirty.Add(r.rect);
            if (r.caster && shadowChanged) casters.push_back(r.world);
        };
        std::size_t i = 0, j = 0;
        while (i < last.size() || j < now.size()) {
            if (j == now.size() || (i < last.size() && last[i].renderer < now[j].renderer)) {
                changed(last[i++], true);
            } else if (i == last.size() || now[j].renderer < last[i].renderer) {
                changed(now[j++], true);
            } else {
                // A change of colour or texture alone leaves its shadow as it was.
                const bool shadow =
                    last[i].shadowSignature != now[j].shadowSignature || last[i].caster != now[j].caster;
                if (last[i].signature != now[j].signature) changed(last[i], shadow), changed(now[j], shadow);
                ++i, ++j;
            }
        }
        // A capsule that stands in for shadows moved: its shadow left where it was and fell where it is.
        const std::vector<CapsuleShadow>& capsules = scene.System<ShadowState>().capsules;
        if (capsules != kept.capsules)
            for (const std::vector<CapsuleShadow>* list : {&std::as_const(kept.capsules), &capsules})
                for (const CapsuleShadow& c : *list)
                    casters.push_back(c.Box());
        if (!casters.empty()) {
            // Their shadows fall along the light onto whatever lies below, down to the lowest
            // renderer.
            const Vector3 travel = key ? key->Direction() : Vector3(0.0f);
            const ShaderValue* params = Shader::GetGlobal(ids.shadowParams);
            if (!key || travel.y > -0.05f || !params) {
                whole = true;
            } else {
                float floorY = 1e30f;
                for (const auto* records : {&now, &last})
                    for (const ScreenRecord& r : *records)
                        floorY = std::min(floorY, r.world.Min().y);
                const float pad = ShadowPad(*key, *params);
                for (const Bounds& b : casters)
                    dirty.Add(ScreenRectOf(ShadowReach(b, travel, floorY, pad), viewProjection, viewport));
            }
        }
    }
    if (whole || dirty.Area() >= viewport.Area()) {
        whole = true;
        ++redrawCounts.whole;
    } else if (dirty.Empty()) {
        ++redrawCounts.unchanged;
    } else {
        ++redrawCounts.partial;
    }
    const PixelRect redraw = whole ? viewport : dirty;
    redrawCounts.lastFraction =
        static_cast<double>(redraw.Area()) / static_cast<double>(std::max(viewport.Area(), 1LL));
    kept.inputs = inputs.value;
    kept.capsules = scene.System<ShadowState>().capsules;
    kept.valid = true;
    kept.targetVersion = target.ContentVersion(); // a drawing with nothing to draw leaves it so
    std::swap(last, now);
    return redraw;
}

} // namespace

void SetShadowMapReuse(bool on) {
    shadowMapReuse = on;
}

void SetIncrementalRedraw(bool on) {
    incrementalRedraw = on;
}

bool IncrementalRedraw() {
    return incrementalRedraw;
}

const RedrawCounts& KeptScreenRedraws() {
    return redrawCounts;
}

std::uint64_t ShadowMapRenderCount() {
    return shadowMapRenders;
}

std::uint64_t ShadowStillLayerRenderCount() {
    return stillLayerRenders;
}

void PrepareLights(Scene& scene, bool renderShadows) {
    const Ids& ids = GetIds();
    auto [key, fill] = KeyAndFill(scene);
    auto setLight = [](int dirId, int colorId, Light* l) {
        Vector4 dir(0.0f), color(0.0f);
        if (l) {
            dir = Vector4(-l->Direction(), 0.0f);
            const Color& c = l->GetColor();
            color = Vector4(c.r, c.g, c.b, 0.0f) * l->Intensity();
        }
        SetVector(dirId, dir);
        SetVector(colorId, color);
    };
    setLight(ids.lightDir0, ids.lightColor0, key);
    setLight(ids.lightDir1, ids.lightColor1, fill);
    const Color sky = RenderSettings::AmbientSky(), ground = RenderSettings::AmbientGround();
    SetVector(ids.ambientSky, Vector4(sky.r, sky.g, sky.b, 0));
    SetVector(ids.ambientGround, Vector4(ground.r, ground.g, ground.b, 0));
    if (!renderShadows) return;
    std::vector<CapsuleShadow>& capsules = scene.System<ShadowState>().capsules;
    CapsuleShadows(scene, key, capsules);
    SetCapsuleGlobals(capsules);
    if (key && key->Shadows() == LightShadows::Soft && GraphicsDevice::Available()) {
        RenderShadowMap(scene, *key);
    } else {
        SetVector(ids.shadowParams, Vector4(0.0f));
        Shader::SetGlobalTexture("jm_ShadowMap", nullptr);
    }
}

void RenderCamera(Camera& camera, RenderTexture* screenTarget, bool keepsScreen) {
    if (!GraphicsDevice::Available()) return;
    const Ids& ids = GetIds();
    RenderTexture* target = camera.TargetTexture().get();
    // A screen camera drawn into a smaller stand-in for the screen keeps its place on the screen.
    float scaleX = 1.0f, scaleY = 1.0f;
    bool kept = false;
    if (!target && screenTarget && Screen::Width() > 0 && Screen::Height() > 0) {
        target = screenTarget;
        scaleX = static_cast<float>(target->Width()) / static_cast<float>(Screen::Width());
        scaleY = static_cast<float>(target->Height()) / static_cast<float>(Screen::Height());
        kept = keepsScreen && camera.ClearFlags() == CameraClearFlags::SolidColor;
    }
    // Read before this drawing binds it (binding counts as a change).
    const std::uint64_t targetVersion = target ? target->ContentVersion() : 0;
    int targetWidth = 0, targetHeight = 0;
    if (target) {
        if (!target->BindForDrawing()) return;
        targetWidth = target->Width();
        targetHeight = target->Height();
    } else {
        targetWidth = Screen::Width();
        targetHeight = Screen::Height();
        if (targetWidth <= 0 || targetHeight <= 0) return;
        gl::BindFramebuffer(0);
    }
    Rect px = camera.PixelRect();
    px = {px.x * scaleX, px.y * scaleY, px.width * scaleX, px.height * scaleY};
    const GLint vx = static_cast<GLint>(std::lround(px.x)), vy = static_cast<GLint>(std::lround(px.y));
    const GLsizei vw = static_cast<GLsizei>(std::lround(px.width)),
                  vh = static_cast<GLsizei>(std::lround(px.height));
    if (vw <= 0 || vh <= 0) return;
    glViewport(vx, vy, vw, vh);
    const PixelRect viewport{vx, vy, vx + vw, vy + vh};
    kept = kept && vx == 0 && vy == 0 && vw == targetWidth && vh == targetHeight;

    const Matrix4x4 view = camera.WorldToCameraMatrix();
    const Matrix4x4 projection = camera.ProjectionMatrix();
    const Matrix4x4 viewProjection = projection * view;
    Scene& scene = camera.GetScene();
    PrepareLights(scene, false);
    // On a kept screen, only what changed is drawn again (nothing at all when nothing did).
    const PixelRect redraw =
        kept ? ChangedArea(camera, *target, targetVersion, viewport, viewProjection) : viewport;
    if (redraw.Empty()) return;
    const bool scissored = kept && redraw.Area() < viewport.Area();
    if (scissored) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(redraw.x0, redraw.y0, redraw.x1 - redraw.x0, redraw.y1 - redraw.y0);
    }

    if (camera.ClearFlags() != CameraClearFlags::Nothing) {
        const bool partial = !scissored && (vx != 0 || vy != 0 || vw != targetWidth || vh != targetHeight);
        if (partial) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(vx, vy, vw, vh);
        }
        gl::SetColorMask(true, true);
        gl::SetDepth(true, true, GL_LEQUAL);
        GLbitfield bits = GL_DEPTH_BUFFER_BIT;
        if (camera.ClearFlags() == CameraClearFlags::SolidColor) {
            const Color& c = camera.BackgroundColor();
            glClearColor(c.r, c.g, c.b, c.a);
            bits |= GL_COLOR_BUFFER_BIT;
        }
        gl::ClearDepthOne();
        glClear(bits);
        if (partial) glDisable(GL_SCISSOR_TEST);
    }

    const Vector3 cameraPosition = camera.GetTransform().Position();
    const Vector3 forward = camera.GetTransform().Forward();
    SetMatrix(ids.matrixV, view);
    SetMatrix(ids.matrixP, projection);
    SetMatrix(ids.matrixVP, viewProjection);
    SetVector(ids.cameraPosition, Vector4(cameraPosition, 0.0f));
    const float t = Time::GameTime();
    SetVector(ids.time, Vector4(t, Time::DeltaTime(), std::sin(t), std::cos(t)));
    SetVector(ids.screenParams, Vector4(static_cast<float>(vw), static_cast<float>(vh),
                                        1.0f / static_cast<float>(vw), 1.0f / static_cast<float>(vh)));
    SetVector(ids.projectionParams, Vector4(camera.NearClipPlane(), camera.FarClipPlane(),
                                            camera.Orthographic() ? 1.0f : 0.0f, 0.0f));

    const Frustum frustum(viewProjection);
    // This drawing's records, when only a part of the picture is drawn again.
    const std::vector<ScreenRecord>* records = scissored ? &scene.System<KeptScreen>().last : nullptr;
    Shader* replacement = camera.ReplacementShader().get();
    DrawItems& list = camera.GetScene().System<DrawItems>();
    auto& items = list.items;
    items.clear();
    for (MeshRenderer* r : MeshRenderer::AllRenderers(camera.GetScene())) {
        if (!(camera.CullingMask() & (1u << r->GetGameObject().Layer()))) continue;
        Mesh* mesh = r->GetMesh();
        if (!mesh || mesh->VertexCount() == 0 || mesh->SubMeshCount() == 0) continue;
        const Bounds bounds = r->GetBounds();
        if (!frustum.Visible(bounds)) continue;
        const Bounds* clippedBox = nullptr;
        if (records) {
            // Nothing of a renderer outside the redrawn rectangle lands in it.
            const auto it = std::lower_bound(records->begin(), records->end(), r, RecordBefore);
            if (it != records->end() && it->renderer == r) {
                if (!it->rect.Overlaps(redraw)) continue;
                if (!redraw.Holds(it->rect)) clippedBox = &it->local;
            }
        }
        const float depth = glm::dot(bounds.center - cameraPosition, forward);
        const auto& materials = r->SharedMaterials();
        for (int i = 0; i < static_cast<int>(materials.size()); ++i) {
            Material* material = materials[static_cast<std::size_t>(i)].get();
            if (!material) continue;
            Shader* shader = replacement ? replacement : material->GetShader().get();
            if (!shader) continue;
            items.push_back({r, mesh, material, shader, std::min(i, mesh->SubMeshCount() - 1),
                             material->GetRenderQueue(), r->SortingOrder(), depth,
                             static_cast<int>(items.size()), clippedBox});
        }
    }
    std::sort(items.begin(), items.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.queue != b.queue) return a.queue < b.queue;
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
        if (a.depth != b.depth) {
            if (a.queue >= RenderQueue::Transparent) return a.depth > b.depth; // far to near
            return a.depth < b.depth;                                          // near to far
        }
        return a.order < b.order;
    });

    // `upper` is the next layer over the same mesh as `lower`, with the same shader.
    auto layeredOver = [](const DrawItem* lower, const DrawItem& upper) {
        return lower && lower->renderer == upper.renderer && lower->mesh == upper.mesh &&
               lower->submesh == upper.submesh && lower->shader == upper.shader &&
               SharedDepthHolds(*upper.shader);
    };
    frontFaceMirrored = -1;
    // A software rasteriser starts shading a drawing only when it is flushed: flushed once the
    // opaque queues are in, its threads shade them while this one sets up the transparent draws.
    bool startEarly = GraphicsDevice::IsSoftwareRenderer();
    const bool lowDetail = RenderQuality::CurrentSettings().lowDetailMeshes;
    const DrawItem* previous = nullptr; // the item drawn last, when it laid down all its shared depth
    for (std::size_t k = 0; k < items.size(); ++k) {
        const DrawItem& item = items[k];
        if (startEarly && item.queue >= RenderQueue::Transparent) {
            if (k > 0) glFlush();
            startEarly = false;
        }
        if (!item.mesh->PrepareDraw()) continue;
        const Matrix4x4 m = item.renderer->GetTransform().LocalToWorldMatrix();
        if (item.clippedBox) {
            RunsInside(*item.mesh, item.submesh, lowDetail, *item.clippedBox, m, viewProjection, viewport,
                       redraw, list.ranges);
            std::uint32_t drawn = 0;
            for (const IndexRange& range : list.ranges)
                drawn += range.count;
            redrawCounts.trianglesLeftOut +=
                (item.mesh->DrawnTriangles(item.submesh, lowDetail).size() - drawn) / 3;
            if (list.ranges.empty()) continue; // none of it reaches into the redrawn rectangle
        }
        SetMirrored(glm::determinant(glm::mat3(m)) < 0.0f);
        const bool layered = layeredOver(previous, item);
        // The layer above this one, drawn in this one's draws when its shader can.
        const DrawItem* over =
            k + 1 < items.size() && layeredOver(&item, items[k + 1]) && DrawsLayersTogether(*item.shader)
                ? &items[k + 1]
                : nullptr;
        bool laid = true; // every shared-depth pass drawn (or already there)
        for (int pass = 0; pass < item.shader->PassCount(); ++pass) {
            if (item.shader->PassName(pass) == "ShadowCaster") continue;
            const RenderState& state = item.shader->PassState(pass);
            if (layered && state.sharedDepth) continue;
            const bool bound = over && state.layered
                                   ? item.shader->BindLayers(pass, item.material, over->material)
                                   : item.shader->Bind(pass, item.material);
            if (!bound) {
                laid = laid && !state.sharedDepth;
                continue;
            }
            item.shader->SetObjectMatrices(m);
            if (!item.clippedBox)
                item.mesh->DrawSubMesh(item.submesh, lowDetail);
            else
                for (const IndexRange& range : list.ranges)
                    item.mesh->DrawSubMeshIndices(item.submesh, range.first, range.count, lowDetail);
            Graphics::CountDrawCall();
        }
        previous = laid ? &item : nullptr;
        if (over) {
            ++k; // drawn with this one
            previous = laid ? over : nullptr;
        }
    }
    SetMirrored(false);
    glBindVertexArray(0);
    if (scissored) glDisable(GL_SCISSOR_TEST);
    if (target) target->ResolveAfterDrawing();
    if (kept) scene.System<KeptScreen>().targetVersion = target->ContentVersion();
}

} // namespace jm::render
