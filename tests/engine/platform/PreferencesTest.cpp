/*
 * Tests a key-value store that writes itself to a JSON file as values are set, mostly by changing
 * it through one object and reading it back through a second one on the same path, so that values
 * have to travel over the disk. Damaged, missing and special files are planted by hand to follow
 * the recovery: the unreadable file is moved aside under a .corrupt- name, the backup takes over,
 * and without a usable backup the store starts empty. A fixture clears the process-wide data
 * folder and default store around the tests that use them. The last test kills a saving child
 * process again and again and checks that the file still holds a whole record.
 */
#include "engine/platform/Preferences.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/platform/DataFolder.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace jm {
namespace {

namespace fs = std::filesystem;

// Goes past the store on purpose, so no backup is made and the bytes land as given. The temporary
// stream is closed at the end of the statement, which means the contents are in the file when the
// function returns.
void WritePlain(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Looks at names only and opens nothing, so it also works when the file moved aside is a fifo or a
// link to a device. The result is sorted because a directory is listed in no particular order.
std::vector<fs::path> CorruptCopies(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().find(".corrupt-") != std::string::npos)
            found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    return found;
}

TEST(PreferencesTest, ValuesPersistAsTheyAreSet) {
    test::TempDir dir;
    const fs::path file = dir.Path() / "prefs.json";
    {
        // The scope ends this store before the second one opens the file, so the values below can
        // only come from disk.
        Preferences prefs(file);
        EXPECT_FALSE(fs::exists(file)); // nothing written before the first change
        prefs.SetString("PlayerData", "{\"levels\": [1, 2]}");
        prefs.SetString("empty", "");
        prefs.SetString("unicode", "gr\xC3\xBC\xC3\x9F dich \xF0\x9F\x8D\xAE");
        prefs.SetInt("sound", 1);
        prefs.SetInt("lowest", INT32_MIN);
        // 0.1 has no exact binary form, so the file needs enough digits to bring back the
        // identical float; the tiny value does the same at the lower end of the normal range.
        prefs.SetFloat("volume", 0.1f);
        prefs.SetFloat("tiny", 1.17549435e-38f);
        prefs.SetInt("gone", 5);
        prefs.DeleteKey("gone");
        // No Save(): every change is on disk already.
    }
    Preferences prefs(file);
    EXPECT_EQ(prefs.GetString("PlayerData"), "{\"levels\": [1, 2]}");
    EXPECT_TRUE(prefs.HasKey("empty"));
    // An empty string is a stored value and wins over the fallback.
    EXPECT_EQ(prefs.GetString("empty", "fallback"), "");
    EXPECT_EQ(prefs.GetString("unicode"), "gr\xC3\xBC\xC3\x9F dich \xF0\x9F\x8D\xAE");
    EXPECT_EQ(prefs.GetInt("sound"), 1);
    EXPECT_EQ(prefs.GetInt("lowest"), INT32_MIN);
    EXPECT_EQ(prefs.GetFloat("volume"), 0.1f); // exactly the same float
    EXPECT_EQ(prefs.GetFloat("tiny"), 1.17549435e-38f);
    EXPECT_FALSE(prefs.HasKey("gone"));
    // A key of another type answers with the fallback.
    EXPECT_EQ(prefs.GetInt("PlayerData", -1), -1);
    // An int is not converted on the way out, even though 1 would fit in a float.
    EXPECT_EQ(prefs.GetFloat("sound", 2.0f), 2.0f);
    EXPECT_EQ(prefs.GetString("volume", "none"), "none");
    EXPECT_EQ(prefs.GetInt("absent", 7), 7);
    EXPECT_TRUE(prefs.Save());
}

TEST(PreferencesTest, ChangingTheTypeOfAKeyReplacesIt) {
    test::TempDir dir;
    Preferences prefs(dir.Path() / "prefs.json");
    prefs.SetInt("key", 3);
    prefs.SetString("key", "three");
    // The first store is still open here, so the change must have reached the file when it was
    // set, not at destruction.
    Preferences reread(dir.Path() / "prefs.json");
    EXPECT_EQ(reread.GetString("key"), "three");
    EXPECT_EQ(reread.GetInt("key", -1), -1);
}

TEST(PreferencesTest, ValuesThatCannotBeStoredAreRefused) {
    test::TempDir dir;
    test::LogCapture log;
    Preferences prefs(dir.Path() / "prefs.json");
    prefs.SetFloat("volume", 0.5f);
    // The next four calls are each refused with one log line: JSON has no form for NaN or
    // infinity, FF FE is not valid UTF-8, and C3 begins a two-byte character that never ends. The
    // 0.5 set before must survive, in memory and in the file.
    prefs.SetFloat("volume", std::nanf(""));
    prefs.SetFloat("volume", INFINITY);
    prefs.SetString("bytes", std::string("\xFF\xFE", 2));
    prefs.SetString(std::string("\xC3", 1), "key is cut in half");
    EXPECT_EQ(prefs.GetFloat("volume"), 0.5f);
    EXPECT_FALSE(prefs.HasKey("bytes"));
    EXPECT_EQ(log.Lines().size(), 4u);
    Preferences reread(dir.Path() / "prefs.json");
    EXPECT_EQ(reread.GetFloat("volume"), 0.5f);
}

TEST(PreferencesTest, TheBackupHoldsThePreviousVersion) {
    test::TempDir dir;
    Preferences prefs(dir.Path() / "prefs.json");
    prefs.SetInt("level", 1);
    EXPECT_FALSE(fs::exists(prefs.BackupPath())); // nothing to back up yet
    // Each write first keeps the file as it stood, so the backup runs one write behind: after 2 it
    // holds 1, after 3 it holds 2.
    prefs.SetInt("level", 2);
    prefs.SetInt("level", 3);
    EXPECT_EQ(Preferences(prefs.BackupPath()).GetInt("level"), 2);
    EXPECT_EQ(Preferences(prefs.FilePath()).GetInt("level"), 3);
}

// Each case leaves an unreadable prefs.json next to a good backup.
TEST(PreferencesTest, AnUnreadableFileIsMovedAsideAndTheBackupUsed) {
    // Takes the text of a real store, so that the truncated case is cut from the genuine format.
    // It is returned by value because the scratch folder is gone once the lambda ends.
    const std::string valid = [] {
        test::TempDir scratch;
        Preferences prefs(scratch.Path() / "prefs.json");
        prefs.SetString("PlayerData", "a record of some length, to be cut short");
        prefs.SetInt("stars", 42);
        return *ReadFile(prefs.FilePath());
    }();
    struct Case {
        const char* name;
        std::string contents;
    };
    // The garbage string needs its explicit length of 12, since it starts with a zero byte. A
    // newer version number counts as unreadable too, although the JSON is well formed. The last
    // case opens 100000 arrays inside each other, enough to exhaust the stack of a parser that
    // recurses without a limit.
    const Case cases[] = {
        {"truncated", valid.substr(0, valid.size() / 2)},
        {"empty", ""},
        {"garbage", std::string("\x00\x01\x02 not json", 12)},
        {"not a store", "[1, 2, 3]"},
        {"wrong entry", R"({"version": 1, "values": {"stars": {"type": "int", "value": "many"}}})"},
        {"newer format", R"({"version": 2, "values": {}})"},
        {"nested too deep", std::string(100000, '[') + std::string(100000, ']')},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        const fs::path file = dir.Path() / "prefs.json";
        {
            Preferences prefs(file);
            prefs.SetInt("stars", 7); // becomes the backup
            // Leaves 8 in the file and 7 in the backup, so reading 7 later proves which of the two
            // was used.
            prefs.SetInt("stars", 8);
        }
        WritePlain(file, c.contents);

        test::LogCapture log;
        Preferences prefs(file);
        EXPECT_EQ(prefs.GetInt("stars"), 7) << c.name;
        EXPECT_TRUE(log.Contains("prefs: prefs.json cannot be read")) << c.name;
        EXPECT_TRUE(log.Contains("using the backup prefs.json.bak")) << c.name;

        std::vector<fs::path> aside = CorruptCopies(dir.Path());
        // Has to stop the test here, because the next line takes the first element.
        ASSERT_EQ(aside.size(), 1u) << c.name;
        EXPECT_EQ(ReadFile(aside[0]), c.contents) << c.name; // kept exactly as it was
        // The recovered version is back under the real name.
        EXPECT_EQ(Preferences(file).GetInt("stars"), 7) << c.name;
    }
}

TEST(PreferencesTest, AStoreThatIsNoRegularFileIsMovedAsideUnread) {
    // Reading either of these would hang the test: opening a fifo waits for a writer, and
    // /dev/zero never reaches an end. The first letter tells the fifo from the path, which serves
    // as the link's target.
    for (const char* kind : {"fifo", "/dev/zero"}) {
        test::TempDir dir;
        const fs::path file = dir.Path() / "prefs.json";
        if (kind[0] == 'f') {
            ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
        } else {
            fs::create_symlink(kind, file);
        }
        test::LogCapture log;
        Preferences prefs(file);
        EXPECT_TRUE(log.Contains("prefs: prefs.json cannot be read")) << kind;
        EXPECT_EQ(CorruptCopies(dir.Path()).size(), 1u) << kind;
        // The name is free again after the move, so this save has to create an ordinary file
        // there.
        prefs.SetInt("stars", 3);
        EXPECT_EQ(Preferences(file).GetInt("stars"), 3) << kind;
    }
}

// Loading and saving used to be quadratic in the number of keys.
TEST(PreferencesTest, AStoreWithManyKeysRoundTrips) {
    test::TempDir dir;
    const fs::path file = dir.Path() / "prefs.json";
    std::string text = R"({"version": 1, "values": {)";
    const int n = 50000;
    // Builds the text directly because setting 50000 keys through the store would write the file
    // 50000 times. Key k0 holds 0, k1 holds 1 and so on, with a comma before every entry but the
    // first.
    for (int i = 0; i < n; ++i)
        text += (i ? "," : "") + std::string("\"k") + std::to_string(i) + R"(": {"type": "int", "value": )" +
                std::to_string(i) + "}";
    text += "}}";
    WritePlain(file, text);
    Preferences prefs(file);
    EXPECT_EQ(prefs.GetInt("k0", -1), 0);
    EXPECT_EQ(prefs.GetInt("k49999", -1), 49999);
    // A single change writes the whole store again, so the other keys must come through it as
    // well.
    prefs.SetInt("k1", -1);
    Preferences again(file);
    EXPECT_EQ(again.GetInt("k1"), -1);
    EXPECT_EQ(again.GetInt("k49998"), 49998);
}

TEST(PreferencesTest, CorruptCopiesAreNeverWrittenOver) {
    test::TempDir dir;
    const fs::path file = dir.Path() / "prefs.json";
    test::LogCapture log;
    // Two broken files within the same second, no backup.
    WritePlain(file, "{broken one");
    Preferences first(file);
    EXPECT_FALSE(first.HasKey("anything"));
    first.SetInt("after", 1);
    WritePlain(file, "{broken two");
    WritePlain(first.BackupPath(), "{broken backup");
    // Finds both its file and its backup broken and moves both aside, which makes three copies in
    // quick succession. Their names must differ, or one would replace another.
    Preferences second(file);
    EXPECT_TRUE(log.Contains("starting empty"));
    second.SetInt("after", 2);

    std::vector<std::string> contents;
    for (const fs::path& path : CorruptCopies(dir.Path()))
        contents.push_back(*ReadFile(path));
    // Sorted by contents, since the order of the names says nothing about which file was moved
    // first.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"{broken backup", "{broken one", "{broken two"}));
    EXPECT_EQ(Preferences(file).GetInt("after"), 2);
}

TEST(PreferencesTest, AnUnreadableBackupIsMovedAsideToo) {
    test::TempDir dir;
    const fs::path file = dir.Path() / "prefs.json";
    Preferences(file).SetInt("stars", 8);
    // The single write above made no backup, so a broken one, cut off in the middle of a key, is
    // put in its place.
    WritePlain(file.string() + ".bak", "{\"version\": 1, \"val");
    test::LogCapture log;
    Preferences prefs(file);
    EXPECT_EQ(prefs.GetInt("stars"), 8);
    EXPECT_TRUE(log.Contains("prefs: prefs.json.bak cannot be read"));
    // The next save must renew the backup from the good file, which still holds 8.
    prefs.SetInt("stars", 9);
    EXPECT_EQ(Preferences(prefs.BackupPath()).GetInt("stars"), 8);
    std::vector<fs::path> aside = CorruptCopies(dir.Path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadFile(aside[0]), "{\"version\": 1, \"val");
}

TEST(PreferencesTest, AMissingFileIsAQuietFirstStart) {
    test::TempDir dir;
    test::LogCapture log;
    Preferences prefs(dir.Path() / "new" / "prefs.json");
    EXPECT_FALSE(prefs.HasKey("PlayerData"));
    EXPECT_TRUE(prefs.Save());
    // A first start is no fault: neither the missing file nor the missing folder may leave a
    // message.
    EXPECT_TRUE(log.Lines().empty());
    prefs.SetInt("x", 1); // creates the folder
    EXPECT_EQ(Preferences(dir.Path() / "new" / "prefs.json").GetInt("x"), 1);
}

TEST(PreferencesTest, AMissingFileFallsBackToItsBackup) {
    test::TempDir dir;
    const fs::path file = dir.Path() / "prefs.json";
    {
        Preferences prefs(file);
        prefs.SetInt("stars", 1);
        prefs.SetInt("stars", 2);
    }
    // The file held 2 and its backup 1, so the 1 below can only come from the backup.
    fs::remove(file);
    test::LogCapture log;
    EXPECT_EQ(Preferences(file).GetInt("stars"), 1);
    EXPECT_TRUE(log.Contains("prefs: prefs.json is missing; using the backup"));
}

// ---- the data folder and the default store

class DataFolderTest : public ::testing::Test {
protected:
    // A variable set in the developer's shell must not decide the results, so it is saved and
    // removed first. The resets come after that, so that whatever is resolved next no longer sees
    // it.
    void SetUp() override {
        if (const char* value = std::getenv(DataFolder::EnvironmentVariable)) savedEnvironment_ = value;
        unsetenv(DataFolder::EnvironmentVariable);
        DataFolder::Reset();
        Preferences::ResetDefault();
    }
    void TearDown() override {
        if (savedEnvironment_) {
            setenv(DataFolder::EnvironmentVariable, savedEnvironment_->c_str(), 1);
        } else {
            unsetenv(DataFolder::EnvironmentVariable);
        }
        DataFolder::Reset();
        Preferences::ResetDefault();
    }
    // Empty when the variable was not set at all, which is not the same as being set to an empty
    // string.
    std::optional<std::string> savedEnvironment_;
    test::TempDir dir_;
};

TEST_F(DataFolderTest, OverrideThenEnvironmentThenPlatform) {
    // The function captures the fixture, so it may only be called while this test is running.
    DataFolder::SetPlatformDefault([this] { return dir_.Path() / "platform"; });
    EXPECT_EQ(DataFolder::Path(), dir_.Path() / "platform");
    EXPECT_TRUE(fs::is_directory(dir_.Path() / "platform")); // created on first use

    setenv(DataFolder::EnvironmentVariable, (dir_.Path() / "environment").c_str(), 1);
    DataFolder::SetPlatformDefault([this] { return dir_.Path() / "platform"; }); // re-resolves
    EXPECT_EQ(DataFolder::Path(), dir_.Path() / "environment");

    DataFolder::SetPath(dir_.Path() / "option");
    EXPECT_EQ(DataFolder::Path(), dir_.Path() / "option");
    // An empty path takes the override away, and the environment variable, still set, comes next
    // before the platform's folder.
    DataFolder::SetPath({});
    EXPECT_EQ(DataFolder::Path(), dir_.Path() / "environment");
}

TEST_F(DataFolderTest, WithoutAPlatformTheDesktopFolderIsUsed) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // Copied into a string because the pointer from getenv may no longer be valid after setenv.
    std::optional<std::string> savedXdg = xdg ? std::optional<std::string>(xdg) : std::nullopt;
    setenv("XDG_DATA_HOME", dir_.Path().c_str(), 1);
    EXPECT_EQ(DataFolder::Path(), dir_.Path() / "jellymould");
    // Restored by hand, as the fixture looks after its own variable only. The check above does not
    // leave the test when it fails, so this part is reached either way.
    if (savedXdg) {
        setenv("XDG_DATA_HOME", savedXdg->c_str(), 1);
    } else {
        unsetenv("XDG_DATA_HOME");
    }
}

