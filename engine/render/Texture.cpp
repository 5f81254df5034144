/*
 * Moves pixels from CPU memory to GL lazily. Setters and Apply only raise dirty flags and take a
 * new content version; the GL work waits until NativeTexture calls Realize, which for Texture2D
 * goes through RealizePixels. That creates the texture if it is not live, uploads when the pixels
 * are dirty and sets the sampler when that is dirty, so an unchanged texture costs just a bind.
 * Edits made with SetPixel, SetPixels32, Fill or ReadPixels raise no pixel flag themselves and
 * need Apply afterwards.
 */
#include "engine/render/Texture.h"

#include "engine/core/Log.h"
#include "engine/render/GL.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/RenderTexture.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace jm {

static_assert(sizeof(Color32) == 4, "Color32 must be four packed bytes (it is uploaded as is)");

namespace {

int ClampSize(int size, const char* what) {
    if (size >= 1 && size <= Texture::MaxSize) return size;
    Log::Warning("render: texture %s %d is outside 1..%d; clamped", what, size, Texture::MaxSize);
    return std::clamp(size, 1, Texture::MaxSize);
}

GLint GLWrap(WrapMode mode) {
    switch (mode) {
    case WrapMode::Repeat:
        return GL_REPEAT;
    case WrapMode::Mirror:
        return GL_MIRRORED_REPEAT;
    case WrapMode::Clamp:
        break;
    }
    return GL_CLAMP_TO_EDGE;
}

} // namespace

Texture::~Texture() {
    if (texture_.Live()) {
        GLuint id = texture_.id;
        glDeleteTextures(1, &id);
    }
}

Vector4 Texture::TexelSize() const {
    return {1.0f / static_cast<float>(width_), 1.0f / static_cast<float>(height_), static_cast<float>(width_),
            static_cast<float>(height_)};
}

void Texture::SetFilterMode(FilterMode mode) {
    // Only a real change counts, so setting the same mode again neither touches GL nor makes the
    // texture look different to users of ContentVersion.
    if (filter_ != mode) filter_ = mode, samplerDirty_ = true, MarkContentChanged();
}

void Texture::SetWrapMode(WrapMode mode) {
    if (wrap_ != mode) wrap_ = mode, samplerDirty_ = true, MarkContentChanged();
}

std::uint64_t Texture::NewContentVersion() {
    static std::atomic<std::uint64_t> next{0};
    // One counter serves all textures and is atomic, so two threads cannot draw the same number.
    // The first value handed out is 1.
    return ++next;
}

void Texture::MarkContentChanged() const {
    contentVersion_ = NewContentVersion();
}

unsigned int Texture::NativeTexture() const {
    if (!GraphicsDevice::Available()) return 0;
    return Realize();
}

// Sets the state of whichever texture is bound to GL_TEXTURE_2D, so the caller must bind its own
// first.
void Texture::ApplySampler(bool hasMipmaps, bool floatFormat) const {
    FilterMode f = filter_;
    // Where the device cannot filter float textures linearly, linear sampling would leave them
    // incomplete, so they drop to point sampling.
    if (floatFormat && !GraphicsDevice::SupportsFloatLinearFilter()) f = FilterMode::Point;
    GLint mag = f == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
    // Without mipmaps the minifying filter must not name a mipmap mode, or GL treats the texture
    // as incomplete. Trilinear then behaves as bilinear.
    GLint min = mag;
    if (hasMipmaps) {
        if (f == FilterMode::Trilinear)
            min = GL_LINEAR_MIPMAP_LINEAR;
        else if (f == FilterMode::Bilinear)
            min = GL_LINEAR_MIPMAP_NEAREST;
        else
            min = GL_NEAREST_MIPMAP_NEAREST;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GLWrap(wrap_));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GLWrap(wrap_));
    samplerDirty_ = false;
}

