// The painter component: derived sizes and dispatch counts, what it does and leaves alone before a
// piece is set and after a level start, switching pieces (keeping their paintings, letting go of
// everything else), the dye source while not injecting, the quality check, and the CPU and GL
// backends painting the same picture.

#include "game/paint/Fluid.h"

#include "engine/compute/ComputeShader.h"
#include "engine/compute/CpuComputeBackend.h"
#include "engine/compute/GlComputeBackend.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "game/foundation/GameManager.h"
#include "game/paint/FluidKernels.h"
#include "game/physics/JellyPhysics.h"
#include "game/scene/PainterBuilder.h"
#include "support/GLTest.h"
#include "support/LogCapture.h"
#include "support/TestLoop.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace jm {
namespace {

constexpr float Dt = 1.0f / 60.0f;
const Color Red{0.9f, 0.1f, 0.2f, 1.0f};

FluidSettings Level(int minFps, int iterations, bool physics) {
    FluidSettings s;
    s.minFps = minFps;
    s.iterations = iterations;
    s.force = 10.0f * minFps;
    s.exponent = 5.0f * minFps;
    s.viscosity = 1e-7f * minFps;
    s.useJellyPhysics = physics;
    return s;
}

class FluidTest : public test::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        scene = std::make_unique<Scene>();
        render = std::make_unique<RenderSystem>(*scene);
        GameObject* cameraObject = scene->CreateGameObject("Main Camera");
        camera = cameraObject->AddComponent<Camera>();
        target = RenderTexture::Create(32, 32, RenderTextureFormat::RGBA8, true);
        camera->SetTargetTexture(target);
        fluid = cameraObject->AddComponent<Fluid>();
        fluid->_resolution = 32;
        fluid->iteration = 10;
        fluid->_compute =
            std::make_shared<ComputeShader>(FluidKernels::Program(), std::make_unique<CpuComputeBackend>());
        fluid->_shader = Shader::Find("FluidDye");
        ASSERT_TRUE(fluid->_shader);
        Frame(); // the first frame: the dye material is made
    }
    void TearDown() override {
        render.reset();
        scene.reset();
        GLTest::TearDown();
    }

    // A piece as the level templates make it: material 1 shows its own white texture.
    MeshRenderer* Piece(const char* name = "Piece") {
        GameObject* object = scene->CreateGameObject(name);
        object->AddComponent<MeshFilter>(Primitives::Quad());
        MeshRenderer* renderer = object->AddComponent<MeshRenderer>();
        auto painted = Material::Create("Standard");
        auto white = Texture2D::Create(256, 256);
        white->Fill(Color32{255, 255, 255, 255});
        white->Apply();
        painted->SetMainTexture(white);
        renderer->SetSharedMaterials({Material::Create("Standard"), painted});
        return renderer;
    }
    std::shared_ptr<Texture> Shown(MeshRenderer* piece) { return piece->GetMaterial(1)->MainTexture(); }

    void Frame(int frames = 1) { test::RunFrames(*scene, frames, Dt); }
    long Dispatches() {
        fluid->FinishPainting(); // the CPU solver may still run the last frame beside the next
        return fluid->_compute->DispatchCount();
    }

    // The latest colour as floats, whichever backend painted it.
    std::vector<float> Colour() {
        if (FluidColorBuffers* cpu = fluid->CpuColors())
            return {cpu->colorRT1->Data(), cpu->colorRT1->Data() + cpu->colorRT1->FloatCount()};
        return Graphics::ReadPixelsFloat(*fluid->ColorRT1());
    }

    std::unique_ptr<Scene> scene;
    std::unique_ptr<RenderSystem> render;
    std::shared_ptr<RenderTexture> target;
    Camera* camera = nullptr;
    Fluid* fluid = nullptr;
};

