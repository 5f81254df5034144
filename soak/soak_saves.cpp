// Drives the game's own save code (PlayerStorage over Preferences for the record, SavePng for the
// result picture) to soak it:
//
//   soak_saves kills DIR CYCLES   a child process records results as fast as it can and is killed
//                                 with SIGKILL at a random moment; after each kill the store, the
//                                 record and the newest picture must be the old or the new version
//                                 and no acknowledged result may be missing.
//   soak_saves sweep DIR          truncations and byte flips at every offset of a real store: no
//                                 crash, an unreadable file kept aside byte for byte, the stored
//                                 text of a record that lost anything kept, and a usable record.
//
// Each ends with one summary line and exits non-zero on any failure.

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/image/Png.h"
#include "engine/platform/Preferences.h"
#include "game/profile/PlayerStorage.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace jm;

namespace {

constexpr int StartCoins = 5000; // a new record's balance; the soak counts results in the coins

fs::path StoreFile(const fs::path& dir) {
    return dir / Preferences::FileName;
}
fs::path PictureFile(const fs::path& dir) {
    return dir / "ScreenshotPreviewPear.png";
}

LevelNameType LevelOf(int result) {
    return static_cast<LevelNameType>(result % EnumCount<LevelNameType>());
}

// A small picture whose first pixel spells the result number.
Image PictureOf(int result) {
    Image image(16, 16);
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        image.pixels[i] = static_cast<std::uint8_t>(result & 0xFF);
        image.pixels[i + 1] = static_cast<std::uint8_t>((result >> 8) & 0xFF);
        image.pixels[i + 2] = static_cast<std::uint8_t>((result >> 16) & 0xFF);
        image.pixels[i + 3] = 255;
    }
    return image;
}

int ResultOfPicture(const Image& image) {
    return image.pixels[0] | (image.pixels[1] << 8) | (image.pixels[2] << 16);
}

// The child: records results one after another, the picture first and then the record (as the game
// does), and acknowledges each on the pipe once both are written.
[[noreturn]] void RecordForever(const fs::path& dir, int ackFd) {
    Preferences prefs(StoreFile(dir));
    PlayerStorage storage(&prefs);
    storage.LoadPlayer();
    for (int result = storage.ConcretePlayer().PlayerCoins() - StartCoins + 1;; ++result) {
        if (!SavePng(PictureFile(dir), PictureOf(result))) std::_Exit(3);
        storage.ConcretePlayer().ChangeCoins(1);
        storage.AddLevelScreenshot(LevelOf(result), nullptr);       // saves
        storage.SetLevelStarCount(LevelOf(result), 1 + result % 3); // saves again
        if (::write(ackFd, &result, sizeof result) != sizeof result) std::_Exit(4);
    }
}

struct Disk {
    bool readable = false; // the store, the record and the picture all read without trouble
    int recordResult = -1;
    int pictureResult = -1;
    bool hasAckedEntry = false;
    std::string why;
};

Disk ReadDisk(const fs::path& dir, int lastAck) {
    Disk disk;
    bool troubled = false;
    Log::Sink previous = Log::SetSink([&](LogLevel level, std::string_view message) {
        if (level != LogLevel::Info) {
            troubled = true;
            disk.why = std::string(message);
        }
    });
    {
        Preferences prefs(StoreFile(dir));
        PlayerStorage storage(&prefs);
        storage.LoadPlayer();
        disk.recordResult = storage.ConcretePlayer().PlayerCoins() - StartCoins;
        const Screenshot* entry = storage.ConcretePlayer().FindLevelScreenshot(LevelOf(lastAck));
        disk.hasAckedEntry = lastAck <= 0 || entry != nullptr;
    }
    Log::SetSink(std::move(previous));
    const auto picture = LoadPng(PictureFile(dir));
    if (picture) disk.pictureResult = ResultOfPicture(*picture);
    if (!picture && lastAck > 0) disk.why = "the result picture does not read";
    disk.readable = !troubled && (picture || lastAck <= 0);
    return disk;
}

