// The preference store loading whatever its file holds: never a crash, and a file it cannot read
// is moved aside byte for byte.

#include "FuzzSupport.h"
#include "engine/core/Files.h"
#include "engine/platform/Preferences.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

const fs::path& Folder() {
    static const fs::path folder = [] {
        // tmpfs where there is one: every store write flushes to disk.
        std::error_code error;
        const fs::path base =
            fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path();
        // mkdtemp replaces the six X in place, so it needs a writable string. The pointer it
        // returns points into pattern, and the returned path copies the characters before pattern
        // goes away.
        std::string pattern = (base / "jm-fuzz-prefs-XXXXXX").string();
        const char* made = ::mkdtemp(pattern.data());
        jm::fuzz::Check(made != nullptr, "a scratch folder");
        std::atexit([] { std::filesystem::remove_all(Folder()); });
        return fs::path(made);
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace jm;
    fuzz::QuietLog();
    const fs::path folder = Folder();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // A file set aside for the previous input would otherwise be compared with this input's bytes
    // further down.
    for (const auto& entry : fs::directory_iterator(folder))
        fs::remove(entry.path());
    const fs::path file = folder / Preferences::FileName;
    fuzz::Check(AtomicWriteFile(file, bytes), "the input is written");
    {
        // This store is destroyed at the end of the block, before the folder is searched and a
        // second store opens the same file.
        Preferences prefs(file);
        (void)prefs.GetString("_playerSave");
        prefs.SetInt("fuzz", 7);
        fuzz::Check(prefs.GetInt("fuzz") == 7, "a value set is read back");
    }
    bool movedAside = false;
    for (const auto& entry : fs::directory_iterator(folder)) {
        // Finding no such name is no failure, since an input may be readable; only files that were
        // set aside are compared.
        if (entry.path().filename().string().find(".corrupt-") == std::string::npos) continue;
        movedAside = true;
        fuzz::Check(ReadFile(entry.path()) == bytes, "an unreadable store is kept byte for byte");
    }
    // The first store is gone by now, so the 7 has to come through the file and not from that
    // object's memory.
    Preferences again(file);
    fuzz::Check(again.GetInt("fuzz") == 7, "the store saved after the load reads back");
    (void)movedAside;
    return 0;
}
