#include "engine/render/RenderSystem.h"

#include "engine/core/Fnv.h"
#include "engine/render/Camera.h"
#include "engine/render/ForwardRenderer.h"
#include "engine/render/GL.h"
#include "engine/render/GLState.h"
#include "engine/render/Graphics.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderQuality.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Screen.h"
#include "engine/render/Shader.h"
#include "engine/render/ShadowCapsule.h"

#include <algorithm>
#include <cmath>

namespace jm {
namespace {

// The stretched scene (bilinear, as a plain blit stretches it) with the overlays' layer over it:
// premultiplied "over". The layer is screen-sized: read texel for pixel.
const char* const ComposeSource = R"(@shader Hidden/ComposeOverlays
@property _MainTex texture black
@property _Overlay texture black
@pass Compose
@cull off
@zwrite off
@ztest always
@fragment
in vec2 v_UV;
uniform sampler2D _MainTex;
uniform sampler2D _Overlay;
void main() {
    vec4 layer = texelFetch(_Overlay, ivec2(gl_FragCoord.xy), 0);
    fragColor = layer + texture(_MainTex, v_UV) * (1.0 - layer.a);
}
)";

const std::shared_ptr<Shader>& ComposeShader() {
    static const std::shared_ptr<Shader> shader =
        Shader::FromSource(ComposeSource, "overlay compose (built in)");
    return shader;
}

} // namespace

RenderSystem::RenderSystem(Scene& scene) : scene_(scene) {
    scene_.AddSystem(this);
}

RenderSystem::~RenderSystem() {
    scene_.RemoveSystem(this);
}

int RenderSystem::AddOverlay(std::function<void()> draw, std::function<std::uint64_t()> signature) {
    const int handle = nextHandle_++;
    overlays_.push_back({handle, std::move(draw), std::move(signature)});
    return handle;
}

void RenderSystem::RemoveOverlay(int handle) {
    std::erase_if(overlays_, [handle](const Overlay& o) { return o.handle == handle; });
}

bool RenderSystem::SceneChanged() {
    Fnv1a s;
    for (const MeshRenderer* r : MeshRenderer::AllRenderers(scene_)) {
        s.Mix(r);
        s.Mix(r->GetTransform().LocalToWorldMatrix());
        const Mesh* mesh = r->GetMesh();
        s.Mix(mesh);
        if (mesh) s.Mix(mesh->LookVersion()); // every stream: a particle's colour, a vertex's place
        for (const auto& material : r->SharedMaterials()) {
            s.Mix(material.get());
            if (material) s.Mix(material->AppearanceVersion()); // its values, what its textures show
        }
    }
    for (const Camera* c : Camera::AllCameras(scene_)) {
        s.Mix(c);
        s.Mix(c->GetTransform().LocalToWorldMatrix());
        s.Mix(c->BackgroundColor());
    }
    for (const ShadowCapsule* c : ShadowCapsule::AllCapsules(scene_)) {
        s.Mix(c);
        s.Mix(c->WorldStart());
        s.Mix(c->WorldEnd());
        s.Mix(c->WorldRadius());
    }
    for (const Light* l : Light::AllLights(scene_)) {
        s.Mix(l);
        s.Mix(l->Direction());
        s.Mix(l->GetColor());
        s.Mix(l->Intensity());
    }
    const bool changed = s.value != signature_;
    signature_ = s.value;
    return changed;
}

