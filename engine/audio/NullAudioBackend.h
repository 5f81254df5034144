#pragma once
// The silent output: no sound, but every voice keeps its clip's length on a clock, so a source is
// playing for as long as its clip would be heard.

#include "engine/audio/AudioBackend.h"

#include <functional>

namespace jm {

std::unique_ptr<AudioBackend> MakeNullAudioBackend(std::function<double()> clock);

} // namespace jm