int Kills(const fs::path& dir, int cycles) {
    fs::create_directories(dir);
    for (const auto& entry : fs::directory_iterator(dir))
        fs::remove_all(entry.path());
    std::mt19937 random(std::random_device{}());
    int torn = 0, lost = 0, midWrite = 0;
    int lastAck = 0;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        int fds[2];
        if (::pipe(fds) != 0) return 2;
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(fds[0]);
            RecordForever(dir, fds[1]);
        }
        ::close(fds[1]);
        // Let it record a result or two (each is several flushed writes), then kill it somewhere.
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(500, 100000)(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        int ack = 0;
        while (::read(fds[0], &ack, sizeof ack) == sizeof ack)
            lastAck = ack;
        ::close(fds[0]);
        if (!WIFSIGNALED(status)) {
            std::fprintf(stderr, "soak kills: cycle %d: the recorder stopped by itself (status %d)\n", cycle,
                         status);
            ++torn;
            continue;
        }
        const Disk disk = ReadDisk(dir, lastAck);
        // The record is the acknowledged version or the one after it; the picture is written first,
        // so it is the record's version or one ahead.
        const bool recordOk = disk.recordResult == lastAck || disk.recordResult == lastAck + 1;
        const bool pictureOk = lastAck <= 0 || disk.pictureResult == disk.recordResult ||
                               disk.pictureResult == disk.recordResult + 1;
        if (disk.recordResult != lastAck || disk.pictureResult != disk.recordResult) ++midWrite;
        if (!disk.readable || !pictureOk || disk.recordResult > lastAck + 1) {
            ++torn;
            std::fprintf(stderr, "soak kills: cycle %d: torn (acknowledged %d, record %d, picture %d) %s\n",
                         cycle, lastAck, disk.recordResult, disk.pictureResult, disk.why.c_str());
        }
        if (disk.recordResult < lastAck || !disk.hasAckedEntry) {
            ++lost;
            std::fprintf(stderr, "soak kills: cycle %d: acknowledged result %d lost (record %d)\n", cycle,
                         lastAck, disk.recordResult);
        }
        (void)recordOk;
        lastAck = std::max(lastAck, disk.recordResult);
    }
    std::printf("soak kills: %d cycles, %d torn, %d lost (%d kills left a save half done, %d results "
                "recorded)\n",
                cycles, torn, lost, midWrite, lastAck);
    return torn == 0 && lost == 0 ? 0 : 1;
}

// A real store: a record with results, written by the game's own code.
std::string RealStore(const fs::path& dir) {
    fs::create_directories(dir);
    Preferences prefs(StoreFile(dir));
    PlayerStorage storage(&prefs);
    storage.LoadPlayer();
    for (int level : {0, 3, 7, 19}) {
        storage.AddLevelScreenshot(static_cast<LevelNameType>(level), nullptr);
        storage.SetLevelStarCount(static_cast<LevelNameType>(level), 1 + level % 3);
    }
    storage.ConcretePlayer().SetMusicStatus(false);
    storage.SavePlayer();
    prefs.SetString("RenderQuality", "auto");
    return *ReadFile(StoreFile(dir));
}

int Sweep(const fs::path& dir) {
    fs::remove_all(dir);
    const std::string original = RealStore(dir / "real");
    int cases = 0, failures = 0, asideCount = 0, recordCopies = 0;
    const fs::path scratch = dir / "case";
    auto check = [&](const std::string& bytes, const std::string& what) {
        ++cases;
        fs::remove_all(scratch);
        fs::create_directories(scratch);
        {
            std::FILE* f = std::fopen(StoreFile(scratch).c_str(), "wb");
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        std::vector<std::string> lines;
        Log::Sink previous = Log::SetSink([&](LogLevel, std::string_view m) { lines.emplace_back(m); });
        std::string failure;
        {
            Preferences prefs(StoreFile(scratch));
            PlayerStorage storage(&prefs);
            storage.LoadPlayer();
            // Whatever was lost from the record must survive as its stored text.
            const std::string stored = prefs.GetString(PlayerStorage::DefaultSaveKey);
            storage.SavePlayer();
            bool copied = false;
            for (const std::string& line : lines)
                if (auto at = line.find("\"_playerSave.unreadable-"); at != std::string::npos) {
                    const std::string key = line.substr(at + 1, line.find('"', at + 1) - at - 1);
                    copied = prefs.GetString(key) == stored;
                    if (!copied) failure = "the record's copy differs from its stored text";
                    ++recordCopies;
                }
            // A usable record: it saves and reads back without any problem.
            std::string error;
            std::vector<std::string> problems;
            auto back = Player::FromJson(prefs.GetString(PlayerStorage::DefaultSaveKey), error, problems);
            if (!back || !problems.empty()) failure = "the record saved after the load does not read back";
        }
        Log::SetSink(std::move(previous));
        // An unreadable store is moved aside exactly as it was.
        for (const auto& entry : fs::directory_iterator(scratch))
            if (entry.path().filename().string().find(".corrupt-") != std::string::npos) {
                ++asideCount;
                if (ReadFile(entry.path()) != bytes) failure = "the store moved aside differs from the file";
            }
        if (!failure.empty()) {
            ++failures;
            std::fprintf(stderr, "soak sweep: %s: %s\n", what.c_str(), failure.c_str());
        }
    };
    for (std::size_t offset = 0; offset < original.size(); ++offset) {
        check(original.substr(0, offset), "truncated at " + std::to_string(offset));
        for (unsigned char mask : {0x01, 0x20, 0xFF}) {
            std::string flipped = original;
            flipped[offset] = static_cast<char>(flipped[offset] ^ mask);
            check(flipped, "byte " + std::to_string(offset) + " ^ " + std::to_string(mask));
        }
    }
    std::printf("soak sweep: %d cases over %zu offsets, 0 crashes, %d failed (%d stores kept aside, %d "
                "records kept)\n",
                cases, original.size(), failures, asideCount, recordCopies);
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::strcmp(argv[1], "kills") == 0) return Kills(argv[2], std::atoi(argv[3]));
    if (argc >= 3 && std::strcmp(argv[1], "sweep") == 0) return Sweep(argv[2]);
    std::fprintf(stderr, "usage: soak_saves kills DIR CYCLES | soak_saves sweep DIR\n");
    return 2;
}