RenderTexture* RenderSystem::SceneTarget() {
    const RenderQualitySettings& quality = RenderQuality::CurrentSettings();
    const int screenWidth = Screen::Width(), screenHeight = Screen::Height();
    const float scale = std::clamp(quality.sceneScale, 0.1f, 1.0f);
    if (scale >= 1.0f || screenWidth <= 0 || screenHeight <= 0) {
        sceneTarget_.reset();
        return nullptr;
    }
    const int width = std::max(1, static_cast<int>(std::lround(static_cast<float>(screenWidth) * scale)));
    const int height = std::max(1, static_cast<int>(std::lround(static_cast<float>(screenHeight) * scale)));
    const int samples = quality.multisampling ? std::max(quality.msaaSamples, 1) : 1;
    if (!sceneTarget_ || sceneTarget_->Width() != width || sceneTarget_->Height() != height ||
        sceneTarget_->AntiAliasing() != samples) {
        sceneTarget_ = RenderTexture::Create(width, height, RenderTextureFormat::RGBA8, true, samples);
        sceneTarget_->SetName("Scene");
        sceneTarget_->SetFilterMode(FilterMode::Bilinear);
        sceneTarget_->SetWrapMode(WrapMode::Clamp);
        // A target this context cannot make: the cameras draw straight into the screen.
        if (!sceneTarget_->Create()) return nullptr;
    }
    return sceneTarget_->IsCreated() ? sceneTarget_.get() : nullptr;
}

bool RenderSystem::OverlaySignatures(std::uint64_t& signature) {
    Fnv1a s;
    s.Mix(Screen::Width());
    s.Mix(Screen::Height());
    bool all = true;
    for (const Overlay& o : overlays_) {
        if (!o.signature) {
            all = false;
            continue;
        }
        s.Mix(o.handle);
        s.Mix(o.signature()); // asked of each, whatever the others say: it may build its picture
    }
    signature = s.value;
    return all;
}

RenderTexture* RenderSystem::OverlayLayer(std::uint64_t signature) {
    if (composeChecked_ != GraphicsDevice::Generation()) {
        composeChecked_ = GraphicsDevice::Generation();
        const std::shared_ptr<Shader>& shader = ComposeShader();
        composeReady_ = shader && shader->Warmup(); // a failure is logged by the shader
        if (composeReady_ && !compose_) compose_ = Material::Create(shader);
    }
    if (!composeReady_) return nullptr;
    const int width = Screen::Width(), height = Screen::Height();
    if (!layer_ || layer_->Width() != width || layer_->Height() != height) {
        layer_ = RenderTexture::Create(width, height);
        layer_->SetName("Overlays");
        layer_->SetFilterMode(FilterMode::Point);
        layer_->SetWrapMode(WrapMode::Clamp);
        compose_->SetTexture("_Overlay", layer_);
    }
    if (!layer_->Create()) return nullptr;
    // A layer made again (a new size, a new context) holds nothing yet: its version moved on.
    if (layer_->ContentVersion() != layerVersion_ || signature != layerSignature_) {
        Graphics::Clear(layer_.get(), Color(0, 0, 0, 0));
        DrawOverlays(layer_.get());
        layerSignature_ = signature;
        layerVersion_ = layer_->ContentVersion();
    }
    return layer_.get();
}

void RenderSystem::DrawOverlays(RenderTexture* target) {
    // An overlay may add or remove overlays: the list is read afresh each step.
    for (std::size_t i = 0; i < overlays_.size(); ++i) {
        if (target) {
            if (!target->BindForDrawing()) return;
        } else {
            gl::BindFramebuffer(0);
        }
        glViewport(0, 0, Screen::Width(), Screen::Height());
        overlays_[i].draw();
        gl::ResetStateCache(); // the overlay used GL directly
        glBindVertexArray(0);
    }
    ++overlayDraws_;
}

