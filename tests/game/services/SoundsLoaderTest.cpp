// The sounds file: the shipped one serves every sound, and each kind of mistake stops the load with
// its file and line.

#include "game/services/SoundsLoader.h"

#include "engine/audio/AudioClip.h"
#include "engine/core/Files.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace jm {
namespace {

namespace fs = std::filesystem;

// The environment variable wins over the path compiled in, so the tests can be pointed at another
// content folder without a rebuild.
fs::path ShippedContent() {
    const char* dir = std::getenv("JM_CONTENT_DIR");
    return dir ? dir : JM_SOURCE_CONTENT_DIR;
}

TEST(SoundsContent, TheShippedSoundsServeEverySoundType) {
    SoundsStorage storage;
    std::string error;
    test::LogCapture log;
    ASSERT_TRUE(content::LoadSounds(ShippedContent(), storage, error)) << error;
    // Second entries and missing types are logged without failing the load, so success alone would
    // not show them.
    EXPECT_TRUE(log.Lines().empty()) << testing::PrintToString(log.Lines());
    // Starts at 1 to leave out value 0. The cast relies on the enum values running without gaps up
    // to EnumCount.
    for (int i = 1; i < EnumCount<SoundType>(); ++i) {
        const auto type = static_cast<SoundType>(i);
        const SomeSound* sound = storage.GetConcreteSound(type);
        ASSERT_NE(sound, nullptr) << ToString(type);
        ASSERT_FALSE(sound->audioClip.empty()) << ToString(type);
        EXPECT_GT(sound->soundVolume, 0.0f) << ToString(type);
    }
    // Indexing is safe here because the loop has already asserted that the clip lists are not
    // empty.
    EXPECT_GT(storage.GetConcreteSound(SoundType::MainMelody)->audioClip[0]->Length(), 30.0f);
}

// Sets up a temporary content folder with one real clip and one file that exists but does not
// decode, so that a bad file and a missing one can be told apart.
class SoundsFile : public ::testing::Test {
protected:
    SoundsFile() {
        fs::create_directories(dir.Path() / "sounds");
        fs::copy_file(ShippedContent() / "sounds" / "ButtonClick.ogg", dir.Path() / "sounds" / "click.ogg");
        AtomicWriteFile(dir.Path() / "sounds" / "broken.ogg", "not a sound");
    }
    // The name passed here is the prefix of the messages. Results stay in the members, so a test
    // that parses repeatedly has to clear them in between.
    bool Parse(const std::string& text) {
        return content::ParseSounds(text, "sounds.json", dir.Path(), storage, error);
    }

    test::TempDir dir;
    SoundsStorage storage;
    std::string error;
};

TEST_F(SoundsFile, AFileListedTwiceIsDecodedOnceAndTheFirstEntryOfATypeWins) {
    test::LogCapture log;
    ASSERT_TRUE(Parse(R"({"someSounds": [
        {"soundType": "Box", "soundVolume": 0.25, "audioClip": ["sounds/click.ogg", "sounds/click.ogg"]},
        {"soundType": "Box", "audioClip": []}
    ]})"))
        << error;
    const SomeSound* box = storage.GetConcreteSound(SoundType::Box);
    ASSERT_NE(box, nullptr);
    EXPECT_FLOAT_EQ(box->soundVolume, 0.25f);
    ASSERT_EQ(box->audioClip.size(), 2u);
    // Compares pointers: both places share one decoded clip.
    EXPECT_EQ(box->audioClip[0], box->audioClip[1]);
    // The second entry is kept in the storage with the default volume of 1; it is the lookup that
    // prefers the first.
    EXPECT_FLOAT_EQ(storage.someSounds[1].soundVolume, 1.0f);
    EXPECT_TRUE(log.Contains("sounds.json:3: a second Box sound; the first one is used"));
    EXPECT_TRUE(log.Contains("no sound for ButtonClick"));
}

TEST_F(SoundsFile, MistakesStopTheLoadAtTheirLine) {
    struct Case {
        const char* entry;
        const char* message;
    };
    // A message has to be just a part of the error. The entry without "audioClip" is checked by
    // its line alone, while an empty list is accepted by the test above.
    const Case cases[] = {
        {R"({"soundType": "Boxx", "audioClip": []})", "sounds.json:2: \"Boxx\" is not a sound"},
        {R"({"soundType": "None", "audioClip": []})", "sounds.json:2: \"None\" is not a sound"},
        {R"({"soundType": "Box", "soundVolume": 1.5, "audioClip": []})",
         "sounds.json:2: \"soundVolume\" should be within [0, 1]"},
        {R"({"soundType": "Box", "audioClip": [], "loop": true})", "sounds.json:2: unknown key \"loop\""},
        {R"({"soundType": "Box"})", "sounds.json:2: "},
        {R"({"soundType": "Box", "audioClip": ["sounds/missing.ogg"]})",
         "sounds.json:2: \"sounds/missing.ogg\": cannot read the file"},
        {R"({"soundType": "Box", "audioClip": ["sounds/broken.ogg"]})",
         "sounds.json:2: \"sounds/broken.ogg\": not an Ogg Vorbis stream"},
        {R"({"soundType": "Box", "audioClip": ["../secret.ogg"]})",
         "sounds.json:2: \"../secret.ogg\" should be a path inside the content folder"},
        {R"({"soundType": "Box", "audioClip": ["/etc/passwd"]})",
         "should be a path inside the content folder"},
        {R"("Box")", "sounds.json:2: each entry of \"someSounds\" should be an object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        // Cleared for each case, so that an error left from the case before cannot satisfy the
        // search.
        storage.someSounds.clear();
        error.clear();
        EXPECT_FALSE(Parse(std::string("{\"someSounds\": [\n") + c.entry + "\n]}"));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        // A rejected file must not leave entries behind.
        EXPECT_TRUE(storage.someSounds.empty());
    }
    EXPECT_FALSE(Parse("{\"someSounds\": [}"));
    EXPECT_NE(error.find("sounds.json:1: "), std::string::npos) << error;
    EXPECT_FALSE(content::LoadSounds(dir.Path() / "nowhere", storage, error));
    EXPECT_NE(error.find("sounds.json:1: cannot read the file"), std::string::npos) << error;
}

} // namespace
} // namespace jm
