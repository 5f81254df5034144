#pragma once
// The stable-fluids painter: paints the piece the syringe aims at. Every frame it runs the velocity
// solver of FluidStep on its compute shader and the dye pass of its colour shader, which carries
// the piece's colour along the fluid and adds the injected colour around the syringe's tip; after
// the host camera has rendered, the piece's painted material shows the latest colour buffer.
//
// Lifecycle:
//   OnEnable     subscribes StartInjection, SetMesh, SetInjectionPoint and LevelStart; hooks the
//                hand-over onto the camera of its own object
//   Start        makes the dye material, starts the quality check (every 1.5 s of real time) and,
//                with `debug`, wires the tuning panel
//   Update       measures the frame rate; paints one frame when a piece is set and game time moves
//   OnDisable    unsubscribes and unhooks
//   OnDestroy    frees its material and buffers
//
// Buffers. A switch to another piece makes new solver buffers, colour buffers and dye material and
// lets the old ones go at once: the colour buffer the previous piece shows stays alive only through
// that piece's material (the material holds it), so it goes with the piece or when the piece is
// painted again; nothing else of an earlier piece is kept. A level start lets everything go.
//
// Backends. On the GL compute backend everything stays on the GPU: the solver's buffers have GPU
// copies (GlComputeBackend::Target), the dye pass is a blit of the colour shader, and the two
// colour buffers are RGBA16F render textures. On the CPU backend the solver and the dye pass run on
// the CPU over two RGBA16F compute textures, and each painted frame the latest colour is uploaded
// into `_colorRT1` (an RGBA16F render texture, made once per piece), which the material shows;
// `_colorRT2` is not used there.
//
// Overlap (CPU backend, `overlapPainting`). A frame's solve, dye pass and half-float conversion run
// on a worker thread of the painter's (its loops on the compute backend's pool) while the main
// thread goes on with the frame: physics, the UI and drawing. The next painted frame, or anything
// that needs the buffers (a switch of piece, a level start, disabling), waits for it and uploads
// it, as a GPU queue would. So the piece shows a frame's painting one frame later; what is painted
// for a given sequence of inputs is the same as without the overlap. The frame's values (input,
// injection, the random push, the quality level's values) are taken on the main thread when the
// frame starts.
//
// Main thread only. The solver buffers are process-wide (VFB), so one painter runs at a time.

#include "engine/compute/WorkerThread.h"
#include "engine/core/Component.h"
#include "engine/core/Coroutine.h"
#include "engine/core/Event.h"
#include "engine/math/Math.h"
#include "game/foundation/FluidSettings.h"
#include "game/paint/FluidStep.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace jm {

class Camera;
class ComputeShader;
class GlComputeBackend;
class Material;
class MeshRenderer;
class RenderTexture;
class Shader;
class Slider;
class Text;
class Texture;

class Fluid : public Component {
public:
    // Injection on or off, with the dye colour.
    static inline Event<bool, Color> StartInjectionAction;
    // The renderer of the piece the syringe aims at (valid during the call).
    static inline Event<MeshRenderer*> SetMeshAction;
    // Where the syringe's tip points on that piece's texture, centred coordinates (-0.5..0.5).
    static inline Event<Vector2> SetInjectionPointAction;

    // Kernel indices of the compute shader, which declares its kernels in this order.
    struct Kernels {
        static constexpr int Advect = FluidKernels::Advect;
        static constexpr int Force = FluidKernels::Force;
        static constexpr int PSetup = FluidKernels::PSetup;
        static constexpr int PFinish = FluidKernels::PFinish;
        static constexpr int Jacobi1 = FluidKernels::Jacobi1;
        static constexpr int Jacobi2 = FluidKernels::Jacobi2;
    };

    // The solver's buffers (V1, V2, V3 velocity, P1, P2 pressure), process-wide: shared by every
    // painter. Null while no piece is being painted.
    struct VFB {
        static inline std::unique_ptr<FluidVelocityBuffers> buffers;
    };

    static constexpr float QualityCheckSeconds = 1.5f; // real time between quality evaluations

    // Editor-set values.
    int _resolution = 512;                    // requested simulation resolution (at least 8 is used)
    float _viscosity = 1e-6f;                 // viscosity of the diffusion step
    float _force = 300;                       // strength of the injection push
    float _exponent = 200;                    // sharpness of the force and dye falloff around the origin
    int writeMaterialIndex = 1;               // the painted renderer's material whose main texture is painted
    int iteration = 50;                       // Jacobi iteration pairs per solve
    std::vector<FluidSettings> fluidSettings; // the quality levels
    std::shared_ptr<ComputeShader> _compute;  // the velocity solver (FluidKernels' six kernels)
    std::shared_ptr<Shader> _shader;          // the colour shader; pass 0 is the dye pass
    bool debug = false;                       // show the tuning panel
    bool overlapPainting = true;              // CPU backend: paint on a worker while the frame is drawn
    Ref<Text> textExponent, textForce, textViscosity;
    Ref<Slider> sliderExponent, sliderForce, sliderViscosity;
    // Whether the secondary pointer button is held (drags the fluid along with the tip); none: never.
    std::function<bool()> secondaryButtonHeld;

