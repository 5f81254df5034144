/*
 * Keeps typed key-value preferences in memory and mirrors them to a JSON file with a backup of the
 * previous version. Construction loads the file, or the backup if the file is missing or
 * unreadable, and moves unreadable files aside. Each change goes through Set or DeleteKey and is
 * written at once; if that fails, dirty_ stays set and Save() can try again. onDisk_ holds the
 * text the file is known to contain, which serves both to skip needless writes and to make the
 * next backup. An instance's mutex guards its values and file state.
 */
#include "engine/platform/Preferences.h"

#include "engine/core/Files.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/platform/DataFolder.h"

#include <climits>
#include <cmath>
#include <ctime>
#include <memory>

namespace jm {
namespace {

namespace fs = std::filesystem;

// True if text is well-formed UTF-8 (the JSON writer cannot store anything else unchanged).
bool IsValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the number of continuation bytes, or -1 if it cannot start a
        // character. For E2 82 AC, extra is 2, the mask 0x3F >> 2 keeps the low four bits (2), and
        // the two following bytes extend the code to 0x82 and then 0x20AC.
        int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        // Also refuses a character cut off by the end of the text, which keeps the loop below
        // within bounds.
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size()) return false;
        unsigned code = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            unsigned char next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next >> 6) != 0x2) return false;
            code = (code << 6) | (next & 0x3F);
        }
        static const unsigned minimum[] = {0, 0x80, 0x800, 0x10000};
        // Refuses codes written with more bytes than they need (C0 80 decodes to 0, below the
        // two-byte minimum 0x80), codes past the Unicode range and surrogates.
        if (code < minimum[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

std::string Timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y%m%d-%H%M%S", &local);
    return buffer;
}

std::unique_ptr<Preferences>& DefaultInstance() {
    static std::unique_ptr<Preferences> instance;
    return instance;
}
// Guards the creation and removal of the shared instance, not its contents; those have their own
// mutex.
std::mutex defaultMutex;

} // namespace

Preferences::Preferences(fs::path file) : file_(std::move(file)) {
    std::lock_guard lock(mutex_);
    Load();
}

// The folder is asked for only when the instance is made, so a later DataFolder::SetPath has no
// effect here until ResetDefault().
Preferences& Preferences::Default() {
    std::lock_guard lock(defaultMutex);
    auto& instance = DefaultInstance();
    if (!instance) instance = std::make_unique<Preferences>(DataFolder::Path() / FileName);
    return *instance;
}

// References obtained from Default() dangle after this. The next Default() reads the file again.
void Preferences::ResetDefault() {
    std::lock_guard lock(defaultMutex);
    DefaultInstance().reset();
}

// Appends to the full name instead of replacing the extension: a.json gives a.json.bak.
fs::path Preferences::BackupPath() const {
    return fs::path(file_.string() + ".bak");
}

// ---- reading

std::optional<Preferences::Values> Preferences::ParseStore(const std::string& text, std::string& why) {
    std::optional<OrderedJson> root = ParseJson(text, "", &why);
    if (!root) {
        // ParseJson names the place as ":<line>: message"; keep "line N: message".
        if (!why.empty() && why[0] == ':') why = "line " + why.substr(1);
        return std::nullopt;
    }
    if (!root->is_object() || !root->contains("version") || !root->contains("values")) {
        why = "not a preference file";
        return std::nullopt;
    }
    const OrderedJson& version = (*root)["version"];
    // Only the exact current version is accepted; an older or newer file is treated as unreadable
    // and gets moved aside by Load.
    if (!version.is_number_integer() || version.get<std::int64_t>() != FormatVersion) {
        why = "unknown format version " + version.dump();
        return std::nullopt;
    }
    const OrderedJson& values = (*root)["values"];
    if (!values.is_object()) {
        why = "\"values\" is not an object";
        return std::nullopt;
    }
    Values result;
    // One bad entry rejects the whole text, so that Load can turn to the backup instead of going
    // on with part of the values. The stored type must match the value: an "int" of 3000000000 is
    // refused as out of range, while a "float" may be written as a whole number.
    for (auto it = values.begin(); it != values.end(); ++it) {
        const OrderedJson& entry = it.value();
        const OrderedJson* type = entry.is_object() && entry.contains("type") ? &entry["type"] : nullptr;
        const OrderedJson* value = entry.is_object() && entry.contains("value") ? &entry["value"] : nullptr;
        bool ok = type && value && type->is_string();
        if (ok && *type == "string" && value->is_string()) {
            result.emplace(it.key(), value->get<std::string>());
        } else if (ok && *type == "int" && value->is_number_integer() &&
                   value->get<std::int64_t>() >= INT_MIN && value->get<std::int64_t>() <= INT_MAX) {
            result.emplace(it.key(), static_cast<int>(value->get<std::int64_t>()));
        } else if (ok && *type == "float" && value->is_number() &&
                   std::isfinite(static_cast<float>(value->get<double>()))) {
            result.emplace(it.key(), static_cast<float>(value->get<double>()));
        } else {
            why = "the value of \"" + it.key() + "\" is not a valid entry";
            return std::nullopt;
        }
    }
    return result;
}