TEST_F(FluidTest, BuffersTakeTheResolutionRoundedUpToWholeGroups) {
    struct Case {
        int requested, resolution, groups;
    };
    for (const Case& c : {Case{500, 504, 63}, Case{512, 512, 64}, Case{3, 8, 1}}) {
        GameManager::LevelStartAction.Raise();
        fluid->_resolution = c.requested;
        fluid->SetMesh(Piece());
        ASSERT_TRUE(Fluid::VFB::buffers);
        EXPECT_EQ(Fluid::VFB::buffers->Resolution(), c.resolution) << c.requested;
        EXPECT_EQ(Fluid::VFB::buffers->P2.Height(), c.resolution) << c.requested;
        EXPECT_EQ(fluid->ColorRT1()->Width(), c.resolution) << c.requested;
        EXPECT_EQ(fluid->CpuColors()->colorRT2->Height(), c.resolution) << c.requested;
        EXPECT_EQ(FluidGrid::For(c.requested).groups, c.groups) << c.requested;
    }
}

TEST_F(FluidTest, AFrameDispatchesFourPlusFourPerIteration) {
    fluid->SetMesh(Piece());
    for (const auto& [iteration, dispatches] : {std::pair{0, 4}, std::pair{1, 8}, std::pair{50, 204}}) {
        fluid->iteration = iteration;
        fluid->FinishPainting();
        fluid->_compute->ResetCounters();
        Frame();
        EXPECT_EQ(Dispatches(), dispatches) << iteration;
        EXPECT_EQ(fluid->_compute->CopyCount(), 1) << iteration;
    }
}

TEST_F(FluidTest, NothingIsPaintedBeforeAPieceIsSetNorAfterALevelStart) {
    MeshRenderer* piece = Piece();
    const std::shared_ptr<Texture> white = Shown(piece);
    Material* sheet = fluid->ShaderSheet().get();
    ASSERT_TRUE(sheet);
    Frame(5);
    EXPECT_EQ(Dispatches(), 0);
    EXPECT_EQ(Shown(piece), white);
    EXPECT_EQ(sheet->FindValue(Shader::PropertyToID("_ForceOrigin")), nullptr)
        << "the dye material is untouched";
    EXPECT_FALSE(Fluid::VFB::buffers);

    fluid->SetMesh(piece);
    fluid->StartInjection(true, Red);
    fluid->SetInjectionPoint({0.2f, 0.1f});
    Frame(2);
    EXPECT_GT(Dispatches(), 0);
    EXPECT_EQ(Shown(piece), fluid->ColorRT1()) << "the painted material shows the latest colour";

    GameManager::LevelStartAction.Raise();
    EXPECT_EQ(fluid->Mesh(), nullptr);
    EXPECT_FALSE(fluid->Injection());
    EXPECT_EQ(fluid->Input(), Vector2(0.0f));
    EXPECT_FALSE(Fluid::VFB::buffers);
    EXPECT_FALSE(fluid->ColorRT1());
    ASSERT_TRUE(fluid->ShaderSheet());
    EXPECT_NE(fluid->ShaderSheet().get(), sheet) << "a fresh dye material";

    const std::shared_ptr<Texture> left = Shown(piece);
    fluid->_compute->ResetCounters();
    Frame(5);
    EXPECT_EQ(Dispatches(), 0);
    EXPECT_EQ(fluid->_compute->CopyCount(), 0);
    EXPECT_EQ(Shown(piece), left) << "the piece keeps what it showed";
    EXPECT_EQ(fluid->ShaderSheet()->FindValue(Shader::PropertyToID("_ForceOrigin")), nullptr);
}

TEST_F(FluidTest, AimingAtThePiecePaintedNowReallocatesNothing) {
    MeshRenderer* piece = Piece();
    fluid->SetMesh(piece);
    const FluidVelocityBuffers* buffers = Fluid::VFB::buffers.get();
    const Material* sheet = fluid->ShaderSheet().get();
    const RenderTexture* colour = fluid->ColorRT1().get();
    const ComputeTexture* cpuColour = fluid->CpuColors()->colorRT1.get();
    fluid->SetMesh(piece);
    Fluid::SetMeshAction.Raise(piece);
    EXPECT_EQ(Fluid::VFB::buffers.get(), buffers);
    EXPECT_EQ(fluid->ShaderSheet().get(), sheet);
    EXPECT_EQ(fluid->ColorRT1().get(), colour);
    EXPECT_EQ(fluid->CpuColors()->colorRT1.get(), cpuColour);
}

