// The real program, launched and quitted at chosen frames over a stored player record: the record is
// never lost, and a quit during the loading bar leaves the stored file exactly as it was.

#include "engine/core/Files.h"
#include "engine/platform/Preferences.h"
#include "game/profile/Player.h"
#include "game/profile/PlayerStorage.h"
#include "support/TempDir.h"

#include <cstdlib>
#include <future>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#ifndef JM_APP_BINARY
#error "JM_APP_BINARY names the game program (tests/CMakeLists.txt)"
#endif

namespace jm {
namespace {

// One run of the program: extra arguments appended as they stand, and the frame count after which
// it quits. At 0.02 s a frame, 60 frames are 1.2 s, still inside the 2.5 s loading bar, and 160
// are 3.2 s, past it.
struct Launch {
    const char* args;
    int frames;
    bool untouched; // the stored file must stay byte for byte as it was
};

std::string StoredText() {
    Player player;
    // ChangeCoins takes a difference, so subtracting the current balance lands on 777 whatever a
    // new player starts with.
    player.ChangeCoins(777 - player.PlayerCoins());
    player.AddLevelScreenshot(LevelNameType::Pear, nullptr);
    player.FindLevelScreenshot(LevelNameType::Pear)->SetStarCount(3);
    player.AddLevelScreenshot(LevelNameType::Cat, nullptr);
    player.FindLevelScreenshot(LevelNameType::Cat)->SetStarCount(1);
    return player.ToJson();
}

TEST(RecordSurvivesLaunch, LaunchingAndQuittingNeverLosesTheStoredRecord) {
    // 0.02 s frames: the loading bar (2.5 s) is full after 125 frames.
    const Launch launches[] = {
        {"", 1, true},
        {"", 60, true},
        {"", 160, false},
        {"--level Cat", 30, false},
    };
    // Declared before the futures, so destroyed after them: a future from std::async waits in its
    // destructor, and even an early return from a failed ASSERT keeps the directories until the
    // programs have ended.
    std::vector<std::unique_ptr<test::TempDir>> dirs;
    std::vector<std::string> before;
    std::vector<std::future<int>> runs;
    for (const Launch& l : launches) {
        dirs.push_back(std::make_unique<test::TempDir>());
        const auto& dir = dirs.back()->Path();
        {
            // The inner scope ends this object before the file is read back and before the program
            // opens the same file.
            Preferences prefs(dir / Preferences::FileName);
            prefs.SetString(PlayerStorage::DefaultSaveKey, StoredText());
        }
        // Taken before the launch, as the running program may rewrite the file.
        before.push_back(*ReadFile(dir / Preferences::FileName));
        const std::string command = std::string(JM_APP_BINARY) + " --headless --fixed-dt 0.02 --frames " +
                                    std::to_string(l.frames) + " --data-dir " + dir.string() + " " + l.args +
                                    " > " + (dir / "out.txt").string() + " 2>&1";
        // The launches run side by side. The command is captured by value because the local string
        // is gone at the end of the iteration.
        runs.push_back(std::async(std::launch::async, [command] { return std::system(command.c_str()); }));
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const Launch& l = launches[i];
        const auto& dir = dirs[i]->Path();
        SCOPED_TRACE(std::string("--frames ") + std::to_string(l.frames) + " " + l.args);
        // get() waits for the program to end, so the file read below is in its final state.
        EXPECT_EQ(runs[i].get(), 0) << ReadFile(dir / "out.txt").value_or("");
        const std::string after = ReadFile(dir / Preferences::FileName).value_or("");
        if (l.untouched) {
            EXPECT_EQ(after, before[i]);
            continue;
        }
        // Past the loading bar the program may write the file again, so only the record's content
        // is compared, not the bytes.
        Preferences prefs(dir / Preferences::FileName);
        std::string error;
        std::vector<std::string> problems;
        auto player = Player::FromJson(prefs.GetString(PlayerStorage::DefaultSaveKey), error, problems);
        ASSERT_TRUE(player) << error;
        EXPECT_EQ(player->PlayerCoins(), 777);
        ASSERT_EQ(player->LevelScreenshots().size(), 2u);
        EXPECT_EQ(player->FindLevelScreenshot(LevelNameType::Pear)->StarCount(), 3);
    }
}

} // namespace
} // namespace jm
