#pragma once
// The happy faces the Emoji effect throws: a 2 x 2 sheet drawn in code (smiling, grinning, heart
// eyes, laughing), each a round yellow face with shading, so that no font or image file is needed.

#include <memory>

namespace jm {

class Texture2D;

// The sheet, 256 x 256 with mipmaps, frames of 128 x 128 (frame 0 top left). Made once, shared.
std::shared_ptr<Texture2D> EmojiSheetTexture();

} // namespace jm
