#pragma once
// Reads content/sounds.json into the SoundsStorage and decodes its clips:
//   {"someSounds": [{"soundType": "ButtonClick", "soundVolume": 0.5,
//                    "audioClip": ["sounds/ButtonClick.ogg", "sounds/ButtonClick2.ogg"]}]}
// soundVolume is 0..1 (1 when absent); clip paths are relative to the content folder and stay inside
// it; every clip must decode (Ogg Vorbis, mono or stereo). A file listed twice is decoded once.
//
// Any failure stops the load with "file:line: message". A second entry for a type is allowed (the
// first one is used) and logged, as is a SoundType that has no entry (it plays nothing).

#include "game/services/SoundsStorage.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace jm::content {

constexpr const char* SoundsFile = "sounds.json";

// Reads contentDir/sounds.json. False with the first "file:line: message" in error; out is only
// written on success.
bool LoadSounds(const std::filesystem::path& contentDir, SoundsStorage& out, std::string& error);
// The same on the file's text; fileName names it in messages, clip paths are read from contentDir.
bool ParseSounds(std::string_view text, const std::string& fileName, const std::filesystem::path& contentDir,
                 SoundsStorage& out, std::string& error);

} // namespace jm::content