TEST_F(FluidTest, APieceWithoutAPaintedMaterialIsNotPainted) {
    GameObject* object = scene->CreateGameObject("Plain");
    object->AddComponent<MeshFilter>(Primitives::Quad());
    MeshRenderer* plain = object->AddComponent<MeshRenderer>();
    plain->SetSharedMaterials({Material::Create("Standard")}); // no material 1
    test::LogCapture log;
    fluid->SetMesh(plain);
    EXPECT_TRUE(log.Contains("'Plain' has no material 1 with a main texture"));
    EXPECT_EQ(fluid->Mesh(), nullptr);
    EXPECT_FALSE(Fluid::VFB::buffers);
    Frame(3);
    EXPECT_EQ(Dispatches(), 0);

    fluid->SetMesh(nullptr);
    EXPECT_TRUE(log.Contains("without a mesh renderer"));
    fluid->SetMesh(Piece());
    Frame();
    EXPECT_GT(Dispatches(), 0) << "the next piece is painted";
}

float Redness(const std::vector<float>& rgba, std::size_t texel) {
    return 1.0f - rgba[texel * 4 + 1]; // white has green 1, the dye 0.1
}

TEST_F(FluidTest, WhileNotInjectingTheFarAwayDyeSourceAddsNoDye) {
    MeshRenderer* piece = Piece();
    fluid->SetMesh(piece);
    fluid->SetInjectionPoint({0.0f, 0.0f});
    fluid->StartInjection(false, Red);
    Frame(4);
    EXPECT_EQ(fluid->ShaderSheet()->GetVector("_ForceOrigin"), Vector4(1e7f, 1e7f, 0, 0));
    for (float v : Colour())
        ASSERT_EQ(v, 1.0f) << "no dye, no motion: the piece stays white";

    fluid->StartInjection(true, Red);
    Frame(20);
    EXPECT_EQ(fluid->ShaderSheet()->GetVector("_ForceOrigin"), Vector4(0, 0, 0, 0));
    std::vector<float> colour = Colour();
    const std::size_t centre = 16 * 32 + 16;
    EXPECT_GT(Redness(colour, centre), 0.5f) << "dye at the injection point (the texture's centre)";
    EXPECT_LT(Redness(colour, 0), 0.01f) << "the corner is still white";

    // The colour keeps moving with what is left of the velocity, but no texel gets redder than the
    // reddest one was: the dye is only carried, never added.
    fluid->StartInjection(false, Red);
    float reddest = 0;
    for (std::size_t i = 0; i < colour.size() / 4; ++i)
        reddest = std::max(reddest, Redness(colour, i));
    for (int frame = 0; frame < 10; ++frame) {
        Frame();
        colour = Colour();
        float now = 0;
        for (std::size_t i = 0; i < colour.size() / 4; ++i)
            now = std::max(now, Redness(colour, i));
        EXPECT_LE(now, reddest + 1e-6f) << frame;
        reddest = now;
    }
}

