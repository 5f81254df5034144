#pragma once
// A GL program built from the text of its two stages, for modules that draw with programs and
// uniforms of their own (the canvas, GL compute) rather than through Shader and Material. Each
// source is a whole stage, version header included (ShaderHeader). The program belongs to the
// context it was built in: in a new one it is gone (Live() is false) and is built again.

#include "engine/render/GLState.h"

#include <string>

namespace jm {

class GpuProgram {
public:
    GpuProgram() = default;
    ~GpuProgram();
    GpuProgram(GpuProgram&& other) noexcept;
    GpuProgram& operator=(GpuProgram&& other) noexcept;
    GpuProgram(const GpuProgram&) = delete;
    GpuProgram& operator=(const GpuProgram&) = delete;

    // Compiles and links in the current context (replacing an earlier program). False with the
    // driver's log in `log` and the step that failed ("vertex stage", "fragment stage" or "link")
    // in `failedStep`.
    bool Build(const std::string& vertexSource, const std::string& fragmentSource, std::string& log,
               const char*& failedStep);
    // True when the program exists in the current context.
    bool Live() const { return program_.Live(); }
    // Deletes the program (while its context is current; otherwise it is only forgotten).
    void Release();

    // The uniform's location, -1 when the program has no such (active) uniform.
    int Location(const char* name) const;
    // Makes the program current (a no-op when it already is).
    void Use() const;
    // Uniform values; each makes the program current first. A location of -1 is ignored.
    void SetInt(int location, int value) const;
    void SetInt2(int location, int x, int y) const;
    void SetFloat(int location, float value) const;
    void SetVector2(int location, float x, float y) const;
    void SetVector4(int location, const float* xyzw) const;

private:
    gl::Handle program_;
};

} // namespace jm
