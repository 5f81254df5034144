// The painter as the scene set-up makes it: on the main camera with the shipped quality levels, its
// solver on the chosen backend, its colour shader, and the tuning panel only when asked for.

#include "engine/compute/ComputeShader.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/paint/Fluid.h"
#include "game/scene/GameScene.h"
#include "game/scene/PainterBuilder.h"
#include "support/GLTest.h"
#include "support/LogCapture.h"
#include "support/TestLoop.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace jm {
namespace {

// Makes painters with BuildPainter and checks what comes out: the object they sit on, the solver
// backend, the starting values and the optional tuning panel. One test loads real content, from
// JM_CONTENT_DIR when that is set and from the source tree otherwise. The other two use empty
// assets, so the painter's own defaults stand. The last test also raises Fluid::SetMeshAction and
// follows the painted colour to a piece.
std::unique_ptr<GameAssets> ShippedAssets() {
    const char* dir = std::getenv("JM_CONTENT_DIR");
    std::string error;
    auto assets = LoadGameAssets(dir ? dir : JM_SOURCE_CONTENT_DIR, error);
    // ASSERT_TRUE needs a function returning void, so a failed load is only recorded here and the
    // caller must test the pointer before using it.
    EXPECT_TRUE(assets) << error;
    return assets;
}

using FluidPainterBuilderTest = test::GLTest;

TEST_F(FluidPainterBuilderTest, ThePainterSitsOnTheMainCameraWithTheShippedQualityLevels) {
    auto assets = ShippedAssets();
    ASSERT_TRUE(assets);
    ASSERT_GE(assets->fluidSettings.size(), 3u) << "from a light level to the full one";
    // The last level has to be the full one: its 50 iterations equal the count a new painter
    // starts with, checked below.
    EXPECT_EQ(assets->fluidSettings.back().Iterations(), 50);

    Scene scene;
    // BuildPainter looks for its host by this name, so the object must exist before the call.
    GameObject* cameraObject = scene.CreateGameObject("Main Camera");
    cameraObject->AddComponent<Camera>();
    Fluid* painter = BuildPainter(scene, *assets, ComputeBackendChoice::Cpu);
    ASSERT_TRUE(painter);
    EXPECT_EQ(&painter->GetGameObject(), cameraObject);
    EXPECT_EQ(painter->fluidSettings.size(), assets->fluidSettings.size());
    ASSERT_TRUE(painter->_compute);
    EXPECT_STREQ(painter->_compute->Backend().Name(), "cpu");
    EXPECT_EQ(painter->_compute->KernelCount(), 6);
    ASSERT_TRUE(painter->_shader);
    EXPECT_EQ(painter->_shader->Name(), "FluidDye");
    EXPECT_TRUE(painter->_shader->Warmup());
    EXPECT_FALSE(painter->debug);
    EXPECT_EQ(scene.Find("FluidTuning"), nullptr);
    EXPECT_FALSE(painter->sliderForce);

    // The defaults of a new painter.
    EXPECT_EQ(painter->_resolution, 512);
    EXPECT_FLOAT_EQ(painter->_viscosity, 1e-6f);
    EXPECT_FLOAT_EQ(painter->_force, 300.0f);
    EXPECT_FLOAT_EQ(painter->_exponent, 200.0f);
    EXPECT_EQ(painter->writeMaterialIndex, 1);
    EXPECT_EQ(painter->iteration, 50);
    EXPECT_EQ(painter->DyeColor(), Color(0, 0, 0, 0));

    EXPECT_STREQ(BuildPainter(scene, *assets, ComputeBackendChoice::Gl)->_compute->Backend().Name(), "gl");
}

TEST_F(FluidPainterBuilderTest, TheTuningPanelShowsAndSetsTheValues) {
    // With no quality levels, nothing can replace the default values the panel is expected to
    // show.
    GameAssets assets;
    Scene scene;
    scene.CreateGameObject("Main Camera")->AddComponent<Camera>();
    Fluid* painter = BuildPainter(scene, assets, ComputeBackendChoice::Cpu, true);
    EXPECT_NE(scene.Find("FluidTuning"), nullptr);
    test::RunFrames(scene, 1);

    ASSERT_TRUE(painter->sliderForce && painter->sliderExponent && painter->sliderViscosity);
    EXPECT_FLOAT_EQ(painter->sliderForce->Value(), 300.0f);
    EXPECT_FLOAT_EQ(painter->sliderExponent->Value(), 200.0f);
    EXPECT_FLOAT_EQ(painter->sliderViscosity->Value(), 1e-6f);
    EXPECT_EQ(painter->textForce->GetText(), "Force 300");
    EXPECT_EQ(painter->textExponent->GetText(), "Exponent 200");
    EXPECT_EQ(painter->textViscosity->GetText(), "Viscosity 1e-06");

    // No frame runs between setting a slider and the checks, so a change must reach the field and
    // its label at once.
    painter->sliderForce->SetValue(450.0f);
    painter->sliderViscosity->SetValue(2e-5f);
    EXPECT_FLOAT_EQ(painter->_force, 450.0f);
    EXPECT_FLOAT_EQ(painter->_viscosity, 2e-5f);
    EXPECT_EQ(painter->textForce->GetText(), "Force 450");
    EXPECT_EQ(painter->textViscosity->GetText(), "Viscosity 2e-05");
}

TEST_F(FluidPainterBuilderTest, WithoutAMainCameraThePainterHandsOverEveryFrame) {
    GameAssets assets;
    Scene scene;
    test::LogCapture log;
    Fluid* painter = BuildPainter(scene, assets, ComputeBackendChoice::Cpu);
    EXPECT_TRUE(log.Contains("no \"Main Camera\""));
    EXPECT_EQ(painter->GetGameObject().Name(), "Painter");
    // Buffers are sized when a piece is set, so the small grid must be chosen before SetMeshAction
    // is raised; 16 is two whole groups of 8.
    painter->_resolution = 16;

    GameObject* object = scene.CreateGameObject("Piece");
    object->AddComponent<MeshFilter>(Primitives::Quad());
    MeshRenderer* piece = object->AddComponent<MeshRenderer>();
    auto painted = Material::Create("Standard");
    painted->SetMainTexture(Texture2D::Create(4, 4));
    // Slot 1 matches the default writeMaterialIndex. Its material needs a main texture, or the
    // painter turns the piece down.
    piece->SetSharedMaterials({Material::Create("Standard"), painted});

    // The painter makes its dye material in its first frame, which has to pass before a piece
    // arrives.
    test::RunFrames(scene, 1);
    Fluid::SetMeshAction.Raise(piece);
    test::RunFrames(scene, 1);
    EXPECT_EQ(piece->GetMaterial(1)->MainTexture(), painter->ColorRT1());
}

} // namespace
} // namespace jm
