#pragma once
// The render module's device layer: GL object names tied to the context they were made in, the few
// pieces of per-context state the module caches (bound program, blend and depth switches), and the
// device-level calls that modules drawing without meshes and materials (the canvas, GL compute) use
// instead of GL itself, so that this module alone keeps to the GLES 3 / WebGL2 subset and its cache
// stays true.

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
// Tells the GL that the bound screen's colour and depth are about to be drawn over whole, so their
// old contents need not be kept (a tiling GPU skips loading them, a software one touches no
// memory). False where the context cannot (desktop GL before 4.3): clear instead.
bool InvalidateScreen();
// Logs GL errors raised since the last call (debug builds; `where` names the phase).
void LogErrors(const char* where);

// Compiles a vertex and a fragment stage (each source with its version header) and links them.
// The program, or 0 with the driver's log in `log` and the step that failed ("vertex stage",
// "fragment stage" or "link") in `failedStep`.
unsigned int BuildProgram(const std::string& vertexSource, const std::string& fragmentSource,
                          std::string& log, const char*& failedStep);
// The viewport, in pixels of the bound framebuffer.
void SetViewport(int x, int y, int width, int height);
// Scissor test on the rectangle (pixels, lower-left origin), or off. Whoever turns it on turns it
// off again when done.
void SetScissor(bool enabled, int x = 0, int y = 0, int width = 0, int height = 0);
// Moves the rectangle of a scissor test that is on.
void SetScissorRect(int x, int y, int width, int height);
// Binds a 2D texture to texture unit `unit`; unit 0 is the active one afterwards, as the rest of the
// module expects.
void BindTexture(int unit, unsigned int texture);
// Draws one triangle that covers the viewport with the program in use (no vertex buffers: the
// vertex stage makes its corners from gl_VertexID).
void DrawFullScreenTriangle();
// Leaves no vertex array bound, so no later buffer binding can change one by mistake.
void UnbindVertexArray();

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
