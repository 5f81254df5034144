/*
 * Manages the GL storage behind a render texture: it makes the texture and its framebuffers on
 * first use, moves pixels in and out, and resolves antialiased drawing. Drawing, sampling and
 * reading all go through Make, which builds missing objects, uploads deferred data and marks the
 * texture as used; the upload calls then clear that mark. The GL handles are mutable, so even
 * const reads can create objects or upload. Drawing goes BindForDrawing, draw,
 * ResolveAfterDrawing; without the last step an antialiased picture never reaches the texture that
 * is sampled and read.
 */
#include "engine/render/RenderTexture.h"

#include "engine/core/Log.h"
#include "engine/render/GL.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/HalfFloat.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace jm {
namespace {

struct GLFormat {
    GLint internal;
    GLenum format;
    GLenum type;
};

// Gives the sized storage format with the client format and type that uploads must use. RGBA8
// leaves the switch and shares the final return, which also serves a value outside the enum.
GLFormat ToGL(RenderTextureFormat f) {
    switch (f) {
    case RenderTextureFormat::RGBA16F:
        return {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT};
    case RenderTextureFormat::R32F:
        return {GL_R32F, GL_RED, GL_FLOAT};
    case RenderTextureFormat::RG32F:
        return {GL_RG32F, GL_RG, GL_FLOAT};
    case RenderTextureFormat::RGBA8:
        break;
    }
    return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
}

// A handle that is not live is only forgotten, so a stale id is never passed to GL, where it could
// name another object.
void DeleteFramebuffer(gl::Handle& h) {
    if (h.Live()) {
        GLuint id = h.id;
        glDeleteFramebuffers(1, &id);
    }
    h.Forget();
}

void DeleteRenderbuffer(gl::Handle& h) {
    if (h.Live()) {
        GLuint id = h.id;
        glDeleteRenderbuffers(1, &id);
    }
    h.Forget();
}

} // namespace

int RenderTextureChannels(RenderTextureFormat format) {
    switch (format) {
    case RenderTextureFormat::R32F:
        return 1;
    case RenderTextureFormat::RG32F:
        return 2;
    case RenderTextureFormat::RGBA16F:
    case RenderTextureFormat::RGBA8:
        break;
    }
    return 4;
}

const char* RenderTextureFormatName(RenderTextureFormat format) {
    switch (format) {
    case RenderTextureFormat::RGBA16F:
        return "RGBA16F";
    case RenderTextureFormat::R32F:
        return "R32F";
    case RenderTextureFormat::RG32F:
        return "RG32F";
    case RenderTextureFormat::RGBA8:
        break;
    }
    return "RGBA8";
}

bool IsFloatFormat(RenderTextureFormat format) {
    return format != RenderTextureFormat::RGBA8;
}

// Bad arguments are corrected rather than refused: a width of 0 becomes 1, and 16 samples become
// 8. Float formats stay at one sample whatever is asked, which MakeObjects relies on.
RenderTexture::RenderTexture(int width, int height, RenderTextureFormat format, bool depth, int antiAliasing)
    : format_(format), depth_(depth), antiAliasing_(1) {
    if (width < 1 || height < 1 || width > MaxSize || height > MaxSize)
        Log::Warning("render: render texture size %dx%d is outside 1..%d; clamped", width, height, MaxSize);
    width_ = std::clamp(width, 1, MaxSize);
    height_ = std::clamp(height, 1, MaxSize);
    if (antiAliasing > 1 && format == RenderTextureFormat::RGBA8) antiAliasing_ = std::min(antiAliasing, 8);
    if (IsFloatFormat(format)) filter_ = FilterMode::Bilinear;
}

RenderTexture::~RenderTexture() {
    ReleaseGL();
}

