#pragma once
// Internal to the render module: GL object names tied to the context they were made in, and the
// few pieces of per-context state the module caches (bound program, blend and depth switches).

#include <cstdint>
#include <functional>
#include <string>

namespace jm::gl {

// A GL object name and the context generation it belongs to.
struct Handle {
    unsigned int id = 0;
    std::uint32_t generation = 0;

    // True when the name exists in the current context.
    bool Live() const;
    void Set(unsigned int name);
    void Forget() { id = 0, generation = 0; }
};

// Called by GraphicsDevice: forget the cached state of a new context / free per-context objects.
void ResetStateCache();
void ReleaseContextObjects();
// Registers a per-context cache to be cleared (while the context is still current) when it goes.
void OnContextRelease(std::function<void()> release);

// Cached switches, so redundant calls are skipped.
void UseProgram(unsigned int program);
void SetBlend(bool enabled, unsigned int src, unsigned int dst, unsigned int srcAlpha, unsigned int dstAlpha);
void SetDepth(bool test, bool write, unsigned int func);
void SetColorMask(bool rgb, bool alpha);
void SetCull(int mode); // 0 off, 1 back, 2 front
void BindFramebuffer(unsigned int framebuffer);
// The depth clear value 1 (glClearDepthf is not in desktop GL 3.3, glClearDepth not in GLES).
void ClearDepthOne();
// Logs GL errors raised since the last call (debug builds; `where` names the phase).
void LogErrors(const char* where);

// Compiles a vertex and a fragment stage (each source with its version header) and links them.
// The program, or 0 with the driver's log in `log` and the step that failed ("vertex stage",
// "fragment stage" or "link") in `failedStep`.
unsigned int BuildProgram(const std::string& vertexSource, const std::string& fragmentSource,
                          std::string& log, const char*& failedStep);
// After code that bound framebuffers directly (resolves, the UI overlay).
void ForgetFramebuffer();
// Puts the framebuffer binding back as it was when the object was made (code that makes GL
// objects while another target is being drawn into).
class KeepFramebuffer {
public:
    KeepFramebuffer();
    ~KeepFramebuffer();
    KeepFramebuffer(const KeepFramebuffer&) = delete;
    KeepFramebuffer& operator=(const KeepFramebuffer&) = delete;

private:
    int previous_ = 0;
};

} // namespace jm::gl
