/*
 * Owns the aligned float storage of an image and gives the CPU side access to it. Get, Set, Fill
 * and CopyFrom all reach the floats through Data(), which first flushes the backend named by
 * pending_, so they see finished results. That flush runs the backend's whole queue, not just the
 * work on this texture.
 */
#include "engine/compute/ComputeTexture.h"

#include "engine/compute/IComputeBackend.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>

namespace jm {
namespace {

constexpr std::align_val_t Alignment{64}; // one cache line; rows of multiples of 16 floats stay aligned

} // namespace

int ComputeFormatChannels(ComputeFormat format) {
    switch (format) {
    case ComputeFormat::R32F:
        return 1;
    case ComputeFormat::RG32F:
        return 2;
    case ComputeFormat::RGBA16F:
        return 4;
    }
    // Reached only by a value outside the enumerators, which is given the widest layout.
    return 4;
}

const char* ComputeFormatName(ComputeFormat format) {
    switch (format) {
    case ComputeFormat::R32F:
        return "R32F";
    case ComputeFormat::RG32F:
        return "RG32F";
    case ComputeFormat::RGBA16F:
        return "RGBA16F";
    }
    return "?";
}

// Memory from the aligned operator new[] must be released with the same alignment, so both sides
// use the one constant.
void ComputeTexture::AlignedDelete::operator()(float* p) const {
    ::operator delete[](p, Alignment);
}

ComputeTexture::ComputeTexture(int width, int height, ComputeFormat format)
    : format_(format), channels_(ComputeFormatChannels(format)) {
    if (width < 1 || height < 1 || width > MaxSize || height > MaxSize) {
        Log::Warning("compute: texture size %dx%d is outside 1..%d; clamped", width, height, MaxSize);
    }
    // The sizes are settled before FloatCount() is read, because the allocation is computed from
    // them.
    width_ = std::clamp(width, 1, MaxSize);
    height_ = std::clamp(height, 1, MaxSize);
    const std::size_t count = FloatCount();
    data_.reset(static_cast<float*>(::operator new[](count * sizeof(float), Alignment)));
    std::memset(data_.get(), 0, count * sizeof(float));
}

// Queued commands hold raw pointers into data_, so they must finish here, before the member is
// freed after this body.
ComputeTexture::~ComputeTexture() {
    Sync();
}

void ComputeTexture::FlushPending() const {
    pending_->Flush();
}

Vector4 ComputeTexture::Get(int x, int y) const {
    assert(x >= 0 && x < width_ && y >= 0 && y < height_ && "ComputeTexture::Get: texel outside the image");
    // In a two-channel image 100 texels wide, texel (5, 2) starts at float (2 * 100 + 5) * 2 =
    // 410. Floats 410 and 411 fill v[0] and v[1]; the rest stay zero.
    const float* t = Texel(x, y);
    Vector4 v(0.0f);
    for (int c = 0; c < channels_; ++c)
        v[c] = t[c];
    return v;
}

void ComputeTexture::Set(int x, int y, const Vector4& value) {
    assert(x >= 0 && x < width_ && y >= 0 && y < height_ && "ComputeTexture::Set: texel outside the image");
    float* t = Texel(x, y);
    for (int c = 0; c < channels_; ++c)
        t[c] = value[c];
}

void ComputeTexture::Fill(const Vector4& value) {
    float* p = Data();
    if (value == Vector4(0.0f)) { // all bits zero: the quick way
        std::memset(p, 0, FloatCount() * sizeof(float));
        return;
    }
    const std::size_t texels = static_cast<std::size_t>(width_) * height_;
    for (std::size_t i = 0; i < texels; ++i)
        for (int c = 0; c < channels_; ++c)
            p[i * channels_ + c] = value[c];
}

void ComputeTexture::CopyFrom(const ComputeTexture& source) {
    // memcpy must not be given overlapping ranges, so a self-copy stops here.
    if (&source == this) return;
    if (!SameShape(source)) {
        Log::Warning("compute: cannot copy a %dx%d %s texture into a %dx%d %s one", source.width_,
                     source.height_, ComputeFormatName(source.format_), width_, height_,
                     ComputeFormatName(format_));
        return;
    }
    std::memcpy(Data(), source.Data(), FloatCount() * sizeof(float));
}

} // namespace jm