unsigned int Texture::RealizePixels(const void* pixels, unsigned int internalFormat, unsigned int format,
                                    int rowAlignment, bool mipmaps) const {
    if (!texture_.Live()) {
        GLuint id = 0;
        glGenTextures(1, &id);
        if (!id) return 0;
        texture_.Set(id);
        // A new GL name has no storage, pixels or sampler state, whatever the flags said about an
        // earlier one, so everything is sent again.
        allocated_ = false;
        pixelsDirty_ = true;
        samplerDirty_ = true;
    }
    glBindTexture(GL_TEXTURE_2D, texture_.id);
    if (pixelsDirty_) {
        // GL assumes rows start on 4-byte boundaries by default; tightly packed rows of narrower
        // formats would be read skewed without this.
        glPixelStorei(GL_UNPACK_ALIGNMENT, rowAlignment);
        // Storage is allocated once per size. Later uploads overwrite it in place, which is valid
        // only while width_ and height_ still match, so a size change must clear allocated_.
        if (!allocated_) {
            glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), width_, height_, 0, format,
                         GL_UNSIGNED_BYTE, pixels);
            allocated_ = true;
        } else {
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_, height_, format, GL_UNSIGNED_BYTE, pixels);
        }
        if (rowAlignment != 4) glPixelStorei(GL_UNPACK_ALIGNMENT, 4); // what the rest of the module expects
        // The upload fills level 0 only, so the smaller levels are rebuilt from it each time.
        if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
        pixelsDirty_ = false;
    }
    if (samplerDirty_) ApplySampler(mipmaps, false);
    return texture_.id;
}

// --- Texture2D ---

Texture2D::Texture2D(int width, int height, bool mipmaps) : mipmaps_(mipmaps) {
    width_ = ClampSize(width, "width");
    height_ = ClampSize(height, "height");
    pixels_.assign(static_cast<std::size_t>(width_) * height_, Color32{});
    // Written directly, without SetFilterMode, because a new texture already starts with its
    // sampler dirty.
    if (mipmaps) filter_ = FilterMode::Trilinear;
}

std::shared_ptr<Texture2D> Texture2D::FromImage(const Image& image, bool mipmaps) {
    if (!image.IsValid() || image.width > MaxSize || image.height > MaxSize) {
        Log::Warning("render: cannot make a texture of a %dx%d image", image.width, image.height);
        return nullptr;
    }
    auto texture = std::make_shared<Texture2D>(image.width, image.height, mipmaps);
    texture->LoadImage(image);
    return texture;
}

std::shared_ptr<Texture2D> Texture2D::FromPixels(int width, int height, std::vector<Color32>&& pixels) {
    // The count is compared as size_t, after both sides are known to be positive and within
    // MaxSize, so the product cannot overflow.
    if (width <= 0 || height <= 0 || width > MaxSize || height > MaxSize ||
        pixels.size() != static_cast<std::size_t>(width) * height) {
        Log::Warning("render: cannot make a %dx%d texture of %zu pixels", width, height, pixels.size());
        return nullptr;
    }
    // Starts as a 1 x 1 placeholder whose members are then replaced. It has no GL storage yet, so
    // the first upload allocates at the final size.
    auto texture = std::make_shared<Texture2D>(1, 1);
    texture->width_ = width;
    texture->height_ = height;
    texture->pixels_ = std::move(pixels);
    texture->Apply();
    return texture;
}

Color32 Texture2D::GetPixel(int x, int y) const {
    // Reads outside the texture return the nearest edge pixel, whereas SetPixel ignores writes
    // outside it.
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    return pixels_[static_cast<std::size_t>(y) * width_ + x];
}

void Texture2D::SetPixel(int x, int y, Color32 color) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[static_cast<std::size_t>(y) * width_ + x] = color;
}

void Texture2D::SetPixels32(std::span<const Color32> pixels) {
    if (pixels.size() != pixels_.size()) {
        Log::Warning("render: SetPixels32 got %zu pixels for a %dx%d texture", pixels.size(), width_,
                     height_);
        return;
    }
    std::copy(pixels.begin(), pixels.end(), pixels_.begin());
}

void Texture2D::Fill(Color32 color) {
    std::fill(pixels_.begin(), pixels_.end(), color);
}