// Frees whatever is live and forgets the rest, so it also cleans up after a half-finished
// MakeObjects. The framebuffer cache is dropped at the end because it may still name one of the
// deleted framebuffers.
void RenderTexture::ReleaseGL() const {
    DeleteFramebuffer(framebuffer_);
    DeleteFramebuffer(msFramebuffer_);
    DeleteRenderbuffer(depthBuffer_);
    DeleteRenderbuffer(msColorBuffer_);
    DeleteRenderbuffer(msDepthBuffer_);
    if (texture_.Live()) {
        GLuint id = texture_.id;
        glDeleteTextures(1, &id);
    }
    texture_.Forget();
    gl::ForgetFramebuffer();
}

// Deferred data is dropped and the content marked as changed even without a device; only the GL
// part needs one.
void RenderTexture::Release() {
    pending_ = {};
    MarkContentChanged();
    if (GraphicsDevice::Available()) ReleaseGL();
}

bool RenderTexture::IsCreated() const {
    return texture_.Live() && framebuffer_.Live();
}

bool RenderTexture::Create() {
    return GraphicsDevice::Available() && Make();
}

// The shared gate before any use of the texture. It leaves used_ true, so a caller that only
// uploads has to set it back to false afterwards.
bool RenderTexture::Make() const {
    if (!MakeObjects()) return false;
    if (!pending_.empty()) {
        const std::span<const float> data = pending_;
        // Only the span is copied, not the floats, so pending_ can be emptied before the upload
        // and the same data is not sent twice.
        pending_ = {};
        Upload(data);
    }
    used_ = true;
    return true;
}

// Does nothing when all needed objects are live. A failure is remembered with the context's
// generation: later calls in that context return at once, and a new context gets a fresh try.
bool RenderTexture::MakeObjects() const {
    if (IsCreated() && (antiAliasing_ == 1 || msFramebuffer_.Live())) return true;
    if (failed_ && failedGeneration_ == GraphicsDevice::Generation()) return false;
    // Logs only the first failure in a context, then frees the partly built objects so that
    // IsCreated does not report them.
    auto fail = [this](const char* why) {
        if (!failed_ || failedGeneration_ != GraphicsDevice::Generation())
            Log::Warning("render: cannot make a %dx%d %s render texture: %s", width_, height_,
                         RenderTextureFormatName(format_), why);
        failed_ = true;
        failedGeneration_ = GraphicsDevice::Generation();
        ReleaseGL();
        return false;
    };
    if (IsFloatFormat(format_) && !GraphicsDevice::SupportsFloatRenderTargets())
        return fail("float colour buffers are not supported here");

    // The steps below bind framebuffers of their own, and Realize can lead here while something
    // else is being drawn, so the binding is guarded for the whole function.
    gl::KeepFramebuffer keep;
    MarkContentChanged(); // new storage
    // Forgotten, not deleted: ids from a lost context mean nothing in the new one.
    texture_.Forget();
    framebuffer_.Forget();
    depthBuffer_.Forget();
    msFramebuffer_.Forget();
    msColorBuffer_.Forget();
    msDepthBuffer_.Forget();

    const GLFormat f = ToGL(format_);
    GLuint id = 0;
    glGenTextures(1, &id);
    texture_.Set(id);
    glBindTexture(GL_TEXTURE_2D, id);
    // The null pointer allocates storage without filling it, so the contents stay undefined until
    // an upload or a draw.
    glTexImage2D(GL_TEXTURE_2D, 0, f.internal, width_, height_, 0, f.format, f.type, nullptr);
    // The last argument singles out the two 32-bit float formats, whose linear filtering depends
    // on an extension.
    ApplySampler(false, format_ == RenderTextureFormat::R32F || format_ == RenderTextureFormat::RG32F);

    glGenFramebuffers(1, &id);
    framebuffer_.Set(id);
    glBindFramebuffer(GL_FRAMEBUFFER, id);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_.id, 0);
    // Depth belongs to the framebuffer that is drawn into. With antialiasing that is the
    // multisampled one, so this one then carries colour only.
    if (depth_ && antiAliasing_ == 1) {
        glGenRenderbuffers(1, &id);
        depthBuffer_.Set(id);
        glBindRenderbuffer(GL_RENDERBUFFER, id);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width_, height_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, id);
    }
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        return fail("incomplete framebuffer");

    if (antiAliasing_ > 1) {
        GLint maxSamples = 1;
        glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
        // The context may allow fewer samples than asked: 8 wanted with a maximum of 4 gives 4,
        // while AntiAliasing() still returns 8.
        const int samples = std::min(antiAliasing_, static_cast<int>(maxSamples));
        glGenFramebuffers(1, &id);
        msFramebuffer_.Set(id);
        glBindFramebuffer(GL_FRAMEBUFFER, id);
        glGenRenderbuffers(1, &id);
        msColorBuffer_.Set(id);
        glBindRenderbuffer(GL_RENDERBUFFER, id);
        // RGBA8 can be fixed here because the constructor lets no other format have more than one
        // sample; the resolve needs both colour buffers to match.
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width_, height_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, id);
        if (depth_) {
            glGenRenderbuffers(1, &id);
            msDepthBuffer_.Set(id);
            glBindRenderbuffer(GL_RENDERBUFFER, id);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width_, height_);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, id);
        }
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            return fail("incomplete multisampled framebuffer");
    }
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    failed_ = false;
    return true;
}