void RenderSystem::RenderFrame(bool present) {
    camerasRendered_ = 0;
    if (!enabled_ || !GraphicsDevice::Available()) return;

    // The screen starts black, whatever the cameras cover. Below full scale nothing draws into the
    // screen before the scene is stretched over it, so it is cleared there, together with the
    // stretch and the overlays: a software rasteriser then goes over the screen once, not twice.
    auto clearScreen = [] {
        if (Screen::Width() <= 0 || Screen::Height() <= 0) return;
        gl::BindFramebuffer(0);
        glViewport(0, 0, Screen::Width(), Screen::Height());
        gl::SetColorMask(true, true);
        gl::SetDepth(true, true, GL_LEQUAL);
        glClearColor(0, 0, 0, 1);
        gl::ClearDepthOne();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    };
    // Below full scale the screen's cameras draw into a smaller target, stretched over the screen
    // before the overlays.
    RenderTexture* sceneTarget = SceneTarget();
    if (!sceneTarget) clearScreen();

        // Multisampling follows the quality tier (desktop GL can switch it per frame; GLES and WebGL keep
        // what the window was made with).
#if !defined(JM_GL_WEB)
    if (!GraphicsDevice::IsGles()) {
        if (RenderQuality::CurrentSettings().multisampling)
            glEnable(GL_MULTISAMPLE);
        else
            glDisable(GL_MULTISAMPLE);
    }
#endif
    render::PrepareLights(scene_, true);

    const ComponentRegistry<Camera>& enabled = scene_.Components<Camera>();
    cameras_.assign(enabled.begin(), enabled.end());
    std::sort(cameras_.begin(), cameras_.end(), [](const Camera* a, const Camera* b) {
        if (a->Depth() != b->Depth()) return a->Depth() < b->Depth();
        return a->EnableOrder() < b->EnableOrder();
    });
    // One camera that fills the stand-in for the screen keeps its picture there from frame to frame
    // and redraws only what changed; with more, each frame starts from a cleared stand-in.
    Camera* keeper = nullptr;
    if (sceneTarget) {
        int screenCameras = 0;
        for (Camera* c : cameras_)
            if (!c->TargetTexture()) {
                ++screenCameras;
                keeper = c;
            }
        const Rect px = keeper ? keeper->PixelRect() : Rect{};
        const bool fills = keeper && px.x == 0.0f && px.y == 0.0f &&
                           std::lround(px.width) == Screen::Width() &&
                           std::lround(px.height) == Screen::Height() &&
                           keeper->ClearFlags() == CameraClearFlags::SolidColor;
        if (screenCameras != 1 || !fills) keeper = nullptr;
        if (!keeper) Graphics::Clear(sceneTarget, Color(0, 0, 0, 1));
    }
    // A camera disabled by an earlier camera's callback is skipped.
    for (Camera* c : cameras_) {
        if (!enabled.Contains(c)) continue;
        render::RenderCamera(*c, sceneTarget, c == keeper);
        ++camerasRendered_;
        c->RunAfterRenderCallbacks();
    }
    gl::LogErrors("while rendering the cameras");

    // Below full scale, overlays that all say what they draw are kept in a layer of their own.
    const bool screen = Screen::Width() > 0 && Screen::Height() > 0;
    std::uint64_t signature = 0;
    const bool allSigned = screen && !overlays_.empty() && OverlaySignatures(signature);
    const bool keepLayer = sceneTarget && allSigned;
    RenderTexture* layer = keepLayer ? OverlayLayer(signature) : nullptr;
    if (!keepLayer && layer_) {
        layer_.reset();
        compose_->SetTexture("_Overlay", nullptr);
    }
    if (sceneTarget) {
        // The stretch covers every pixel (no blend, no depth test), the overlays test no depth:
        // the screen's old contents are of no use.
        if (screen) {
            gl::BindFramebuffer(0);
            glViewport(0, 0, Screen::Width(), Screen::Height());
            if (!gl::InvalidateScreen()) clearScreen();
        }
        if (layer)
            Graphics::Blit(sceneTarget, nullptr, compose_.get(), 0);
        else
            Graphics::Blit(sceneTarget, nullptr);
    }
    if (screen && !overlays_.empty() && !layer) DrawOverlays(nullptr);
    gl::LogErrors("in an overlay");
    if (present) {
        GraphicsDevice::CountFrame();
        if (present_) present_();
    }
}

} // namespace jm
