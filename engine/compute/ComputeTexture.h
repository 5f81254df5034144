#pragma once
// A 2D float image that compute kernels read and write.
//
// Storage is one flat array of floats, rows bottom-up (row 0 is texture coordinate v = 0, as in GL),
// channels interleaved (texel (x, y) channel c at (y * width + x) * channels + c). Interleaved because
// the kernels touch every channel of a texel together: a bilinear tap of a velocity or colour texel is
// one contiguous load, and a stencil over a row is the same loop for one, two or four channels (the
// neighbour is simply `channels` floats away), which the compiler vectorises the same way. RGBA16F
// textures keep full floats on the CPU: converting to and from half precision on every access would
// cost more than it saves. Made once at full size, with zero contents; never resized.
// Shaders hold textures through Ref<ComputeTexture>, so a destroyed texture reads as unbound.
// Compute work may be queued (the CPU backend runs dispatches in batches): every access to the
// contents from here first finishes the queued work that touches this texture, and so does
// destroying it. So take Data() on the main thread, before handing the pointer to a parallel loop.

#include "engine/core/Object.h"
#include "engine/math/Math.h"

#include <cstddef>
#include <memory>

namespace jm {

class IComputeBackend;
class CpuComputeBackend;

enum class ComputeFormat {
    R32F,    // one float channel
    RG32F,   // two float channels
    RGBA16F, // four channels (half floats on the GPU, full floats here)
};

// Number of channels stored per texel.
int ComputeFormatChannels(ComputeFormat format);
const char* ComputeFormatName(ComputeFormat format);

class ComputeTexture : public Object {
public:
    static constexpr int MaxSize = 16384; // per side

    // A width x height image with every channel zero. A size outside 1..MaxSize is logged and clamped.
    ComputeTexture(int width, int height, ComputeFormat format);
    ~ComputeTexture() override;

    int Width() const { return width_; }
    int Height() const { return height_; }
    ComputeFormat Format() const { return format_; }
    int Channels() const { return channels_; }
    std::size_t FloatCount() const { return static_cast<std::size_t>(width_) * height_ * channels_; }
    bool SameShape(const ComputeTexture& other) const {
        return width_ == other.width_ && height_ == other.height_ && format_ == other.format_;
    }

    float* Data() {
        Sync();
        return data_.get();
    }
    const float* Data() const {
        Sync();
        return data_.get();
    }
    float* Row(int y) { return Data() + static_cast<std::size_t>(y) * width_ * channels_; }
    const float* Row(int y) const { return Data() + static_cast<std::size_t>(y) * width_ * channels_; }
    // The first channel of texel (x, y); the others follow it.
    float* Texel(int x, int y) { return Row(y) + static_cast<std::size_t>(x) * channels_; }
    const float* Texel(int x, int y) const { return Row(y) + static_cast<std::size_t>(x) * channels_; }

    // Texel (x, y) as a vector; channels the format lacks read as zero.
    Vector4 Get(int x, int y) const;
    // Writes the first Channels() components of `value` into texel (x, y).
    void Set(int x, int y, const Vector4& value);
    // Every texel = the first Channels() components of `value`.
    void Fill(const Vector4& value);
    // Copies the contents of a texture of the same size and format; anything else is logged and ignored.
    void CopyFrom(const ComputeTexture& source);

    // True while queued compute work still reads or writes this texture.
    bool Pending() const { return pending_ != nullptr; }

private:
    friend class CpuComputeBackend;

    void Sync() const {
        if (pending_) FlushPending();
    }
    void FlushPending() const;

    struct AlignedDelete {
        void operator()(float* p) const;
    };

    int width_ = 1;
    int height_ = 1;
    ComputeFormat format_ = ComputeFormat::R32F;
    int channels_ = 1;
    std::unique_ptr<float[], AlignedDelete> data_;

    // Kept by the backend whose queue holds work on this texture (null when there is none): the
    // latest queued command that writes it and the latest ones that read it around or anywhere.
    mutable IComputeBackend* pending_ = nullptr;
    mutable int lastWriter_ = -1;
    mutable int lastNearReader_ = -1;
    mutable int lastFarReader_ = -1;
};

} // namespace jm
