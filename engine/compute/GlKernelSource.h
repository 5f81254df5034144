#pragma once
// Compute shader files: the GLSL of a program's kernels for the GL backend, kept as text in the
// content folder next to the render shaders.
//
//   // comments before the first directive
//   @compute FluidSolver        the program's name (must match the program's, when it has one)
//   @common                     code that every kernel starts with (helper functions)
//   ...
//   @kernel Advect              the fragment code of kernel "Advect", up to the next directive
//   ...
//
// Every kernel of the program needs a section; a section naming no kernel of the program is an
// error. The code is what GlComputeBackend expects in ComputeKernelDesc::glsl (see there). Line
// numbers in compile messages are the file's.

#include "engine/compute/ComputeProgram.h"

#include <filesystem>
#include <string_view>

namespace jm {

// Fills the `glsl` of every kernel of `program` from compute shader text; false (logged
// "compute: <origin>:<line>: ...", the program unchanged) when the text does not fit the program.
bool LoadGlKernelSources(ComputeProgram& program, std::string_view text, std::string_view origin = "source");
// The same from a file; false (logged) when it cannot be read.
bool LoadGlKernelFile(ComputeProgram& program, const std::filesystem::path& file);

} // namespace jm