// Renames an unreadable file so that its content survives later saves. False means it is still in
// place, and the caller must then block writes to that path.
bool Preferences::MoveAside(const fs::path& path, std::string_view why) {
    const std::string base = path.string() + ".corrupt-" + Timestamp();
    // The timestamp counts whole seconds, so names can collide; the second attempt adds "-2", the
    // third "-3".
    for (int attempt = 1; attempt <= 1000; ++attempt) {
        fs::path target = attempt == 1 ? fs::path(base) : fs::path(base + "-" + std::to_string(attempt));
        std::error_code error;
        // symlink_status does not follow links, so a dangling link also counts as a taken name.
        if (fs::exists(fs::symlink_status(target, error))) continue;
        if (MoveFileNoReplace(path, target)) {
            Log::Warning("prefs: %s cannot be read (%.*s); moved it to %s", path.filename().c_str(),
                         static_cast<int>(why.size()), why.data(), target.filename().c_str());
            return true;
        }
    }
    Log::Error("prefs: %s cannot be read (%.*s) and cannot be moved aside; it will not be written over",
               path.filename().c_str(), static_cast<int>(why.size()), why.data());
    return false;
}

// An empty result has two meanings, told apart by present: false means there is no such file, true
// means it exists but is unreadable, with the reason in why.
std::optional<Preferences::Stored> Preferences::ReadStore(const fs::path& path, bool& present,
                                                          std::string& why) {
    std::error_code error;
    present = fs::exists(fs::symlink_status(path, error));
    if (!present) return std::nullopt;
    std::optional<std::string> text = ReadFile(path, MaxFileBytes);
    if (!text) {
        why = "it cannot be read as a file of at most " + std::to_string(MaxFileBytes >> 20) + " MiB";
        return std::nullopt;
    }
    auto values = ParseStore(*text, why);
    if (!values) return std::nullopt;
    return Stored{std::move(*values), std::move(*text)};
}

// Called from the constructor with the mutex held. Both files are read before either is moved or
// written, so the choice below rests on what was there at the start.
void Preferences::Load() {
    const fs::path backup = BackupPath();
    RemoveStaleTemporaries(file_);
    RemoveStaleTemporaries(backup);

    bool mainPresent = false, backupPresent = false;
    std::string mainWhy, backupWhy;
    std::optional<Stored> main = ReadStore(file_, mainPresent, mainWhy);
    std::optional<Stored> previous = ReadStore(backup, backupPresent, backupWhy);
    // Either file may be written over later, so an unreadable one goes aside now.
    if (mainPresent && !main) fileBlocked_ = !MoveAside(file_, mainWhy);
    if (backupPresent && !previous) backupBlocked_ = !MoveAside(backup, backupWhy);

    if (main) {
        values_ = std::move(main->values);
        // The exact text is kept, not just the values, because WriteLocked compares against it and
        // copies it to the backup.
        onDisk_ = std::move(main->text);
        return;
    }
    if (previous) {
        values_ = std::move(previous->values);
        Log::Warning("prefs: %s %s; using the backup %s", file_.filename().c_str(),
                     mainPresent ? "was unreadable" : "is missing", backup.filename().c_str());
        // Put the recovered version back under the real name; it also stays the backup.
        if (!fileBlocked_ && AtomicWriteFile(file_, previous->text)) onDisk_ = std::move(previous->text);
        return;
    }
    if (mainPresent || backupPresent)
        Log::Warning("prefs: no readable preferences in %s; starting empty", file_.parent_path().c_str());
}

// ---- writing

std::string Preferences::Serialize() const {
    OrderedJson values = OrderedJson::object();
    // The ordered JSON object keeps its members in a vector, so reserving up front avoids moving
    // entries as it grows.
    values.get_ref<OrderedJson::object_t&>().reserve(values_.size());
    for (const auto& [key, value] : values_) {
        OrderedJson entry = OrderedJson::object();
        if (const auto* s = std::get_if<std::string>(&value)) {
            entry["type"] = "string";
            entry["value"] = *s;
        } else if (const auto* i = std::get_if<int>(&value)) {
            entry["type"] = "int";
            entry["value"] = *i;
        } else {
            entry["type"] = "float";
            entry["value"] = std::get<float>(value);
        }
        AppendUniqueMember(values, key, std::move(entry)); // the map's keys are unique
    }
    OrderedJson root = OrderedJson::object();
    root["version"] = FormatVersion;
    root["values"] = std::move(values);
    // Keys and strings are checked for UTF-8 on the way in; replace only guards against throwing.
    return root.dump(2, ' ', false, OrderedJson::error_handler_t::replace) + "\n";
}