TEST_F(DataFolderTest, TheDefaultStoreLivesInTheDataFolder) {
    DataFolder::SetPath(dir_.Path());
    Preferences::Default().SetInt("sound", 0);
    EXPECT_EQ(Preferences::Default().FilePath(), dir_.Path() / "prefs.json");
    // The fallback is 1, so a 0 must have been read from the file.
    EXPECT_EQ(Preferences(dir_.Path() / "prefs.json").GetInt("sound", 1), 0);
}

// ---- being killed while saving

// A record that shows whether it arrived whole: its counter, a body whose length varies with the
// counter, and a checksum over both.
std::string MakeRecord(int counter) {
    // Neighbouring records differ widely in length: counter 1 gives 2000 + 7919 = 9919 letters, 2
    // gives 17838 and 4 gives 2000 + 31676 % 30000 = 3676. A mixture of two records would
    // therefore not pass as either.
    std::string body(static_cast<std::size_t>(2000 + (counter * 7919) % 30000), 'a');
    for (std::size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>('a' + (i * 31 + counter) % 26);
    std::string text = std::to_string(counter) + ":" + body;
    return text + ":" + std::to_string(std::hash<std::string>{}(text));
}

// The counter of an intact record, or -1.
int ReadRecord(const std::string& record) {
    // The body consists of letters only, so the first colon ends the counter and the last one
    // starts the checksum. An empty string has neither and gives -1.
    std::size_t first = record.find(':'), last = record.rfind(':');
    if (first == std::string::npos || last == first) return -1;
    std::string text = record.substr(0, last);
    if (record.substr(last + 1) != std::to_string(std::hash<std::string>{}(text))) return -1;
    int counter = std::atoi(record.c_str());
    // Builds the record anew from its counter and compares all of it, so a matching checksum alone
    // is not enough.
    return MakeRecord(counter) == record ? counter : -1;
}

// Saves ever newer records until killed; writes a byte to ready once it is past loading.
[[noreturn]] void SaveForever(const fs::path& file, int ready) {
    Log::SetSink([](LogLevel, std::string_view) {});
    Preferences prefs(file);
    // Without a record this starts at 0 and the first one saved is 1; after a record 7 the child
    // goes on with 8, so counters grow across all the rounds.
    int counter = std::max(0, ReadRecord(prefs.GetString("record")));
    // Catch up if the last run was killed between the two keys (a no-op write otherwise).
    prefs.SetInt("count", counter);
    const char byte = 1;
    (void)!write(ready, &byte, 1);
    for (;;) {
        ++counter;
        // The record goes first and the count second. A kill between them leaves the count one
        // behind, never ahead, and the parent's check relies on that.
        prefs.SetString("record", MakeRecord(counter));
        prefs.SetInt("count", counter);
    }
}

TEST(PreferencesKillTest, AKillMidSaveLeavesTheOldOrTheNewRecord) {
    test::TempDir dir;
    const fs::path file = dir.Path() / "prefs.json";

    // Kills should land inside saves, at every phase of one, on fast and slow disks alike.
    auto before = std::chrono::steady_clock::now();
    {
        // Times five saves in a file of its own, so that the store under test still starts without
        // a record.
        Preferences calibration(dir.Path() / "calibration.json");
        for (int i = 1; i <= 5; ++i)
            calibration.SetString("record", MakeRecord(i));
    }
    const auto oneSave = (std::chrono::steady_clock::now() - before) / 5;
    std::mt19937 rng(20240611);
    // The window for a kill follows the pace of the saves: a busy machine slows them down, and a
    // window fixed by the calibration would then kill most children before their first save.
    const long calibrated =
        std::max<long>(1, std::chrono::duration_cast<std::chrono::microseconds>(oneSave * 3).count());
    // Three times the length of one save, in microseconds: saves of 200 give a window of 600. It
    // later moves between that and 64 times as much.
    long window = calibrated;

    int last = 0, rounds = 0;
    const auto start = std::chrono::steady_clock::now();
    for (; rounds < 150 && std::chrono::steady_clock::now() - start < std::chrono::seconds(8); ++rounds) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        // Does not return, so everything below runs in the parent only.
        if (child == 0) SaveForever(file, ready[1]);
        // With the parent's copy of the write end closed, the read below ends when the child dies
        // early, instead of waiting for ever.
        close(ready[1]);
        // Most rounds kill the child while it saves; every fourth one may catch it while loading.
        if (rounds % 4 != 3) {
            char byte;
            (void)!read(ready[0], &byte, 1);
        }
        // The child still holds its own copy of the read end, so in the rounds that skip the read
        // its write does not meet a broken pipe.
        close(ready[0]);
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<long>(0, window)(rng)));
        ASSERT_EQ(kill(child, SIGKILL), 0);
        int status = 0;
        // Once this returns the child is gone and can no longer touch the file that the parent is
        // about to load. The status must show death by signal, since the child has no other way to
        // end normally.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));

        test::LogCapture log;
        Preferences prefs(file);
        if (!prefs.HasKey("record")) {
            // A missing record is acceptable only until the first one has been seen; after that
            // every round must find one.
            ASSERT_EQ(last, 0) << "the record vanished in round " << rounds;
            window = std::min(window * 2, calibrated * 64);
            continue;
        }
        const int counter = ReadRecord(prefs.GetString("record"));
        ASSERT_GT(counter, 0) << "a broken record in round " << rounds;
        // A record seen in an earlier round was on disk already, so a kill may cost the save in
        // progress but nothing older.
        ASSERT_GE(counter, last) << "an older record came back in round " << rounds;
        // The two keys are written one after the other; the count may lag by one.
        const int count = prefs.GetInt("count");
        ASSERT_TRUE(count == counter || count == counter - 1) << count << " vs " << counter;
        ASSERT_TRUE(log.Lines().empty()) << log.Lines().front();
        // Steers the window by the saves that got through: none doubles it, one to four leave it,
        // more than four halve it. From 10 to 16, for example, is six saves, so the next kill
        // comes sooner on average.
        if (counter == last)
            window = std::min(window * 2, calibrated * 64); // no save finished: give the next one longer
        else if (counter - last > 4)
            window = std::max(window / 2, calibrated);
        last = counter;
    }
    // A kill may never leave a half-written file under the real name, so no round may have had to
    // move one aside.
    EXPECT_TRUE(CorruptCopies(dir.Path()).empty());
    // 150 rounds take well under a second on a quiet disk; a busy one gets fewer within the time limit.
    RecordProperty("rounds", rounds);
    // Keeps the test from passing when hardly any kills took place; the check after it asks the
    // same of the saves, more than 37 for 150 rounds.
    EXPECT_GE(rounds, 30);
    EXPECT_GT(last, rounds / 4) << "the child hardly ever got to save";
}

} // namespace
} // namespace jm
