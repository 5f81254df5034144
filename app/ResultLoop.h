#pragma once
// --result-loop: the started level is finished over and over, as its end would finish it: the
// capture camera's photo is written as the level's picture file, the record gets the level's entry
// and then its stars, each saved at once through the game's own storage. A few frames of dye go into
// a piece before each photo, so that no two pictures are alike. For the kill soak (soak/): it kills
// the game at random moments of these writes and checks the files against what the game logged:
//     soak: record holds LEVEL with S stars                (once, when the record has been read)
//     soak: result N taking (S stars)                      (before the photo)
//     soak: result N written (S stars, picture HASH)       (picture and record both saved)
// HASH is PictureHash of the picture's pixels as the file holds them (16 hexadecimal digits). The
// photo is read back and saturated after the frame that takes it, so its hash is known only with the
// acknowledgement.

#include "engine/core/Component.h"
#include "engine/image/Image.h"

#include <cstdint>

namespace jm {

struct GameAssets;

// FNV-1a over the picture's size and RGBA bytes.
std::uint64_t PictureHash(const Image& image);

class ResultLoop : public Component {
public:
    GameAssets* assets = nullptr;
    // Frames of dye before each photo: the painter shows a frame's painting one frame later, so one
    // frame alone would leave the first photo of a run without its dye (the same picture every run).
    int paintFrames = 3;

    void Update() override;
    void OnDisable() override;

private:
    void Take();

    bool announced_ = false;
    bool saving_ = false;
    int painting_ = 0; // frames of dye still to go before the next photo
    int taken_ = 0;
    int nextStars_ = 1;
};

} // namespace jm
