#pragma once
// Textures: the common base (size, filtering, wrapping, the GL name) and Texture2D, a picture with
// readable pixels.
//
// Texture2D keeps its pixels on the CPU as Color32, rows from the bottom up (row 0 is texture
// coordinate v = 0, as GL samples it); an Image (rows top-down, as PNG stores them) is flipped on the
// way in and out. SetPixels32 and friends change the CPU copy only; Apply() uploads it. GPU-side
// writes (Graphics::CopyTexture into a Texture2D) do not change the CPU copy: read them back with
// ReadPixels.

#include "engine/image/Image.h"
#include "engine/math/Math.h"
#include "engine/render/GLState.h"
#include "engine/render/Rect.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace jm {

class RenderTexture;

enum class FilterMode { Point, Bilinear, Trilinear };
enum class WrapMode { Clamp, Repeat, Mirror };

class Texture {
public:
    static constexpr int MaxSize = 8192;

    virtual ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    // (1 / width, 1 / height, width, height)
    Vector4 TexelSize() const;
    FilterMode GetFilterMode() const { return filter_; }
    void SetFilterMode(FilterMode mode);
    WrapMode GetWrapMode() const { return wrap_; }
    void SetWrapMode(WrapMode mode);
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    // The GL texture name, made (and filled) now if needed; 0 without a GL context or when the
    // texture cannot be made. For modules that draw with GL themselves (the UI canvas).
    unsigned int NativeTexture() const;

    // Changes whenever what the texture shows may have changed (its pixels, size or sampling): a
    // number no other texture has had, so a new texture never repeats an old one's. The screen's
    // redraw uses it to tell which materials look different.
    std::uint64_t ContentVersion() const { return contentVersion_; }
    // For code that writes the GL texture through a framebuffer of its own.
    void MarkContentChanged() const;

protected:
    Texture() = default;
    // Makes or refreshes the GL texture; returns its name or 0.
    virtual unsigned int Realize() const = 0;
    void ApplySampler(bool hasMipmaps, bool floatFormat) const;
    // For textures whose pixels live on the CPU: makes the GL texture if needed, binds it, and
    // uploads `pixels` (whole rows `rowAlignment`-byte aligned, GL's format enums) when they changed
    // since the last upload. Returns the name or 0.
    unsigned int RealizePixels(const void* pixels, unsigned int internalFormat, unsigned int format,
                               int rowAlignment, bool mipmaps) const;

    int width_ = 0;
    int height_ = 0;
    FilterMode filter_ = FilterMode::Bilinear;
    WrapMode wrap_ = WrapMode::Clamp;
    std::string name_;
    mutable gl::Handle texture_;
    mutable bool samplerDirty_ = true;
    mutable bool pixelsDirty_ = true; // the CPU pixels changed since the last upload
    mutable bool allocated_ = false;  // the GL texture has storage of the current size
    mutable std::uint64_t contentVersion_ = NewContentVersion();

private:
    static std::uint64_t NewContentVersion();
};

class Texture2D final : public Texture {
public:
    // A width x height texture of transparent black (sizes are clamped to 1..MaxSize, logged).
    Texture2D(int width, int height, bool mipmaps = false);
    static std::shared_ptr<Texture2D> Create(int width, int height, bool mipmaps = false) {
        return std::make_shared<Texture2D>(width, height, mipmaps);
    }
    // A texture holding the image (already applied); null (logged) when the image is not valid.
    static std::shared_ptr<Texture2D> FromImage(const Image& image, bool mipmaps = false);
    // A texture that takes over `pixels` (rows bottom-up, exactly width * height of them; applied, no
    // copy made); null (logged) when the count or the size is wrong.
    static std::shared_ptr<Texture2D> FromPixels(int width, int height, std::vector<Color32>&& pixels);

    bool HasMipmaps() const { return mipmaps_; }

    Color32 GetPixel(int x, int y) const;
    void SetPixel(int x, int y, Color32 color);
    // The pixels, rows bottom-up, width * height of them.
    std::span<const Color32> Pixels32() const { return pixels_; }
    std::vector<Color32> GetPixels32() const { return pixels_; }
    // Needs exactly width * height pixels (otherwise logged and ignored).
    void SetPixels32(std::span<const Color32> pixels);
    void Fill(Color32 color);
    // Changes the size (contents become transparent black).
    void Resize(int width, int height);
    // Takes the image's size and pixels and applies them; false (logged) when it is not valid.
    bool LoadImage(const Image& image);
    // The pixels as an image (rows top-down).
    Image ToImage() const;
    // Copies the pixels of `source` inside `rect` (texels, lower-left origin) into this texture's
    // CPU copy at (destX, destY); call Apply() to upload. What lies outside the source or beyond this
    // texture's edge is left out. Needs a GL context; false if it fails or there is nothing to copy.
    bool ReadPixels(const RenderTexture& source, const Rect& rect, int destX = 0, int destY = 0);

    // Uploads the CPU pixels (and rebuilds the mipmaps when the texture has them).
    void Apply();

private:
    unsigned int Realize() const override;

    std::vector<Color32> pixels_;
    bool mipmaps_ = false;
};

// One-pixel textures that shaders fall back on for an unset sampler: white, black, grey (0.5) and a
// flat normal ((0.5, 0.5, 1)).
const std::shared_ptr<Texture2D>& WhiteTexture();
const std::shared_ptr<Texture2D>& BlackTexture();
const std::shared_ptr<Texture2D>& GreyTexture();
const std::shared_ptr<Texture2D>& NormalTexture();

} // namespace jm