// Called for sampling. Returns 0 when the texture cannot be made; otherwise it is left bound to
// the active texture unit, with changed sampler settings applied.
unsigned int RenderTexture::Realize() const {
    if (!Make()) return 0;
    glBindTexture(GL_TEXTURE_2D, texture_.id);
    if (samplerDirty_)
        ApplySampler(false, format_ == RenderTextureFormat::R32F || format_ == RenderTextureFormat::RG32F);
    return texture_.id;
}

// Counts as a change of content before anything is drawn, and sets the viewport to the whole
// texture, so a caller that wants a smaller one sets it afterwards.
bool RenderTexture::BindForDrawing() {
    if (!GraphicsDevice::Available() || !Make()) return false;
    MarkContentChanged(); // whatever is drawn next lands in it
    gl::BindFramebuffer(antiAliasing_ > 1 ? msFramebuffer_.id : framebuffer_.id);
    glViewport(0, 0, width_, height_);
    return true;
}

bool RenderTexture::BindForReading() const {
    if (!GraphicsDevice::Available() || !Make()) return false;
    gl::BindFramebuffer(framebuffer_.id);
    return true;
}

// Averages the samples into the plain texture by a blit between equal rectangles, as a
// multisampled source requires. Only colour is copied; depth stays behind. With one sample there
// is nothing to do.
void RenderTexture::ResolveAfterDrawing() {
    if (antiAliasing_ <= 1 || !msFramebuffer_.Live() || !framebuffer_.Live()) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, msFramebuffer_.id);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer_.id);
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // The read and draw targets were bound apart, behind the cache's back, so its idea of the
    // current framebuffer no longer holds.
    gl::ForgetFramebuffer();
}

// The cast comes first so that the product is computed in size_t, not int. A 4x2 RG32F texture
// wants 4 * 2 * 2 = 16 floats.
bool RenderTexture::SizeFits(std::span<const float> data) const {
    const std::size_t want = static_cast<std::size_t>(width_) * height_ * Channels();
    if (data.size() == want) return true;
    Log::Warning("render: SetPixelData got %zu floats for a %dx%d %s texture (%zu wanted)", data.size(),
                 width_, height_, RenderTextureFormatName(format_), want);
    return false;
}

// Older deferred data is dropped first, even if this call then fails; otherwise Make would upload
// it just before the new data replaces it.
bool RenderTexture::SetPixelData(std::span<const float> data) {
    pending_ = {};
    if (!SizeFits(data) || !GraphicsDevice::Available() || !Make()) return false;
    Upload(data);
    MarkContentChanged();
    // Make has just set the flag, but an upload is not a use.
    used_ = false;
    return true;
}

// Needs no GL context: only the size is checked and the span kept, and the next Make uploads it.
bool RenderTexture::SetPixelDataLater(std::span<const float> data) {
    pending_ = {};
    if (!SizeFits(data)) return false;
    pending_ = data;
    MarkContentChanged();
    used_ = false;
    return true;
}

