#pragma once
// The preference store: string, int and float values by key, kept in one JSON file.
//
// Every change is written through at once (and Save() writes whatever is still unwritten), so a
// value set before a crash is still there at the next start. Writes are atomic (AtomicWriteFile) and
// the version they replace is kept as "<file>.bak". At load, a file that cannot be read or does not
// hold a valid store is moved aside to "<file>.corrupt-<time>" (never written over, never deleted)
// and the backup is used if it reads; the log says what happened ("prefs: ...").
//
// File format: {"version": 1, "values": {"<key>": {"type": "string"|"int"|"float", "value": ...}}}

#include <cstddef>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace jm {

class Preferences {
public:
    static constexpr const char* FileName = "prefs.json";
    static constexpr int FormatVersion = 1;
    // A larger file is not a store this game wrote; it is moved aside unread.
    static constexpr std::size_t MaxFileBytes = 16u << 20;

    // A store kept in file, loaded now (a missing file is an empty store).
    explicit Preferences(std::filesystem::path file);
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    // The game's store: prefs.json in DataFolder::Path(), loaded on first use.
    static Preferences& Default();
    // Drops the default store so that the next Default() loads from the current data folder.
    // References to the old one become invalid (tests, a new data folder).
    static void ResetDefault();

    // A value of another type under the same key is replaced. Non-finite floats are refused (logged).
    void SetString(std::string_view key, std::string_view value);
    void SetInt(std::string_view key, int value);
    void SetFloat(std::string_view key, float value);
    // The value, or fallback when the key is absent or holds another type.
    std::string GetString(std::string_view key, std::string_view fallback = {}) const;
    int GetInt(std::string_view key, int fallback = 0) const;
    float GetFloat(std::string_view key, float fallback = 0.0f) const;
    bool HasKey(std::string_view key) const;
    // True if key holds a string (GetString then gives it rather than the fallback).
    bool HasString(std::string_view key) const;
    // The value as text whatever its type (numbers in decimal); nullopt when the key is absent.
    std::optional<std::string> ValueText(std::string_view key) const;
    void DeleteKey(std::string_view key);

    // Writes anything not yet written; true when the file holds the store.
    bool Save();

    const std::filesystem::path& FilePath() const { return file_; }
    std::filesystem::path BackupPath() const;

private:
    using Value = std::variant<std::string, int, float>;

    using Values = std::map<std::string, Value, std::less<>>;
    struct Stored {
        Values values;
        std::string text;
    };

    void Load();
    // Validates the text of a store; nullopt (with the reason in why) if it does not hold one.
    static std::optional<Values> ParseStore(const std::string& text, std::string& why);
    // One file of the store; nullopt if it is absent (present = false) or unreadable (why says why).
    static std::optional<Stored> ReadStore(const std::filesystem::path& path, bool& present,
                                           std::string& why);
    std::string Serialize() const;
    // Moves an unreadable file aside; false when it could not be moved (it must then never be written over).
    bool MoveAside(const std::filesystem::path& path, std::string_view why);
    void Set(std::string_view key, Value value);
    bool WriteLocked();

    std::filesystem::path file_;
    Values values_;
    std::optional<std::string> onDisk_; // what the file holds now, if it holds a valid store
    bool dirty_ = false;
    bool fileBlocked_ = false;   // an unreadable file could not be moved aside; never write over it
    bool backupBlocked_ = false; // the same for the backup
    mutable std::mutex mutex_;
};

} // namespace jm
