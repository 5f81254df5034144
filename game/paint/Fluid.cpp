#include "game/paint/Fluid.h"

#include "engine/compute/ComputeShader.h"
#include "engine/compute/CpuComputeBackend.h"
#include "engine/compute/GlComputeBackend.h"
#include "engine/core/FloatChars.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/HalfFloat.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderQuality.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/foundation/GameManager.h"
#include "game/physics/JellyPhysics.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <thread>

namespace jm {
namespace {

// A value as the tuning panel shows it: the shortest text that reads back as the same float.
std::string NumberText(float value) {
    char buffer[32];
    const auto result = FloatToChars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::shared_ptr<RenderTexture> NewColorBuffer(int resolution) {
    auto texture = RenderTexture::Create(resolution, resolution, RenderTextureFormat::RGBA16F);
    texture->SetName("PaintedJelly");
    texture->Create();
    return texture;
}

// Nearest-texel resample of a picture's CPU pixels into a colour compute texture (no GL at hand).
void ResampleInto(const Texture2D& source, ComputeTexture& destination) {
    const auto pixels = source.Pixels32();
    const int sw = source.Width(), sh = source.Height();
    const int dw = destination.Width(), dh = destination.Height();
    float* out = destination.Data();
    for (int y = 0; y < dh; ++y) {
        const int sy = std::min(sh - 1, y * sh / dh);
        for (int x = 0; x < dw; ++x) {
            const int sx = std::min(sw - 1, x * sw / dw);
            const Color32 c = pixels[static_cast<std::size_t>(sy) * sw + sx];
            float* t = out + (static_cast<std::size_t>(y) * dw + x) * 4;
            t[0] = c.r / 255.0f;
            t[1] = c.g / 255.0f;
            t[2] = c.b / 255.0f;
            t[3] = c.a / 255.0f;
        }
    }
}

} // namespace

GlComputeBackend* Fluid::GlBackend() const {
    return _compute ? dynamic_cast<GlComputeBackend*>(&_compute->Backend()) : nullptr;
}

// --- lifecycle -----------------------------------------------------------------------------------

void Fluid::OnEnable() {
    Listen<&Fluid::StartInjection>(StartInjectionAction);
    Listen<&Fluid::SetMesh>(SetMeshAction);
    Listen<&Fluid::SetInjectionPoint>(SetInjectionPointAction);
    Listen<&Fluid::LevelStart>(GameManager::LevelStartAction);
    if (Camera* camera = GetGameObject().GetComponent<Camera>()) {
        host_ = camera;
        afterRenderHandle_ = camera->AddAfterRenderCallback([this](Camera&) { HandOver(); });
    }
    // Deactivating the object ends the quality check; it goes on when the painter comes back.
    if (started_ && !*qualityRunning_) StartCoroutine(QualityLoop());
}

void Fluid::OnDisable() {
    FinishPainting();
    if (Camera* camera = host_.Get()) camera->RemoveAfterRenderCallback(afterRenderHandle_);
    host_.Reset();
    afterRenderHandle_ = 0;
}

void Fluid::Start() {
    if (!_compute) Log::Warning("paint: the painter has no compute shader; nothing will be painted");
    if (!_shader) Log::Warning("paint: the painter has no colour shader; nothing will be painted");
    _shaderSheet = NewSheet();
    started_ = true;
    StartCoroutine(QualityLoop());
    if (debug) WireTuningPanel();
}

void Fluid::OnDestroy() {
    ReleaseBuffers();
    spareVelocity_.reset();
    spareColours_.reset();
}

Task Fluid::QualityLoop() {
    // Cleared when the loop ends, also when its owner stops it at a wait.
    struct Running {
        std::shared_ptr<bool> flag;
        ~Running() { *flag = false; }
    } running{qualityRunning_};
    *running.flag = true;
    for (;;) {
        co_await WaitForSecondsRealtime(QualityCheckSeconds);
        EvaluateQuality();
    }
}

// --- handlers ------------------------------------------------------------------------------------

void Fluid::StartInjection(bool on, Color c) {
    injection = on;
    color = c;
}

void Fluid::SetInjectionPoint(Vector2 point) {
    input = point;
}

void Fluid::SetMesh(MeshRenderer* renderer) {
    if (!renderer) {
        Log::Warning("paint: asked to paint a piece without a mesh renderer; ignored");
        return;
    }
    if (mesh.Get() == renderer) return;
    FinishPainting();
    HandOver(); // the piece left behind shows its latest colour
    mesh = renderer;
    PrepareNewTexture();
}

void Fluid::LevelStart() {
    mesh.Reset();
    injection = false;
    input = Vector2(0.0f);
    KeepCpuBuffersAside();
    ReleaseBuffers();
    _shaderSheet = NewSheet();
    // The CPU solver's buffers are made now, while the level loads, not when the syringe first
    // touches a piece (tens of megabytes faulted in: a stall mid-play).
    if (const int resolution = FluidGrid::For(_resolution).resolution;
        _compute && !GlBackend() && !SparesFit(resolution)) {
        TakeCpuBuffers(resolution);
        KeepCpuBuffersAside();
    }
}

// --- buffers -------------------------------------------------------------------------------------

std::shared_ptr<Material> Fluid::NewSheet() const {
    if (!_shader) return nullptr;
    auto sheet = Material::Create(_shader);
    sheet->SetName("FluidDye");
    return sheet;
}

void Fluid::ReleaseBuffers() {
    FinishPainting();
    // The piece left behind keeps showing this texture: its colours go up before their memory goes.
    if (_colorRT1) _colorRT1->FlushPixelData();
    cpuFrame_ = CpuFrame{};
    _shaderSheet.reset();
    VFB::buffers.reset();
    _colorRT1.reset();
    _colorRT2.reset();
    cpuColors_.reset();
    if (GlComputeBackend* gl = GlBackend()) gl->Collect();
}

void Fluid::PrepareNewTexture() {
    MeshRenderer& renderer = *mesh.Get();
    const std::shared_ptr<Material> painted = renderer.GetMaterial(writeMaterialIndex);
    // Held here: it may be a colour buffer of ours that only the piece's material keeps.
    const std::shared_ptr<Texture> source = painted ? painted->MainTexture() : nullptr;

    GlComputeBackend* gl = GlBackend();
    KeepCpuBuffersAside();
    ReleaseBuffers();
    _shaderSheet = NewSheet();
    if (!source) {
        Log::Warning("paint: '%s' has no material %d with a main texture; it cannot be painted",
                     renderer.GetGameObject().Name().c_str(), writeMaterialIndex);
        mesh.Reset();
        return;
    }

    const int resolution = FluidGrid::For(_resolution).resolution;
    if (gl) {
        VFB::buffers = std::make_unique<FluidVelocityBuffers>(resolution);
        FluidVelocityBuffers& b = *VFB::buffers;
        for (ComputeTexture* t : {&b.V1, &b.V2, &b.V3, &b.P1, &b.P2})
            gl->Target(*t);
        _colorRT1 = NewColorBuffer(resolution);
        _colorRT2 = NewColorBuffer(resolution);
    } else {
        TakeCpuBuffers(resolution);
        _colorRT1 = NewColorBuffer(resolution);
    }
    CopyInto(*source);
}

void Fluid::KeepCpuBuffersAside() {
    if (GlBackend()) return; // the GL backend's buffers live on the GPU
    FinishPainting();        // the worker may still be using them
    // The piece's texture may still be due to read its last colours from them.
    if (_colorRT1) _colorRT1->FlushPixelData();
    if (VFB::buffers) spareVelocity_ = std::move(VFB::buffers);
    if (cpuColors_) spareColours_ = std::move(cpuColors_);
}

bool Fluid::SparesFit(int resolution) const {
    const FluidColorBuffers* c = spareColours_.get();
    return spareVelocity_ && spareVelocity_->Resolution() == resolution && c && c->colorRT1 && c->colorRT2 &&
           c->colorRT1->Width() == resolution && c->colorRT1->Height() == resolution;
}

void Fluid::TakeCpuBuffers(int resolution) {
    // The spare buffers of the last piece serve the next one of the same size, cleared.
    if (SparesFit(resolution)) {
        for (ComputeTexture* t :
             {&spareVelocity_->V1, &spareVelocity_->V2, &spareVelocity_->V3, &spareVelocity_->P1,
              &spareVelocity_->P2, spareColours_->colorRT1.get(), spareColours_->colorRT2.get()})
            t->Fill(Vector4(0.0f));
        VFB::buffers = std::move(spareVelocity_);
        cpuColors_ = std::move(spareColours_);
        return;
    }
    spareVelocity_.reset(); // of another size: of no more use
    spareColours_.reset();
    VFB::buffers = std::make_unique<FluidVelocityBuffers>(resolution);
    cpuColors_ = std::make_unique<FluidColorBuffers>(resolution);
}

void Fluid::CopyInto(const Texture& source) {
    if (GraphicsDevice::Available()) Graphics::CopyTexture(source, *_colorRT1);
    if (!cpuColors_) return;

    // The CPU backend paints its own copy: read the resampled picture back.
    // Straight into the solver's buffer (a float copy of the whole texture is megabytes).
    ComputeTexture& first = *cpuColors_->colorRT1;
    if (GraphicsDevice::Available() && _colorRT1->Width() == first.Width() &&
        _colorRT1->Height() == first.Height() && _colorRT1->ReadFloats({first.Data(), first.FloatCount()}))
        return;
    if (const auto* picture = dynamic_cast<const Texture2D*>(&source))
        ResampleInto(*picture, first);
    else
        first.Fill(Vector4(1.0f));
}

// --- every frame ---------------------------------------------------------------------------------

void Fluid::Update() {
    const float smooth = Time::SmoothDeltaTime();
    currencyFPS = smooth > 0.0f ? static_cast<int>(std::min(1.0f / smooth, 1e9f)) : 0;
    FinishPainting(); // the last frame's painting shows from this frame on

    if (!mesh) {
        // The painted piece went away without a level start: let its buffers go too.
        if (VFB::buffers || _colorRT1) {
            std::shared_ptr<Material> sheet = std::move(_shaderSheet);
            ReleaseBuffers();
            _shaderSheet = std::move(sheet);
        }
        return;
    }
    const float dt = Time::DeltaTime();
    if (dt <= 0.0f || !_compute || !_shaderSheet || !VFB::buffers) return; // nothing moves in no time
    PaintFrame(dt);
}

void Fluid::PaintFrame(float dt) {
    FluidFrame frame;
    frame.time = Time::GameTime();
    frame.deltaTime = dt;
    frame.viscosity = _viscosity;
    frame.exponent = _exponent;
    frame.iteration = iteration;
    frame.input = input;
    frame.injection = injection;
    frame.color = color;
    const bool dragging = !injection && secondaryButtonHeld && secondaryButtonHeld();
    const Vector2 push = injection ? Random::Global().InsideUnitCircle() : Vector2(0.0f);
    frame.forceVector = FluidStep::ForceVector(injection, dragging, input, _previousInput, push, _force, dt);

    FluidVelocityBuffers& b = *VFB::buffers;
    const FluidDye dye = FluidStep::Dye(frame);
    _shaderSheet->SetVector("_ForceOrigin", Vector4(dye.forceOrigin.x, dye.forceOrigin.y, 0.0f, 0.0f));
    _shaderSheet->SetFloat("_ForceExponent", dye.forceExponent);
    _shaderSheet->SetColor("_Color", dye.color);
    _shaderSheet->SetFloat("_DeltaTime", dt);

    GlComputeBackend* gl = GlBackend();
    if (gl || !cpuColors_) FluidStep::SolveVelocity(*_compute, b, frame);
    if (gl) {
        _shaderSheet->SetTexture("_VelocityField", gl->Target(b.V1));
        Graphics::Blit(_colorRT1.get(), _colorRT2.get(), _shaderSheet.get(), 0);
        std::swap(_colorRT1, _colorRT2);
    } else if (cpuColors_) {
        auto* cpu = dynamic_cast<CpuComputeBackend*>(&_compute->Backend());
        CpuFrame& f = cpuFrame_;
        f.compute = _compute;
        f.buffers = &b;
        f.colors = cpuColors_.get();
        f.pool = cpu ? &cpu->Pool() : &ThreadPool::Shared();
        f.frame = frame;
        f.dye = dye;
        f.colorPass = FluidKernels::CheckColorPass(*cpuColors_->colorRT1, b.V1, *cpuColors_->colorRT2);
        // Converted beside the frame only while someone looks at the painting: otherwise (a
        // headless run that draws one frame in fifty) the latest colours are converted here if
        // and when the texture is drawn or read.
        f.convert = GraphicsDevice::Available() && convertNext_;
        unshown_ = true;
        if (overlapPainting && JM_HAS_THREADS) {
            if (!worker_) worker_ = std::make_unique<WorkerThread>();
            worker_->Start(&Fluid::PaintOnCpu, &cpuFrame_);
        } else {
            PaintOnCpu(&cpuFrame_);
            FinishPainting();
        }
    }
    _previousInput = input;
}

void Fluid::PaintOnCpu(void* context) {
    CpuFrame& f = *static_cast<CpuFrame*>(context);
    const DenormalsFlushed flushed; // the same arithmetic on this thread as on the pool's
    FluidStep::SolveVelocity(*f.compute, *f.buffers, f.frame);
    if (f.colorPass &&
        FluidKernels::ColorPass(*f.colors->colorRT1, f.buffers->V1, *f.colors->colorRT2, f.dye, *f.pool))
        f.colors->Swap();
    if (!f.convert) return;
    const ComputeTexture& latest = *f.colors->colorRT1;
    const float* from = latest.Data();
    f.halves.resize(latest.FloatCount());
    std::uint16_t* to = f.halves.data();
    const int rowFloats = latest.Width() * latest.Channels();
    f.pool->ParallelFor(latest.Height(), [&](int begin, int end) {
        for (std::size_t i = static_cast<std::size_t>(begin) * rowFloats,
                         last = static_cast<std::size_t>(end) * rowFloats;
             i < last; ++i)
            to[i] = HalfFromFloat(from[i]);
    });
}

void Fluid::FinishPainting() {
    if (worker_) worker_->Wait();
    if (!unshown_) return;
    unshown_ = false;
    if (!_colorRT1 || !cpuColors_ || !GraphicsDevice::Available()) return;
    convertNext_ = _colorRT1->UsedSinceUpload();
    if (cpuFrame_.convert) {
        _colorRT1->SetHalfPixelData(cpuFrame_.halves);
    } else {
        // The worker only reads these colours until the next FinishPainting.
        const ComputeTexture& latest = *cpuColors_->colorRT1;
        _colorRT1->SetPixelDataLater({latest.Data(), latest.FloatCount()});
    }
}

ThreadPool& Fluid::CpuPool() {
    static ThreadPool pool(std::max(2, ThreadPool::UsableProcessors() / 3));
    return pool;
}

FluidColorBuffers* Fluid::CpuColors() const {
    if (worker_) worker_->Wait();
    return cpuColors_.get();
}

void Fluid::LateUpdate() {
    // A painter without a camera of its own hands over before the frame is drawn.
    if (!host_) HandOver();
}

void Fluid::HandOver() {
    MeshRenderer* renderer = mesh.Get();
    if (!renderer || !_colorRT1) return;
    if (const std::shared_ptr<Material> painted = renderer->GetMaterial(writeMaterialIndex))
        painted->SetMainTexture(_colorRT1);
}

// --- quality -------------------------------------------------------------------------------------

int Fluid::ChooseQuality(const std::vector<FluidSettings>& levels, int fps, bool belowTop) {
    int top = std::numeric_limits<int>::max(); // levels at or above this minFps are left out
    if (belowTop) {
        int highest = std::numeric_limits<int>::min(), lowest = std::numeric_limits<int>::max();
        for (const FluidSettings& level : levels) {
            highest = std::max(highest, level.MinFPS());
            lowest = std::min(lowest, level.MinFPS());
        }
        if (highest > lowest) top = highest;
    }
    int best = -1;
    for (int i = 0; i < static_cast<int>(levels.size()); ++i)
        if (levels[i].MinFPS() < fps && levels[i].MinFPS() < top &&
            (best < 0 || levels[i].MinFPS() > levels[best].MinFPS()))
            best = i;
    if (best >= 0) return best;
    for (int i = 0; i < static_cast<int>(levels.size()); ++i)
        if (best < 0 || levels[i].MinFPS() < levels[best].MinFPS()) best = i;
    return best;
}

void Fluid::EvaluateQuality() {
    const int best =
        ChooseQuality(fluidSettings, currencyFPS, RenderQuality::Current() == RenderQualityTier::Low);
    if (best < 0) return; // no quality levels: the current values stay
    const FluidSettings& level = fluidSettings[static_cast<std::size_t>(best)];
    iteration = level.Iterations();
    _force = level.Force();
    _viscosity = level.Viscosity();
    _exponent = level.Exponent();
    JellyPhysics::PhysicsStatusAction.Raise(level.UseJellyPhysics());
}

// --- tuning panel --------------------------------------------------------------------------------

void Fluid::RefreshLabels() {
    if (Text* t = textForce.Get()) t->SetText("Force " + NumberText(_force));
    if (Text* t = textExponent.Get()) t->SetText("Exponent " + NumberText(_exponent));
    if (Text* t = textViscosity.Get()) t->SetText("Viscosity " + NumberText(_viscosity));
}

void Fluid::WireTuningPanel() {
    struct Entry {
        Ref<Slider>* slider;
        float Fluid::*field;
    };
    const Entry entries[] = {{&sliderForce, &Fluid::_force},
                             {&sliderExponent, &Fluid::_exponent},
                             {&sliderViscosity, &Fluid::_viscosity}};
    for (const Entry& e : entries) {
        Slider* slider = e.slider->Get();
        if (!slider) continue;
        slider->SetValue(this->*e.field);
        slider->onValueChanged.RemoveAllListeners();
        slider->onValueChanged.AddListener([self = Ref<Fluid>(this), field = e.field](float value) {
            Fluid* fluid = self.Get();
            if (!fluid) return;
            fluid->*field = value;
            fluid->RefreshLabels();
        });
    }
    RefreshLabels();
}

} // namespace jm