// Afterwards nothing points into the caller's memory any more, even when there was no device or
// the texture could not be made; the data is then lost.
void RenderTexture::FlushPixelData() const {
    if (pending_.empty()) return;
    const bool used = used_;
    if (GraphicsDevice::Available()) Make();
    pending_ = {};
    used_ = used; // a flush is not a look
}

// Expects live GL objects and a span of exactly the texture's size; both are checked by the
// callers, not here.
void RenderTexture::Upload(std::span<const float> data) const {
    const std::size_t want = data.size();
    const GLFormat f = ToGL(format_);
    glBindTexture(GL_TEXTURE_2D, texture_.id);
    // Every format's row is a multiple of 4 bytes, so this alignment matches the tightly packed
    // data.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (format_ == RenderTextureFormat::RGBA8) {
        // Values outside 0..1 are clamped and the rest rounded: 0.5 gives 127.5, stored as 128.
        bytes_.resize(want);
        for (std::size_t i = 0; i < want; ++i)
            bytes_[i] = static_cast<unsigned char>(std::lround(std::clamp(data[i], 0.0f, 1.0f) * 255.0f));
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_, height_, f.format, GL_UNSIGNED_BYTE, bytes_.data());
    } else if (f.type == GL_HALF_FLOAT) {
        // Half the bytes of floats, and no conversion left to the driver (a browser copies an
        // upload several times on its way to the GPU).
        halves_.resize(want);
        for (std::size_t i = 0; i < want; ++i)
            halves_[i] = HalfFromFloat(data[i]);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_, height_, f.format, GL_HALF_FLOAT, halves_.data());
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_, height_, f.format, GL_FLOAT, data.data());
    }
}

// Only RGBA16F passes the test; for other formats the warning reports 0 as the wanted count. A
// refused call leaves deferred data in place, unlike SetPixelData.
bool RenderTexture::SetHalfPixelData(std::span<const std::uint16_t> data) {
    const std::size_t want = static_cast<std::size_t>(width_) * height_ * Channels();
    const GLFormat f = ToGL(format_);
    if (data.size() != want || f.type != GL_HALF_FLOAT) {
        Log::Warning("render: SetHalfPixelData got %zu halves for a %dx%d %s texture (%zu wanted)",
                     data.size(), width_, height_, RenderTextureFormatName(format_),
                     f.type == GL_HALF_FLOAT ? want : 0);
        return false;
    }
    pending_ = {};
    if (!GraphicsDevice::Available() || !Make()) return false;
    glBindTexture(GL_TEXTURE_2D, texture_.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_, height_, f.format, GL_HALF_FLOAT, data.data());
    MarkContentChanged();
    used_ = false;
    return true;
}

bool RenderTexture::ReadFloats(int x, int y, int w, int h, std::vector<float>& out) const {
    if (!GraphicsDevice::Available() || !Make()) return false;
    // The block is cut to the texture: with a width of 100, x = 90 and w = 20 leave 10 columns. It
    // may end up empty, which still counts as success.
    x = std::clamp(x, 0, width_);
    y = std::clamp(y, 0, height_);
    w = std::clamp(w, 0, width_ - x);
    h = std::clamp(h, 0, height_ - y);
    out.resize(static_cast<std::size_t>(w) * h * Channels());
    ReadFloatsInto(x, y, w, h, out.data());
    return true;
}

bool RenderTexture::ReadFloats(std::span<float> out) const {
    const std::size_t want = static_cast<std::size_t>(width_) * height_ * Channels();
    if (out.size() != want || !GraphicsDevice::Available() || !Make()) return false;
    ReadFloatsInto(0, 0, width_, height_, out.data());
    return true;
}

