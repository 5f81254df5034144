#pragma once
// The painter's part of the scene set-up: the stable-fluids painter on the main camera (it hands
// the painted texture over after that camera has rendered), its quality levels from content, its
// compute shader on the chosen backend and its colour shader, and, when asked, its tuning panel.
//
// Call with the GL context current (the backend choice looks at the GL driver) once the world
// (BuildWorld: "Main Camera") exists, inside or outside the scene's loading bracket.

#include "engine/compute/GlComputeBackend.h"

#include <memory>

namespace jm {

class ComputeShader;
class Fluid;
class Scene;
struct GameAssets;

namespace painter {

constexpr const char* SolverFile = "FluidSolver.shader"; // GLSL of the kernels, in the shader folder
constexpr const char* ColorShaderName = "FluidDye";

} // namespace painter

// The velocity solver: FluidKernels' six kernels on the backend `choice` resolves to (the GL one
// with the kernels' GLSL from the shader folder; the CPU one when that cannot be had, logged).
std::shared_ptr<ComputeShader> MakeFluidComputeShader(ComputeBackendChoice choice);

// Adds the painter to the main camera's object (a "Painter" object of its own when there is no main
// camera, logged) with every editor-set field filled; with `debug`, also a canvas with the tuning
// panel's labels and sliders. Returns the painter.
Fluid* BuildPainter(Scene& scene, GameAssets& assets, ComputeBackendChoice choice, bool debug = false);

} // namespace jm