TEST_F(FluidTest, SwitchingPiecesKeepsTheirPaintingsAndLetsGoOfTheRest) {
    MeshRenderer* a = Piece("A");
    MeshRenderer* b = Piece("B");
    fluid->SetMesh(a);
    fluid->StartInjection(true, Red);
    Frame(10);
    const std::weak_ptr<Material> oldSheet = fluid->ShaderSheet();
    const Ref<ComputeTexture> oldVelocity(&Fluid::VFB::buffers->V1);
    const std::weak_ptr<RenderTexture> paintingOfA = fluid->ColorRT1();
    ASSERT_EQ(Shown(a), fluid->ColorRT1());

    Fluid::SetMeshAction.Raise(b);
    EXPECT_TRUE(fluid->Injection()) << "a switch leaves the injection on";
    EXPECT_TRUE(oldSheet.expired());
    // B starts from still fluid: the CPU solver clears the buffers it keeps, the GL one makes new ones.
    if (fluid->GlBackend()) {
        EXPECT_FALSE(oldVelocity);
    } else {
        ASSERT_EQ(oldVelocity.Get(), &Fluid::VFB::buffers->V1);
        for (const ComputeTexture* t :
             {&Fluid::VFB::buffers->V1, &Fluid::VFB::buffers->V2, &Fluid::VFB::buffers->V3,
              &Fluid::VFB::buffers->P1, &Fluid::VFB::buffers->P2})
            for (std::size_t i = 0; i < t->FloatCount(); ++i)
                ASSERT_EQ(t->Data()[i], 0.0f) << i;
    }
    ASSERT_FALSE(paintingOfA.expired()) << "A still shows its painting";
    EXPECT_EQ(Shown(a), paintingOfA.lock());
    fluid->StartInjection(false, Red);
    Frame(3);
    EXPECT_EQ(Shown(a), paintingOfA.lock()) << "A is left alone";
    EXPECT_EQ(Shown(b), fluid->ColorRT1());

    // Back on A: the painting goes on from where it was, in a new buffer; the old one goes.
    const std::vector<float> before = Graphics::ReadPixelsFloat(*paintingOfA.lock());
    Fluid::SetMeshAction.Raise(a);
    const std::vector<float> start = Colour();
    ASSERT_EQ(start.size(), before.size());
    float worst = 0;
    for (std::size_t i = 0; i < start.size(); ++i)
        worst = std::max(worst, std::fabs(start[i] - before[i]));
    EXPECT_LT(worst, 1e-3f);
    EXPECT_GT(Redness(start, 16 * 32 + 16), 0.3f);
    Frame();
    EXPECT_TRUE(paintingOfA.expired()) << "A shows the new buffer now";
}

// The CPU solver's buffers outlive a level start (made while the level loads, not at the first touch
// of a piece): the next level's first piece takes them cleared, and the last piece of the level
// before keeps its painting, though its colours were still waiting to go up when the level ended.
TEST_F(FluidTest, TheSolverBuffersServeTheNextLevelAndTheLastPieceKeepsItsPainting) {
    MeshRenderer* a = Piece("A");
    fluid->SetMesh(a);
    fluid->StartInjection(true, Red);
    Frame(4);
    render->SetEnabled(false); // the last frames' colours are not uploaded yet
    Frame(4);
    fluid->FinishPainting();
    const std::vector<float> latest = Colour();
    ASSERT_GT(Redness(latest, 16 * 32 + 16), 0.1f);
    const Ref<ComputeTexture> velocity(&Fluid::VFB::buffers->V1);
    const std::shared_ptr<Texture> paintingOfA = Shown(a);

    GameManager::LevelStartAction.Raise();
    fluid->SetMesh(Piece("B"));
    fluid->StartInjection(false, Red);
    Frame();
    ASSERT_EQ(velocity.Get(), &Fluid::VFB::buffers->V1) << "the same buffers, not new ones";
    for (std::size_t i = 0; i < velocity->FloatCount(); ++i)
        ASSERT_EQ(velocity->Data()[i], 0.0f) << i;
    const auto* shown = dynamic_cast<const RenderTexture*>(paintingOfA.get());
    ASSERT_TRUE(shown);
    const std::vector<float> kept = Graphics::ReadPixelsFloat(*shown);
    ASSERT_EQ(kept.size(), latest.size());
    float worst = 0;
    for (std::size_t i = 0; i < kept.size(); ++i)
        worst = std::max(worst, std::fabs(kept[i] - latest[i]));
    EXPECT_LT(worst, 1e-3f) << "A shows its last painting";
    render->SetEnabled(true);
}