// Callers have made the texture and checked the rectangle. It reads the plain framebuffer, so
// antialiased drawing shows only once resolved.
void RenderTexture::ReadFloatsInto(int x, int y, int w, int h, float* out) const {
    const std::size_t count = static_cast<std::size_t>(w) * h;
    if (count == 0) return;
    const int channels = Channels();
    gl::BindFramebuffer(framebuffer_.id);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    if (format_ == RenderTextureFormat::RGBA8) {
        std::vector<unsigned char> bytes(count * 4);
        glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
        for (std::size_t i = 0; i < count * 4; ++i)
            out[i] = bytes[i] / 255.0f;
        return;
    }
    // RGBA + FLOAT is the one combination GLES 3 always accepts for float colour buffers; four
    // channels go straight into place.
    if (channels == 4) {
        glReadPixels(x, y, w, h, GL_RGBA, GL_FLOAT, out);
        return;
    }
    // One or two channels are read as RGBA and picked out: for RG32F, the second channel of texel
    // 3 moves from rgba[13] to out[7].
    std::vector<float> rgba(count * 4);
    glReadPixels(x, y, w, h, GL_RGBA, GL_FLOAT, rgba.data());
    for (std::size_t i = 0; i < count; ++i)
        for (int c = 0; c < channels; ++c)
            out[i * channels + c] = rgba[i * 4 + c];
}

bool RenderTexture::ReadRGBA8(int x, int y, int w, int h, std::vector<Color32>& out) const {
    if (!GraphicsDevice::Available() || !Make()) return false;
    x = std::clamp(x, 0, width_);
    y = std::clamp(y, 0, height_);
    w = std::clamp(w, 0, width_ - x);
    h = std::clamp(h, 0, height_ - y);
    out.resize(static_cast<std::size_t>(w) * h);
    // An empty block succeeds here, while the pointer version would refuse it.
    return out.empty() || ReadRGBA8(x, y, w, h, out.data(), w);
}

bool RenderTexture::ReadRGBA8(int x, int y, int w, int h, Color32* out, int rowLength) const {
    if (!out || w <= 0 || h <= 0 || rowLength < w || x < 0 || y < 0 || x + w > width_ || y + h > height_)
        return false;
    if (!GraphicsDevice::Available() || !Make()) return false;
    gl::BindFramebuffer(framebuffer_.id);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    if (format_ == RenderTextureFormat::RGBA8) {
        // Straight into place: GL skips to the next destination row by itself.
        if (rowLength != w) glPixelStorei(GL_PACK_ROW_LENGTH, rowLength);
        glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out);
        // Row length is global GL state; left set, it would spread the rows of later reads.
        if (rowLength != w) glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        return true;
    }
    // Float texels come through a bounded buffer of this thread's, a band of rows at a time, so that
    // a large read neither allocates its float copy (16 bytes a texel) nor faults in fresh pages.
    constexpr std::size_t BandFloats = std::size_t{1} << 16;
    thread_local std::vector<float> band;
    const std::size_t rowFloats = static_cast<std::size_t>(w) * 4;
    // 65536 floats hold 16 rows of 1024 texels. A row wider than 16384 texels would give 0, so at
    // least one row is read.
    const int bandRows =
        static_cast<int>(std::clamp<std::size_t>(BandFloats / rowFloats, 1, static_cast<std::size_t>(h)));
    // The buffer only grows, so later reads on this thread reuse it.
    band.resize(std::max(band.size(), rowFloats * bandRows));
    for (int first = 0; first < h; first += bandRows) {
        const int rows = std::min(bandRows, h - first);
        glReadPixels(x, y + first, w, rows, GL_RGBA, GL_FLOAT, band.data());
        for (int row = 0; row < rows; ++row)
            for (int col = 0; col < w; ++col) {
                const float* p = &band[(static_cast<std::size_t>(row) * w + col) * 4];
                // Source rows are packed at w texels, destination rows lie rowLength apart; the
                // texels between them are left alone.
                out[static_cast<std::size_t>(first + row) * rowLength + col] =
                    ToColor32(Color(p[0], p[1], p[2], p[3]));
            }
    }
    return true;
}

} // namespace jm