void Texture2D::Resize(int width, int height) {
    width_ = ClampSize(width, "width");
    height_ = ClampSize(height, "height");
    pixels_.assign(static_cast<std::size_t>(width_) * height_, Color32{});
    // The old GL storage has the wrong size now, so the next upload must allocate again instead of
    // overwriting.
    allocated_ = false;
    pixelsDirty_ = true;
    MarkContentChanged();
}

bool Texture2D::LoadImage(const Image& image) {
    if (!image.IsValid() || image.width > MaxSize || image.height > MaxSize) {
        Log::Warning("render: cannot load a %dx%d image into a texture", image.width, image.height);
        return false;
    }
    if (image.width != width_ || image.height != height_) Resize(image.width, image.height);
    const std::size_t row = static_cast<std::size_t>(width_) * 4;
    // Flips the rows while copying: with height 3, image rows 0, 1, 2 land in texture rows 2, 1,
    // 0.
    for (int y = 0; y < height_; ++y)
        std::memcpy(&pixels_[static_cast<std::size_t>(height_ - 1 - y) * width_],
                    image.pixels.data() + y * row, row);
    Apply();
    return true;
}

Image Texture2D::ToImage() const {
    return Image::FromBottomUp(width_, height_, pixels_.data());
}

bool Texture2D::ReadPixels(const RenderTexture& source, const Rect& rect, int destX, int destY) {
    if (destX < 0 || destY < 0) return false;
    // The part of the rectangle that lies inside the source and fits this texture from (destX, destY).
    const int x0 = std::clamp(static_cast<int>(rect.x), 0, source.Width());
    const int y0 = std::clamp(static_cast<int>(rect.y), 0, source.Height());
    // The narrowest of three limits wins: a 20-wide request at x 90 of a 100-wide source, written
    // at column 60 of a 64-wide texture, copies min(20, 10, 4) = 4 columns.
    const int w = std::min({static_cast<int>(rect.width), source.Width() - x0, width_ - destX});
    const int h = std::min({static_cast<int>(rect.height), source.Height() - y0, height_ - destY});
    if (w <= 0 || h <= 0) return false;
    // Read straight into the CPU copy (a 1080 x 1080 capture saves a 4.7 MB buffer and its copy).
    MarkContentChanged();
    return source.ReadRGBA8(x0, y0, w, h, &pixels_[static_cast<std::size_t>(destY) * width_ + destX], width_);
}

void Texture2D::Apply() {
    // No GL call happens here, so this works without a context; the upload comes with the next
    // Realize.
    pixelsDirty_ = true;
    MarkContentChanged();
}

unsigned int Texture2D::Realize() const {
    // Each pixel is four bytes, so rows meet the 4-byte alignment at any width.
    return RealizePixels(pixels_.data(), GL_RGBA8, GL_RGBA, 4, mipmaps_);
}

namespace {

std::shared_ptr<Texture2D> OnePixel(Color32 c, const char* name) {
    auto t = Texture2D::Create(1, 1);
    t->Fill(c);
    t->SetName(name);
    // With a single texel, every coordinate reads the same colour.
    t->SetWrapMode(WrapMode::Repeat);
    t->Apply();
    return t;
}

} // namespace

const std::shared_ptr<Texture2D>& WhiteTexture() {
    // Made on the first call and shared from then on, so a change to it would show everywhere it
    // is used.
    static const auto t = OnePixel({255, 255, 255, 255}, "white");
    return t;
}
const std::shared_ptr<Texture2D>& BlackTexture() {
    static const auto t = OnePixel({0, 0, 0, 255}, "black");
    return t;
}
const std::shared_ptr<Texture2D>& GreyTexture() {
    static const auto t = OnePixel({128, 128, 128, 255}, "grey");
    return t;
}
const std::shared_ptr<Texture2D>& NormalTexture() {
    // Under the usual 2c - 1 decoding, 128 gives about 0.004 and 255 gives 1, so the normal points
    // almost exactly along z and leaves the surface unbent.
    static const auto t = OnePixel({128, 128, 255, 255}, "bump");
    return t;
}

} // namespace jm