// Frames nobody draws (a thinned headless run) convert nothing for the GPU, yet whoever looks next
// (a read, as the scripted player's; the piece left behind at a switch) sees the latest colour.
TEST_F(FluidTest, UndrawnFramesStillLeaveTheLatestColourToWhoeverLooks) {
    auto worst = [](const std::vector<float>& shown, const std::vector<float>& latest) {
        float w = shown.size() == latest.size() ? 0.0f : 1e9f;
        for (std::size_t i = 0; i < shown.size() && i < latest.size(); ++i)
            w = std::max(w, std::fabs(shown[i] - latest[i]));
        return w;
    };
    fluid->SetMesh(Piece("A"));
    fluid->StartInjection(true, Red);
    Frame(2);
    render->SetEnabled(false);
    Frame(8);
    fluid->FinishPainting();
    const std::vector<float> latest = Colour();
    EXPECT_GT(Redness(latest, 16 * 32 + 16), 0.1f) << "there is a painting to compare";
    EXPECT_FALSE(fluid->ColorRT1()->UsedSinceUpload());
    EXPECT_LT(worst(Graphics::ReadPixelsFloat(*fluid->ColorRT1()), latest), 1e-3f) << "a read";

    Frame(4);
    fluid->FinishPainting();
    const std::vector<float> beforeSwitch = Colour();
    const std::weak_ptr<RenderTexture> paintingOfA = fluid->ColorRT1();
    Fluid::SetMeshAction.Raise(Piece("B"));
    ASSERT_FALSE(paintingOfA.expired());
    EXPECT_LT(worst(Graphics::ReadPixelsFloat(*paintingOfA.lock()), beforeSwitch), 1e-3f)
        << "the piece left behind";
    render->SetEnabled(true);
}

TEST_F(FluidTest, MemoryStaysFlatOverManyPiecesAndLevels) {
    for (ComputeBackendChoice backend : {ComputeBackendChoice::Cpu, ComputeBackendChoice::Gl}) {
        SCOPED_TRACE(backend == ComputeBackendChoice::Gl ? "gl" : "cpu");
        GameManager::LevelStartAction.Raise();
        fluid->_compute = MakeFluidComputeShader(backend);
        std::vector<std::weak_ptr<RenderTexture>> colours;
        std::vector<std::weak_ptr<Material>> sheets;
        std::vector<MeshRenderer*> pieces = {Piece("A"), Piece("B"), Piece("C")};
        for (int round = 0; round < 40; ++round) {
            if (round % 8 == 7) {
                // A new level: the old pieces go (as the level generator destroys them), new ones come.
                for (MeshRenderer* p : pieces)
                    scene->Destroy(&p->GetGameObject());
                Frame();
                GameManager::LevelStartAction.Raise();
                pieces = {Piece("A"), Piece("B"), Piece("C")};
            }
            fluid->SetMesh(pieces[static_cast<std::size_t>(round) % 3]);
            fluid->StartInjection(round % 2 == 0, Red);
            Frame();
            colours.push_back(fluid->ColorRT1());
            colours.push_back(fluid->ColorRT2());
            sheets.push_back(fluid->ShaderSheet());
            const auto alive =
                std::count_if(colours.begin(), colours.end(), [](auto& w) { return !w.expired(); });
            // One buffer shown by each piece of the level, and the painter's second one on the GPU.
            EXPECT_LE(alive, backend == ComputeBackendChoice::Gl ? 4 : 3) << round;
            const auto sheetsAlive =
                std::count_if(sheets.begin(), sheets.end(), [](auto& w) { return !w.expired(); });
            EXPECT_EQ(sheetsAlive, 1) << round;
            if (GlComputeBackend* gl = fluid->GlBackend()) {
                EXPECT_EQ(gl->TargetCount(), 5) << round;
            }
        }
        for (MeshRenderer* p : pieces)
            scene->Destroy(&p->GetGameObject());
        Frame();
        GameManager::LevelStartAction.Raise();
        for (const auto& w : colours)
            EXPECT_TRUE(w.expired());
        if (GlComputeBackend* gl = fluid->GlBackend()) {
            EXPECT_EQ(gl->TargetCount(), 0);
        }
    }
}

