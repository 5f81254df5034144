/*
 * Builds the list of sounds from JSON, decoding clips as it goes. LoadSounds reads the file and
 * ParseSounds does the rest: each entry is checked, its clips are fetched through a map of those
 * already decoded, and it joins a local list. Errors end the work and leave the storage unchanged,
 * while duplicate and missing sounds are only logged.
 */
#include "game/services/SoundsLoader.h"

#include "engine/audio/AudioClip.h"
#include "engine/core/Files.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <map>

namespace jm::content {
namespace {

namespace fs = std::filesystem;

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// A clip path must name a file inside the content folder: relative, without "..".
bool InsideContent(const fs::path& path) {
    // The root name test matters on Windows, where "C:a.ogg" counts as relative yet names a drive.
    // The ".." test looks at whole path parts, so "a..b.ogg" passes and "../a.ogg" does not.
    if (path.empty() || path.is_absolute() || path.has_root_name()) return false;
    return std::none_of(path.begin(), path.end(), [](const fs::path& part) { return part == ".."; });
}

} // namespace

bool ParseSounds(std::string_view text, const std::string& fileName, const fs::path& contentDir,
                 SoundsStorage& out, std::string& error) {
    JsonReader reader(text, fileName);
    const JsonNode root = reader.Root();
    if (root.Exists() && !root.IsObject()) root.Fail("the file should hold an object");

    std::vector<SomeSound> sounds;
    std::map<std::string, std::shared_ptr<const AudioClip>> decoded; // by path, each file once
    for (const JsonNode& e : root.Array("someSounds").Elements()) {
        if (!reader.Ok()) break;
        if (!e.IsObject()) {
            e.Fail("each entry of \"someSounds\" should be an object");
            break;
        }
        for (const auto& [key, node] : e.Members())
            if (key != "soundType" && key != "soundVolume" && key != "audioClip")
                node.Fail("unknown key " + Quoted(key));

        SomeSound sound;
        const std::string typeName = e.String("soundType");
        // Only a real string is looked up, so a missing or mistyped value is not also judged as a
        // sound name.
        if (e.Member("soundType").Exists() && e.Member("soundType").Value().is_string()) {
            const auto type = ParseEnum<SoundType>(typeName);
            // None is a valid enum name but stands for no sound, so it is refused as well.
            if (!type || *type == SoundType::None)
                e.Member("soundType")
                    .Fail(Quoted(typeName) + " is not a sound (ButtonClick, MainMelody, ...)");
            else
                sound.soundType = *type;
        }
        sound.soundVolume = e.FloatOr("soundVolume", 1.0f);
        if (sound.soundVolume < 0.0f || sound.soundVolume > 1.0f)
            e.Member("soundVolume").Fail("\"soundVolume\" should be within [0, 1]");

        for (const JsonNode& clipNode : e.Array("audioClip").Elements()) {
            const std::string relative = clipNode.AsString();
            // Also stops on errors from the fields above, before time is spent decoding.
            if (!reader.Ok()) break;
            if (!InsideContent(relative)) {
                clipNode.Fail(Quoted(relative) + " should be a path inside the content folder");
                break;
            }
            // Indexing adds a null pointer for a new path, so null means not decoded yet. When two
            // entries list the same path, the second finds the pointer set and shares the clip.
            auto& clip = decoded[relative];
            if (!clip) {
                std::string why;
                clip = AudioClip::LoadOgg(contentDir / relative, why);
                if (!clip) {
                    clipNode.Fail(Quoted(relative) + ": " + why);
                    break;
                }
            }
            sound.audioClip.push_back(clip);
        }
        // An entry with errors must not reach the duplicate check or the list.
        if (!reader.Ok()) break;

        if (std::any_of(sounds.begin(), sounds.end(),
                        [&](const SomeSound& s) { return s.soundType == sound.soundType; }))
            Log::Warning("content: %s:%d: a second %s sound; the first one is used", fileName.c_str(),
                         e.Line(), typeName.c_str());
        // A duplicate is stored too; GetConcreteSound returns the earlier one because it searches
        // from the front.
        sounds.push_back(std::move(sound));
    }

    if (!reader.Ok()) {
        error = reader.Error();
        return false;
    }
    for (int i = 1; i < EnumCount<SoundType>(); ++i) {
        const auto type = static_cast<SoundType>(i);
        if (std::none_of(sounds.begin(), sounds.end(),
                         [&](const SomeSound& s) { return s.soundType == type; }))
            Log::Warning("content: %s: no sound for %s; it plays nothing", fileName.c_str(),
                         ToString(type).c_str());
    }
    // Replaces the previous list as a whole, so entry pointers obtained before a reload must not
    // be kept.
    out.someSounds = std::move(sounds);
    return true;
}

bool LoadSounds(const fs::path& contentDir, SoundsStorage& out, std::string& error) {
    const fs::path path = contentDir / SoundsFile;
    std::optional<std::string> text = ReadFile(path);
    if (!text) {
        error = path.string() + ":1: cannot read the file";
        return false;
    }
    return ParseSounds(*text, path.string(), contentDir, out, error);
}

} // namespace jm::content
