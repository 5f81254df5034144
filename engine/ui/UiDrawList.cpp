/*
 * Flattens quads into one vertex array and one index array, and cuts the indices into batches as
 * the quads arrive. SetClip sets a state that applies to the AddQuad calls after it, and AddQuad
 * either extends the last batch or opens another. Since only the last batch can grow, the indices
 * keep the order in which the quads were added.
 */
#include "engine/ui/UiDrawList.h"

namespace jm {

void UiDrawList::Clear() {
    vertices_.clear();
    indices_.clear();
    batches_.clear();
    clipped_ = false;
}

void UiDrawList::SetClip(const UiRect* clip) {
    clipped_ = clip != nullptr;
    if (clip) clip_ = *clip;
}

void UiDrawList::AddQuad(const UiQuad& q) {
    if (clipped_ && clip_.Empty()) return; // wholly clipped away
    // Only sprite quads care which texture is bound; the others join any batch.
    const bool textured = q.content == UiContent::Texture;
    // A batch holds one sprite texture, 0 until a sprite joins. A glyph, sprite 7 and another
    // glyph share a batch whose texture goes from 0 to 7; a sprite 9 after them opens a new one.
    const bool sameTexture =
        !textured || batches_.empty() || batches_.back().texture == 0 || batches_.back().texture == q.texture;
    // clip_ keeps its old rectangle after SetClip(nullptr), so it is compared only while clipping
    // is on.
    const bool sameClip = !batches_.empty() && batches_.back().clipped == clipped_ &&
                          (!clipped_ || batches_.back().clip == clip_);
    const bool plain = q.content == UiContent::Solid;
    if (batches_.empty() || !sameClip || !sameTexture || batches_.back().plain != plain) {
        UiBatch b;
        b.texture = textured ? q.texture : 0;
        b.textureVersion = textured ? q.textureVersion : 0;
        b.clipped = clipped_;
        b.clip = clip_;
        b.plain = plain;
        b.firstIndex = static_cast<std::uint32_t>(indices_.size());
        batches_.push_back(b);
    } else if (textured) {
        batches_.back().texture = q.texture;
        batches_.back().textureVersion = q.textureVersion;
    }
    // Indices count from the start of the whole array: the second quad has base 4 and adds 4, 5,
    // 6, 4, 6, 7.
    const auto base = static_cast<std::uint32_t>(vertices_.size());
    for (int i = 0; i < 4; ++i) {
        UiVertex v;
        v.x = q.corners[i].x;
        v.y = q.corners[i].y;
        v.u = q.uv[i].x;
        v.v = q.uv[i].y;
        v.color = q.colors[i];
        v.lx = q.local[i].x;
        v.ly = q.local[i].y;
        v.hw = q.halfSize.x;
        v.hh = q.halfSize.y;
        v.radius = q.radius;
        v.outline = q.outline;
        v.softness = q.softness;
        v.fillLimit = q.fillLimit;
        v.outlineColor = q.outlineColor;
        v.shape = static_cast<std::uint8_t>(q.shape);
        v.content = static_cast<std::uint8_t>(q.content);
        v.pad0 = v.pad1 = 0;
        vertices_.push_back(v);
    }
    for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
        indices_.push_back(base + i);
    batches_.back().indexCount += 6;
}

} // namespace jm