TEST(FluidQualityTest, TheHighestMinimumBelowTheRateWinsElseTheLightest) {
    const std::vector<FluidSettings> levels = {Level(20, 1, false), Level(30, 2, true), Level(45, 3, true)};
    struct Case {
        std::vector<FluidSettings> levels;
        int fps;
        int chosen;
        bool belowTop = false;
    };
    const Case cases[] = {
        {levels, 40, 1},
        {levels, 30, 0},
        {levels, 46, 2},
        {levels, 21, 0},
        {{Level(30, 1, true), Level(20, 2, true), Level(30, 3, true)}, 40, 0}, // a tie: the first
        {{Level(30, 1, true), Level(20, 2, true), Level(45, 3, true)}, 20, 1}, // none below: the lightest
        {{Level(30, 1, true), Level(20, 2, true), Level(20, 3, true)}, 5, 1},  // the first lightest
        {{}, 60, -1},
        // On the cheapest render tier the top level is left out, whatever the rate ...
        {levels, 60, 1, true},
        {levels, 40, 1, true},
        {levels, 25, 0, true},
        {levels, 5, 0, true},
        {{Level(30, 1, true), Level(45, 2, true), Level(45, 3, true)}, 60, 0, true}, // both tops
        // ... unless every level is the top one.
        {{Level(30, 1, true), Level(30, 2, true)}, 60, 0, true},
        {{}, 60, -1, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Fluid::ChooseQuality(c.levels, c.fps, c.belowTop), c.chosen)
            << c.fps << " belowTop " << c.belowTop;
}

TEST_F(FluidTest, TheQualityCheckRunsEveryOneAndAHalfSecondsOfRealTime) {
    fluid->fluidSettings = {Level(20, 1, false), Level(30, 2, true), Level(45, 3, true)};
    std::vector<bool> raised;
    int owner = 0;
    JellyPhysics::PhysicsStatusAction.AddListener(&owner, [&](bool use) { raised.push_back(use); });

    Frame(80); // 1.35 s
    EXPECT_TRUE(raised.empty());
    EXPECT_EQ(fluid->iteration, 10);
    Frame(12); // past 1.5 s: about 60 fps measured
    EXPECT_NEAR(fluid->CurrencyFPS(), 60, 1);
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_TRUE(raised[0]);
    EXPECT_EQ(fluid->iteration, 3);
    EXPECT_FLOAT_EQ(fluid->_force, 450.0f);
    EXPECT_FLOAT_EQ(fluid->_exponent, 225.0f);
    EXPECT_FLOAT_EQ(fluid->_viscosity, 45e-7f);

    // A machine slower than every level's minimum drops to the lightest one.
    test::RunFrames(*scene, 16, 0.1f);
    EXPECT_EQ(fluid->CurrencyFPS(), 10);
    ASSERT_GE(raised.size(), 2u);
    EXPECT_FALSE(raised.back());
    EXPECT_EQ(fluid->iteration, 1);
    JellyPhysics::PhysicsStatusAction.RemoveListener(&owner);
}

// The CPU solver painting beside the frame paints exactly what it paints inside the frame, and the
// piece shows each frame's painting one frame later.
TEST_F(FluidTest, PaintingBesideTheFrameIsTheSamePaintingAFrameLater) {
    struct Run {
        std::vector<std::vector<float>> shown; // the uploaded colour after each frame
        std::vector<float> colour, velocity;   // the buffers at the end
    };
    auto paint = [&](bool overlap) {
        GameManager::LevelStartAction.Raise();
        fluid->overlapPainting = overlap;
        Random::Global().Seed(99);
        fluid->SetMesh(Piece());
        fluid->SetInjectionPoint({-0.1f, 0.15f});
        fluid->StartInjection(true, Red);
        Run run;
        for (int frame = 0; frame < 12; ++frame) {
            if (frame == 8) fluid->StartInjection(false, Red);
            Frame();
            run.shown.push_back(Graphics::ReadPixelsFloat(*fluid->ColorRT1()));
        }
        fluid->FinishPainting();
        run.colour = Colour();
        const ComputeTexture& v1 = Fluid::VFB::buffers->V1;
        run.velocity.assign(v1.Data(), v1.Data() + v1.FloatCount());
        return run;
    };
    const Run inside = paint(false);
    const Run beside = paint(true);
    EXPECT_GT(Redness(inside.colour, 20 * 32 + 12), 0.2f) << "there is a painting to compare";
    EXPECT_EQ(beside.colour, inside.colour);
    EXPECT_EQ(beside.velocity, inside.velocity);
    for (std::size_t frame = 1; frame < inside.shown.size(); ++frame)
        ASSERT_EQ(beside.shown[frame], inside.shown[frame - 1]) << frame;
    EXPECT_EQ(Graphics::ReadPixelsFloat(*fluid->ColorRT1()), inside.shown.back())
        << "caught up once finished";
}

// The same painting on both backends: a red injection near the centre, then the swirl settling.
TEST_F(FluidTest, CpuAndGlBackendsPaintTheSamePicture) {
    auto paint = [&](std::shared_ptr<ComputeShader> compute, std::vector<float>& velocity) {
        GameManager::LevelStartAction.Raise();
        fluid->_compute = std::move(compute);
        MeshRenderer* piece = Piece();
        Random::Global().Seed(1234);
        fluid->SetMesh(piece);
        fluid->SetInjectionPoint({0.1f, -0.05f});
        fluid->StartInjection(true, Red);
        Frame(8);
        fluid->StartInjection(false, Red);
        Frame(4);
        fluid->FinishPainting();
        ComputeTexture& v1 = Fluid::VFB::buffers->V1;
        if (GlComputeBackend* gl = fluid->GlBackend()) {
            EXPECT_TRUE(gl->Download(v1));
        }
        velocity.assign(v1.Data(), v1.Data() + v1.FloatCount());
        return Colour();
    };
    std::vector<float> cpuVelocity, glVelocity;
    const std::vector<float> cpu = paint(MakeFluidComputeShader(ComputeBackendChoice::Cpu), cpuVelocity);
    const std::vector<float> gl = paint(MakeFluidComputeShader(ComputeBackendChoice::Gl), glVelocity);
    ASSERT_TRUE(fluid->GlBackend());
    ASSERT_EQ(cpu.size(), gl.size());
    ASSERT_EQ(cpuVelocity.size(), glVelocity.size());

    float colourError = 0, speed = 0, velocityError = 0;
    double colourSum = 0;
    for (std::size_t i = 0; i < cpu.size(); ++i) {
        colourError = std::max(colourError, std::fabs(cpu[i] - gl[i]));
        colourSum += std::fabs(cpu[i] - gl[i]);
    }
    for (std::size_t i = 0; i < cpuVelocity.size(); ++i) {
        speed = std::max(speed, std::fabs(cpuVelocity[i]));
        velocityError = std::max(velocityError, std::fabs(cpuVelocity[i] - glVelocity[i]));
    }
    EXPECT_GT(Redness(cpu, 14 * 32 + 19), 0.2f) << "there is a painting to compare";
    EXPECT_GT(speed, 0.0f);
    // The GPU keeps the colour in half floats (steps of 1/2048 near 1), rounded every frame; a
    // rounding that leans one way (towards zero) would show as a drift of the mean.
    EXPECT_LT(colourError, 4e-3f);
    EXPECT_LT(colourSum / static_cast<double>(cpu.size()), 3e-4);
    EXPECT_LT(velocityError, 1e-4f * speed);
}

} // namespace
} // namespace jm