// The caller holds the mutex. On failure the values stay in memory and dirty_ is left as it was,
// so a later call can retry.
bool Preferences::WriteLocked() {
    if (fileBlocked_) {
        Log::Warning("prefs: not saving; %s could not be moved aside", file_.filename().c_str());
        return false;
    }
    std::string text = Serialize();
    // Happens, for example, when a value goes from 1 to 2, that write fails, and it is set back to
    // 1: the file is already right, so only the flag is cleared.
    if (onDisk_ && *onDisk_ == text) {
        dirty_ = false;
        return true;
    }
    // A bare file name has an empty parent path, which stands for the current folder.
    if (!MakeDirectories(file_.parent_path().empty() ? fs::path(".") : file_.parent_path())) return false;
    // The version about to be replaced becomes the backup first, so that at every moment the file
    // and the backup hold complete versions.
    if (onDisk_ && !backupBlocked_ && !AtomicWriteFile(BackupPath(), *onDisk_))
        Log::Warning("prefs: cannot update the backup %s", BackupPath().filename().c_str());
    if (!AtomicWriteFile(file_, text)) {
        Log::Warning("prefs: cannot save %s", file_.c_str());
        return false;
    }
    // Updated only after the write succeeded, or the next backup would hold a version that never
    // reached the file.
    onDisk_ = std::move(text);
    dirty_ = false;
    return true;
}

// Checks only the key; the public setters check their values first. The result of the write is not
// reported here: a failed one leaves the new value in memory with dirty_ set.
void Preferences::Set(std::string_view key, Value value) {
    if (!IsValidUtf8(key)) {
        Log::Warning("prefs: a key that is not valid UTF-8 was refused");
        return;
    }
    std::lock_guard lock(mutex_);
    auto found = values_.find(key);
    // Variants compare by type as well as value, so int 1 replaced by float 1 counts as a change,
    // while setting the same value again costs no write.
    if (found != values_.end() && found->second == value) return;
    if (found != values_.end()) {
        found->second = std::move(value);
    } else {
        values_.emplace(std::string(key), std::move(value));
    }
    dirty_ = true;
    WriteLocked();
}

void Preferences::SetString(std::string_view key, std::string_view value) {
    if (!IsValidUtf8(value)) {
        Log::Warning("prefs: the value for \"%.*s\" is not valid UTF-8; not stored",
                     static_cast<int>(key.size()), key.data());
        return;
    }
    Set(key, std::string(value));
}

void Preferences::SetInt(std::string_view key, int value) {
    Set(key, value);
}

void Preferences::SetFloat(std::string_view key, float value) {
    // JSON has no NaN or infinity. The writer would put null in its place, and ParseStore would
    // then reject the whole file on the next start.
    if (!std::isfinite(value)) {
        Log::Warning("prefs: the value for \"%.*s\" is not a finite number; not stored",
                     static_cast<int>(key.size()), key.data());
        return;
    }
    Set(key, value);
}

// Types are not converted: a key stored as an int gives the fallback here, as a missing key does.
// GetInt and GetFloat work the same way. The result is a copy, so it stays valid after the lock is
// released.
std::string Preferences::GetString(std::string_view key, std::string_view fallback) const {
    std::lock_guard lock(mutex_);
    auto found = values_.find(key);
    const std::string* s = found != values_.end() ? std::get_if<std::string>(&found->second) : nullptr;
    return s ? *s : std::string(fallback);
}

int Preferences::GetInt(std::string_view key, int fallback) const {
    std::lock_guard lock(mutex_);
    auto found = values_.find(key);
    const int* i = found != values_.end() ? std::get_if<int>(&found->second) : nullptr;
    return i ? *i : fallback;
}

float Preferences::GetFloat(std::string_view key, float fallback) const {
    std::lock_guard lock(mutex_);
    auto found = values_.find(key);
    const float* f = found != values_.end() ? std::get_if<float>(&found->second) : nullptr;
    return f ? *f : fallback;
}

bool Preferences::HasKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    return values_.find(key) != values_.end();
}

bool Preferences::HasString(std::string_view key) const {
    std::lock_guard lock(mutex_);
    auto found = values_.find(key);
    return found != values_.end() && std::holds_alternative<std::string>(found->second);
}

std::optional<std::string> Preferences::ValueText(std::string_view key) const {
    std::lock_guard lock(mutex_);
    auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    if (const auto* s = std::get_if<std::string>(&found->second)) return *s;
    if (const auto* i = std::get_if<int>(&found->second)) return std::to_string(*i);
    // Uses the JSON writer so that the text matches the file: float 1 gives "1.0", while int 1
    // gives "1".
    return OrderedJson(std::get<float>(found->second)).dump();
}

void Preferences::DeleteKey(std::string_view key) {
    std::lock_guard lock(mutex_);
    auto found = values_.find(key);
    // Deleting a missing key writes nothing.
    if (found == values_.end()) return;
    values_.erase(found);
    dirty_ = true;
    WriteLocked();
}

bool Preferences::Save() {
    std::lock_guard lock(mutex_);
    // With no unsaved change and a known file text, file and memory agree. What gets past both
    // checks is an unsaved change, or values recovered from the backup that could not be written
    // back by Load.
    if (!dirty_ && onDisk_) return true;
    if (!dirty_ && values_.empty()) return true; // nothing to keep yet
    return WriteLocked();
}

} // namespace jm