    // Run-time state.
    const Color& DyeColor() const { return color; }
    MeshRenderer* Mesh() const { return mesh.Get(); }
    int CurrencyFPS() const { return currencyFPS; }
    bool Injection() const { return injection; }
    Vector2 Input() const { return input; }
    Vector2 PreviousInput() const { return _previousInput; }
    const std::shared_ptr<Material>& ShaderSheet() const { return _shaderSheet; }
    // The latest colour, as the painted material shows it; null while no piece is set.
    const std::shared_ptr<RenderTexture>& ColorRT1() const { return _colorRT1; }
    const std::shared_ptr<RenderTexture>& ColorRT2() const { return _colorRT2; }
    // The CPU backend's colour buffers (null on the GL backend and while no piece is set), after the
    // painting in flight has finished.
    FluidColorBuffers* CpuColors() const;
    // Waits for the painting in flight (if any) and shows it: the painted material then has the
    // latest colour, and the solver's buffers may be read.
    void FinishPainting();
    // The compute shader's backend when it is the GL one, else null.
    GlComputeBackend* GlBackend() const;

    // Handlers.
    void StartInjection(bool on, Color c);
    void SetMesh(MeshRenderer* renderer);
    void SetInjectionPoint(Vector2 point);
    void LevelStart();

    // One quality evaluation at the measured frame rate: takes the chosen level's values and raises
    // JellyPhysics::PhysicsStatusAction with its UseJellyPhysics.
    void EvaluateQuality();
    // The quality level for a measured frame rate: among the levels whose minFps lies below it, the
    // first with the highest minFps; when none does, the lightest (the first with the lowest minFps),
    // so a slow machine still drops to it. -1 for an empty list. With `belowTop` (the renderer runs
    // its cheapest tier: a software rasteriser or a weak phone GPU) the levels with the highest
    // minFps are left out when there are others: at the top level's full solve such a machine would
    // lose again the frame time the tier gave back, and flip between the top level and the next.
    static int ChooseQuality(const std::vector<FluidSettings>& levels, int fps, bool belowTop = false);

    // The pool a CPU solver of the painter's runs on: a third of the processors this process may run
    // on (at least 2; a `taskset` counts), so that while it paints beside the frame a software
    // rasteriser keeps the other cores to itself. Made on first use.
    static ThreadPool& CpuPool();

    // After the host camera has rendered: the painted material shows the latest colour.
    void HandOver();

    void OnEnable() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    Task QualityLoop();
    void PrepareNewTexture();
    // Lets go of the current material and buffers (what the previous piece shows stays with it).
    void ReleaseBuffers();
    void KeepCpuBuffersAside();
    bool SparesFit(int resolution) const;
    void TakeCpuBuffers(int resolution);
    // Fills the new colour buffer from the piece's current texture.
    void CopyInto(const Texture& source);
    void PaintFrame(float dt);
    // The CPU backend's part of a frame, on the worker (or on the spot without the overlap).
    static void PaintOnCpu(void* self);
    std::shared_ptr<Material> NewSheet() const;
    void WireTuningPanel();
    void RefreshLabels();

    Color color{0.0f, 0.0f, 0.0f, 0.0f};    // the dye colour
    Ref<MeshRenderer> mesh;                 // the renderer being painted
    int currencyFPS = 0;                    // integer part of 1 / smoothed frame time, every frame
    bool injection = false;                 // the syringe is injecting now
    std::shared_ptr<Material> _shaderSheet; // the dye pass's material
    Vector2 input{0.0f};                    // injection point, centred texture coordinates
    Vector2 _previousInput{0.0f};           // input of the previous painted frame
    std::shared_ptr<RenderTexture> _colorRT1, _colorRT2;
    std::unique_ptr<FluidColorBuffers> cpuColors_;
    // The CPU solver's buffers while no piece uses them (between pieces and levels): the next piece
    // of the same size takes them cleared, instead of faulting in new megabytes mid-play.
    std::unique_ptr<FluidVelocityBuffers> spareVelocity_;
    std::unique_ptr<FluidColorBuffers> spareColours_;

    // A CPU frame's inputs and its converted colour for the upload; the worker owns them between
    // Start and Wait.
    struct CpuFrame {
        std::shared_ptr<ComputeShader> compute; // kept alive while the frame runs
        FluidVelocityBuffers* buffers = nullptr;
        FluidColorBuffers* colors = nullptr;
        ThreadPool* pool = nullptr;
        FluidFrame frame;
        FluidDye dye;
        bool colorPass = false; // the colour buffers fit the dye pass (checked on the main thread)
        bool convert = false;   // fill `halves` for the upload
        std::vector<std::uint16_t> halves;
    };
    CpuFrame cpuFrame_;
    bool unshown_ = false;    // cpuFrame_ holds a painting not uploaded yet
    bool convertNext_ = true; // the last painting shown was drawn or read: convert the next one too

    Ref<Camera> host_;
    int afterRenderHandle_ = 0;
    bool started_ = false;
    std::shared_ptr<bool> qualityRunning_ = std::make_shared<bool>(false); // the quality check is on
    // Last, so that it is gone (its job finished) before anything the job uses.
    std::unique_ptr<WorkerThread> worker_;
};

} // namespace jm
