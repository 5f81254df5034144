// The save soak's driver (soak/run.sh, `make soak`):
//
//   soak_saves kills DIR CYCLES LANES GAME [OPTIONS...]
//       the real game (GAME with its OPTIONS, then --result-loop and a data folder) is started
//       CYCLES times, LANES at once on folders of their own, and killed with SIGKILL at a random
//       moment of its result saves: the picture file, then the record in the store. After each kill
//       the store must read cleanly, and the record and the newest picture must be the acknowledged
//       version (the last result the game logged as written) or the one being written.
//   soak_saves sweep DIR
//       truncations and byte flips at every offset of a real store, read by the game's own storage
//       code: no crash, an unreadable file kept aside byte for byte, the stored text of a record that
//       lost anything kept, and a usable record. (Thousands of cases: at a game start each, they
//       would take hours, so this part drives the storage code in-process.)
//
// Each ends with one summary line and exits non-zero on any failure.

#include "ResultLoop.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/image/Png.h"
#include "engine/platform/Preferences.h"
#include "game/profile/PlayerStorage.h"
#include "game/result/CaptureCamera.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <poll.h>
#include <random>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace jm;

namespace {

constexpr LevelNameType SoakLevel = LevelNameType::Pear; // what the game's result loop plays

fs::path StoreFile(const fs::path& dir) {
    return dir / Preferences::FileName;
}
fs::path PictureFile(const fs::path& dir) {
    return dir / ("ScreenshotPreview" + ToString(SoakLevel) + ".png");
}

// What the data folder must hold: a level entry with its stars (-1: no entry yet) and the newest
// result picture, by hash (none: no picture yet).
struct Version {
    int stars = -1;
    std::optional<std::uint64_t> picture; // unknown for a result not yet acknowledged
};

struct Disk {
    bool troubled = false; // the store or the record read with a warning or an error
    Version held;
    bool pictureUnreadable = false; // a picture file that does not decode
    std::string why;
};

Disk ReadDisk(const fs::path& dir) {
    Disk disk;
    Log::Sink previous = Log::SetSink([&](LogLevel level, std::string_view message) {
        if (level != LogLevel::Info) {
            disk.troubled = true;
            disk.why = std::string(message);
        }
    });
    {
        Preferences prefs(StoreFile(dir));
        PlayerStorage storage(&prefs);
        storage.LoadPlayer();
        if (const Screenshot* entry = storage.ConcretePlayer().FindLevelScreenshot(SoakLevel))
            disk.held.stars = entry->StarCount();
    }
    Log::SetSink(std::move(previous));
    if (fs::exists(PictureFile(dir))) {
        const auto picture = LoadPng(PictureFile(dir));
        if (picture && picture->width == capture::PictureSize && picture->height == capture::PictureSize)
            disk.held.picture = PictureHash(*picture);
        else
            disk.pictureUnreadable = true;
    }
    return disk;
}

struct KillCounts {
    int cycles = 0, torn = 0, lost = 0;
    int during = 0;     // kills while a result was being saved (taken, not yet acknowledged)
    int between = 0;    // kills that left the folder ahead of the acknowledged version
    int results = 0;    // results the game acknowledged
    int unverified = 0; // new pictures of results killed before their acknowledgement
};

// One lane: CYCLES times, the game is started on DIR with its result loop and killed with SIGKILL
// at a random moment of its saves; then the folder is checked against what the game logged.
KillCounts KillLane(const fs::path& dir, int cycles, const std::vector<std::string>& game, unsigned seed) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::mt19937 random(seed);
    KillCounts counts;
    Version acked; // the last acknowledged version (or what the folder held after the last kill)
    auto fault = [&](int& counter, int cycle, const std::string& what) {
        ++counter;
        std::fprintf(stderr, "soak kills: %s cycle %d: %s\n", dir.filename().c_str(), cycle, what.c_str());
    };
    for (int cycle = 0; cycle < cycles; ++cycle) {
        ++counts.cycles;
        const Version before = acked; // what the last check found
        int fds[2];
        if (::pipe(fds) != 0) std::exit(2);
        std::vector<std::string> args = game;
        args.insert(args.end(),
                    {"--result-loop", "--seed", std::to_string(random()), "--data-dir", dir.string()});
        const pid_t child = ::fork();
        if (child == 0) {
            ::dup2(fds[1], STDERR_FILENO);
            ::dup2(fds[1], STDOUT_FILENO);
            ::close(fds[0]);
            ::close(fds[1]);
            std::vector<char*> argv;
            for (std::string& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            std::_Exit(127);
        }
        ::close(fds[1]);

        // Read the game's log until the kill; the kill falls at a random moment after the first photo.
        using Clock = std::chrono::steady_clock;
        const auto started = Clock::now();
        std::optional<Clock::time_point> killAt;
        std::optional<Version> inFlight; // taken, not yet acknowledged
        std::string pending, gameTrouble;
        int heldStars = -2; // what the game says the record holds when it starts
        bool ended = false, killed = false;
        auto parse = [&](const std::string& line) {
            int n = 0, s = 0;
            unsigned long long h = 0;
            char level[64];
            if (std::sscanf(line.c_str(), "soak: record holds %63s with %d stars", level, &s) == 2) {
                heldStars = s;
            } else if (std::sscanf(line.c_str(), "soak: result %d taking (%d stars)", &n, &s) == 2) {
                inFlight = Version{s, std::nullopt};
                if (!killAt)
                    killAt = Clock::now() +
                             std::chrono::microseconds(std::uniform_int_distribution<int>(0, 600000)(random));
            } else if (std::sscanf(line.c_str(), "soak: result %d written (%d stars, picture %llx)", &n, &s,
                                   &h) == 3) {
                acked = Version{s, h};
                inFlight.reset();
                ++counts.results;
            } else if ((line.rfind("warning: ", 0) == 0 || line.rfind("error: ", 0) == 0) &&
                       (line.find("prefs") != std::string::npos || line.find("player") != std::string::npos ||
                        line.find("screenshot") != std::string::npos ||
                        line.find("png") != std::string::npos)) {
                gameTrouble = line;
            }
        };
        while (!ended) {
            const auto now = Clock::now();
            if (killAt && now >= *killAt && !killed) {
                ::kill(child, SIGKILL);
                killed = true;
                if (inFlight) ++counts.during;
            }
            if (!killAt && now - started > std::chrono::seconds(120)) {
                ::kill(child, SIGKILL);
                killed = true;
                fault(counts.torn, cycle, "the game took no photo within 120 s");
            }
            const int waitMs =
                killAt && !killed
                    ? static_cast<int>(
                          std::chrono::duration_cast<std::chrono::milliseconds>(*killAt - now).count()) +
                          1
                    : 100;
            pollfd pfd{fds[0], POLLIN, 0};
            if (::poll(&pfd, 1, std::max(waitMs, 0)) <= 0) continue;
            char buffer[4096];
            const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
            if (got <= 0) {
                ended = true; // the game is gone (killed, or ended by itself)
                break;
            }
            pending.append(buffer, static_cast<std::size_t>(got));
            for (std::size_t at; (at = pending.find('\n')) != std::string::npos;) {
                parse(pending.substr(0, at));
                pending.erase(0, at + 1);
            }
        }
        ::close(fds[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!killed || !WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL) {
            fault(counts.torn, cycle,
                  "the game ended by itself (wait status " + std::to_string(status) + ")");
            continue;
        }
        if (!gameTrouble.empty()) fault(counts.torn, cycle, "the game read trouble: " + gameTrouble);
        if (heldStars != -2 && heldStars != std::max(before.stars, 0))
            fault(counts.lost, cycle,
                  "the game read " + std::to_string(heldStars) + " stars, not the checked " +
                      std::to_string(before.stars));

        const Disk disk = ReadDisk(dir);
        const Version& held = disk.held;
        // The photo of a result not yet acknowledged has no hash in the log: it must decode, at its size.
        const bool pictureNew = inFlight && held.picture && held.picture != acked.picture;
        if (pictureNew) ++counts.unverified;
        const bool starsNew = inFlight && held.stars == inFlight->stars && held.stars != acked.stars;
        const bool entryNew = acked.stars < 0 && held.stars == 0; // the entry, before its stars
        if (disk.troubled || disk.pictureUnreadable) {
            fault(counts.torn, cycle,
                  disk.troubled ? "the store read with trouble: " + disk.why
                                : "the picture does not decode at its size");
        } else if ((held.picture != acked.picture && !pictureNew) ||
                   (held.stars != acked.stars && !starsNew && !(entryNew && pictureNew))) {
            // Neither the acknowledged version nor the one being written.
            fault(counts.lost, cycle,
                  "the folder holds " + std::to_string(held.stars) + " stars, acknowledged " +
                      std::to_string(acked.stars) +
                      (held.picture == acked.picture ? "" : ", another picture"));
        } else if ((starsNew || entryNew) && !pictureNew) {
            fault(counts.torn, cycle, "the record is ahead of its picture");
        }
        if (held.picture != acked.picture || held.stars != acked.stars) ++counts.between;
        acked = held;
    }
    return counts;
}

int Kills(const fs::path& dir, int cycles, int lanes, const std::vector<std::string>& game) {
    fs::create_directories(dir);
    lanes = std::clamp(lanes, 1, cycles);
    std::vector<std::pair<pid_t, int>> workers; // pid, pipe for its counts
    const unsigned seed = std::random_device{}();
    for (int lane = 0; lane < lanes; ++lane) {
        int fds[2];
        if (::pipe(fds) != 0) return 2;
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            const int share = cycles / lanes + (lane < cycles % lanes ? 1 : 0);
            const KillCounts c = KillLane(dir / ("lane" + std::to_string(lane)), share, game, seed + lane);
            if (::write(fds[1], &c, sizeof c) != sizeof c) std::_Exit(3);
            std::_Exit(0);
        }
        ::close(fds[1]);
        workers.emplace_back(pid, fds[0]);
    }
    KillCounts total;
    bool complete = true;
    for (const auto& [pid, fd] : workers) {
        KillCounts c;
        if (::read(fd, &c, sizeof c) == sizeof c) {
            total.cycles += c.cycles;
            total.torn += c.torn;
            total.lost += c.lost;
            total.during += c.during;
            total.between += c.between;
            total.results += c.results;
            total.unverified += c.unverified;
        } else {
            complete = false;
        }
        ::close(fd);
        ::waitpid(pid, nullptr, 0);
    }
    std::printf("soak kills: %d cycles, %d torn, %d lost (the game killed %d times while saving a result, "
                "%d times leaving the folder ahead of its log; %d results acknowledged, %d new pictures of "
                "unacknowledged results)%s\n",
                total.cycles, total.torn, total.lost, total.during, total.between, total.results,
                total.unverified,
                complete && total.cycles == cycles ? "" : "; FAILED (a lane did not finish)");
    return complete && total.cycles == cycles && total.torn == 0 && total.lost == 0 ? 0 : 1;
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
    // kills DIR CYCLES LANES GAME [GAME OPTIONS...]
    if (argc >= 6 && std::strcmp(argv[1], "kills") == 0)
        return Kills(argv[2], std::atoi(argv[3]), std::atoi(argv[4]),
                     std::vector<std::string>(argv + 5, argv + argc));
    if (argc >= 3 && std::strcmp(argv[1], "sweep") == 0) return Sweep(argv[2]);
    std::fprintf(stderr,
                 "usage: soak_saves kills DIR CYCLES LANES GAME [OPTIONS...] | soak_saves sweep DIR\n");
    return 2;
}
