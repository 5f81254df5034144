// PNG decoding of arbitrary bytes: never a crash, and a decoded image is as large as it says.

#include "engine/image/Png.h"

#include "FuzzSupport.h"

#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace jm;
    fuzz::QuietLog();
    const auto image = DecodePng(std::span<const std::uint8_t>(data, size));
    if (!image) return 0;
    fuzz::Check(image->width > 0 && image->height > 0 && image->width <= MaxPngSide &&
                    image->height <= MaxPngSide,
                "sides within the limit");
    fuzz::Check(image->pixels.size() == static_cast<std::size_t>(image->width) * image->height * 4,
                "four bytes a pixel");
    return 0;
}
