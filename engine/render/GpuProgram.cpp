/*
 * Owns one GL program through a generation-stamped handle: Build fills it, moves hand it on, and
 * Release deletes or forgets it. The uniform setters go through the cached UseProgram, so setting
 * several in a row switches program at most once.
 */
#include "engine/render/GpuProgram.h"

#include "engine/render/GL.h"

#include <utility>

namespace jm {

GpuProgram::~GpuProgram() {
    Release();
}

// The source is left with an empty handle, so its destructor deletes nothing.
GpuProgram::GpuProgram(GpuProgram&& other) noexcept : program_(std::exchange(other.program_, {})) {}

GpuProgram& GpuProgram::operator=(GpuProgram&& other) noexcept {
    if (this != &other) {
        Release();
        program_ = std::exchange(other.program_, {});
    }
    return *this;
}

bool GpuProgram::Build(const std::string& vertexSource, const std::string& fragmentSource, std::string& log,
                       const char*& failedStep) {
    // The old program goes first, so a failed build leaves the object empty.
    Release();
    const unsigned int id = gl::BuildProgram(vertexSource, fragmentSource, log, failedStep);
    if (!id) return false;
    program_.Set(id);
    return true;
}

void GpuProgram::Release() {
    // In a newer context the same number may name another object, so a stale name is never
    // deleted.
    if (program_.Live()) glDeleteProgram(program_.id);
    program_.Forget();
}

// Locations belong to one link; look them up again after Build.
int GpuProgram::Location(const char* name) const {
    return program_.Live() ? glGetUniformLocation(program_.id, name) : -1;
}

void GpuProgram::Use() const {
    gl::UseProgram(program_.id);
}

void GpuProgram::SetInt(int location, int value) const {
    if (location < 0) return;
    Use();
    glUniform1i(location, value);
}

void GpuProgram::SetInt2(int location, int x, int y) const {
    if (location < 0) return;
    Use();
    glUniform2i(location, x, y);
}

void GpuProgram::SetFloat(int location, float value) const {
    if (location < 0) return;
    Use();
    glUniform1f(location, value);
}

void GpuProgram::SetVector2(int location, float x, float y) const {
    if (location < 0) return;
    Use();
    glUniform2f(location, x, y);
}

void GpuProgram::SetVector4(int location, const float* xyzw) const {
    if (location < 0) return;
    Use();
    glUniform4fv(location, 1, xyzw);
}

} // namespace jm
