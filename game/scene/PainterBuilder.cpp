/*
 * Puts the fluid painter into the scene and chooses what its solver runs on. BuildPainter finds
 * the host object, adds the component and fills its fields inside a loading bracket, so they are
 * set before the painter wakes. MakeFluidComputeShader tries the GL backend when the choice
 * resolves to it and otherwise, or on failure, builds the same kernels for the CPU. With debug on,
 * a panel of labelled sliders is built from code and its widgets are handed to the painter.
 */
#include "game/scene/PainterBuilder.h"

#include "engine/compute/ComputeShader.h"
#include "engine/compute/CpuComputeBackend.h"
#include "engine/compute/GlKernelSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/Shader.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiImage.h"
#include "game/paint/Fluid.h"
#include "game/paint/FluidKernels.h"
#include "game/scene/GameScene.h"

namespace jm {
namespace {

constexpr Color PanelColor{0.12f, 0.10f, 0.16f, 0.72f};
constexpr Color TrackColor{0.85f, 0.82f, 0.90f, 1.0f};
constexpr Color FillColor{0.42f, 0.66f, 0.98f, 1.0f};
constexpr int TuningCanvasOrder = 100; // above the game's panels

// Gives null both when the object is missing and when it carries no Camera, so the caller has a
// single case to handle.
GameObject* MainCameraObject(Scene& scene) {
    GameObject* object = scene.Find("Main Camera");
    return object && object->GetComponent<Camera>() ? object : nullptr;
}

struct TuningRow {
    Text* label = nullptr;
    Slider* slider = nullptr;
};

// One row of the panel: a label on the left, a slider over [minValue, maxValue] on the right.
TuningRow BuildRow(Scene& scene, RectTransform* panel, const char* name, float top, float minValue,
                   float maxValue) {
    // The row hangs from the panel's top edge, with top counted downwards, hence the minus sign
    // below. Its width is the panel's less 40, which leaves 20 on each side.
    RectTransform* row = CreateUiObject(scene, name, panel);
    row->SetAnchors({0, 1}, {1, 1});
    row->SetPivot({0.5f, 1});
    row->SetSizeDelta({-40, 90});
    row->SetAnchoredPosition({0, -top});

    RectTransform* labelRect = CreateUiObject(scene, "Label", row);
    labelRect->SetAnchors({0, 0}, {0.45f, 1});
    labelRect->SetSizeDelta({0, 0});
    TuningRow out;
    out.label = labelRect->GetGameObject().AddComponent<Text>();
    out.label->fontSize = 40;
    out.label->color = Color::White();
    out.label->alignment = TextAnchor::MiddleLeft;
    out.label->shrinkToFit = true;

    RectTransform* sliderRect = CreateUiObject(scene, "Slider", row);
    // The label ends at 0.45 of the row's width and the slider starts at 0.47, which leaves a
    // small gap between them.
    sliderRect->SetAnchors({0.47f, 0}, {1, 1});
    sliderRect->SetSizeDelta({0, 0});
    RectTransform* track = CreateUiObject(scene, "Track", sliderRect);
    // Insets of 30 above and below turn the 90 high row into a 30 high track, so the corner radius
    // of 15 makes fully round ends.
    track->Stretch(0, 30, 0, 30);
    UiImage* trackImage = track->GetGameObject().AddComponent<UiImage>();
    trackImage->SetRoundedRect(15);
    trackImage->color = TrackColor;
    RectTransform* area = CreateUiObject(scene, "FillArea", sliderRect);
    // Fill and handle share this area, inset 20 at either end, so that both follow the same span
    // of values.
    area->Stretch(20, 30, 20, 30);
    RectTransform* fill = CreateUiObject(scene, "Fill", area);
    fill->Stretch(0, 0, 0, 0);
    UiImage* fillImage = fill->GetGameObject().AddComponent<UiImage>();
    fillImage->SetRoundedRect(15);
    fillImage->color = FillColor;
    RectTransform* handle = CreateUiObject(scene, "Handle", area);
    handle->SetAnchors({0, 0.5f}, {0, 0.5f});
    handle->SetSizeDelta({56, 56});
    UiImage* knob = handle->GetGameObject().AddComponent<UiImage>();
    knob->shape = ImageShape::Circle;
    knob->color = Color::White();

    out.slider = sliderRect->GetGameObject().AddComponent<Slider>();
    out.slider->fillRect = fill;
    out.slider->handleRect = handle;
    out.slider->targetGraphic = knob;
    out.slider->SetRange(minValue, maxValue);
    return out;
}

// Builds the panel on a canvas of its own and sets no texts or slider values; the painter only
// receives the pointers.
void BuildTuningPanel(Scene& scene, Fluid& painter) {
    GameObject* canvasObject = scene.CreateGameObject("FluidTuning");
    Canvas* canvas = canvasObject->AddComponent<Canvas>();
    canvas->SetSortingOrder(TuningCanvasOrder);
    RectTransform* panel = CreateUiObject(scene, "Panel", canvas->Rect());
    panel->SetAnchors({0, 1}, {1, 1});
    panel->SetPivot({0.5f, 1});
    panel->SetSizeDelta({-80, 330});
    panel->SetAnchoredPosition({0, -220});
    UiImage* background = panel->GetGameObject().AddComponent<UiImage>();
    background->SetRoundedRect(30);
    background->color = PanelColor;

    // Rows are 90 high and start 100 apart, which leaves gaps of 10. The last one ends at 220 + 90
    // = 310, inside the panel's height of 330.
    const TuningRow exponent = BuildRow(scene, panel, "Exponent", 20, 0.0f, 1000.0f);
    const TuningRow force = BuildRow(scene, panel, "Force", 120, 0.0f, 1000.0f);
    const TuningRow viscosity = BuildRow(scene, panel, "Viscosity", 220, 0.0f, 0.0001f);
    painter.textExponent = exponent.label;
    painter.sliderExponent = exponent.slider;
    painter.textForce = force.label;
    painter.sliderForce = force.slider;
    painter.textViscosity = viscosity.label;
    painter.sliderViscosity = viscosity.slider;
}

} // namespace

std::shared_ptr<ComputeShader> MakeFluidComputeShader(ComputeBackendChoice choice) {
    ComputeProgram program = FluidKernels::Program();
    if (ResolveComputeBackend(choice) == ComputeBackendChoice::Gl) {
        // The program is passed on as an lvalue in this branch because the CPU fallback below
        // still needs it; only the last use may move it.
        if (LoadGlKernelFile(program, Shader::Folder() / painter::SolverFile)) {
            auto shader = std::make_shared<ComputeShader>(program, std::make_unique<GlComputeBackend>());
            // An unreadable kernel file and a shader that does not load both fall through to the
            // same warning and the CPU backend.
            if (shader->Loaded()) return shader;
        }
        Log::Warning("paint: the GL solver cannot run; the painter uses the CPU");
    }
    return std::make_shared<ComputeShader>(std::move(program),
                                           std::make_unique<CpuComputeBackend>(Fluid::CpuPool()));
}

Fluid* BuildPainter(Scene& scene, GameAssets& assets, ComputeBackendChoice choice, bool debug) {
    // Opens its own bracket, so the caller need not have one open; the host and the tuning widgets
    // are also made inside it.
    scene.BeginLoading();
    GameObject* host = MainCameraObject(scene);
    if (!host) {
        Log::Warning("paint: no \"Main Camera\" to put the painter on; it hands over after each update");
        host = scene.CreateGameObject("Painter");
    }
    Fluid* painter = host->AddComponent<Fluid>();
    painter->fluidSettings = assets.fluidSettings;
    painter->_compute = MakeFluidComputeShader(choice);
    painter->_shader = Shader::Find(painter::ColorShaderName);
    painter->debug = debug;
    if (debug) BuildTuningPanel(scene, *painter);
    scene.EndLoading();
    // Names the backend in use, not the requested choice, so a fallback to the CPU shows here.
    Log::Info("paint: the painter runs on the %s backend", painter->_compute->Backend().Name());
    return painter;
}

} // namespace jm
