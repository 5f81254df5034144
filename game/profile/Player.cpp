/*
 * Holds the player's record in memory and converts it to and from JSON. ToJson writes every member
 * under a fixed key, and FromJson reads the same keys back through RecordReader. Reading is
 * tolerant: only text that does not parse, or whose root is not an object, fails as a whole
 * through error. Any lesser trouble is added to problems while the field keeps its default or the
 * screenshot entry is dropped. Levels are unique among the screenshots, because both adding and
 * loading search for the level first.
 */
#include "game/profile/Player.h"

#include "engine/core/Json.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <limits>

namespace jm {
namespace {

// A whole number that fits T, or nothing.
template <typename T> std::optional<T> WholeNumber(const OrderedJson& value) {
    // The unsigned test must come first: the integer test below also accepts unsigned values, and
    // one above the int64 range would turn negative there. For a 32-bit T, 2147483647 is taken and
    // 2147483648 is refused.
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return std::nullopt;
        return static_cast<T>(v);
    }
    if (value.is_number_integer()) {
        const auto v = value.get<std::int64_t>();
        if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max()) return std::nullopt;
        return static_cast<T>(v);
    }
    // Fractions, strings and null end here, and so does 3.0, which JSON parsing stores as a
    // floating-point number.
    return std::nullopt;
}

// The {"value": ticks} shape is the one RecordReader::Date expects, so the two must change
// together.
OrderedJson DateToJson(JsonDateTime t) {
    OrderedJson j = OrderedJson::object();
    j["value"] = t.value;
    return j;
}

// Reads the members the record knows from one object and reports everything it could not take as
// stored: values of the wrong kind, members that are missing and members the record does not have.
class RecordReader {
public:
    // where: how problems name this object ("" for the record itself, "levelScreenshots/2/" for an entry).
    RecordReader(const OrderedJson& object, std::vector<std::string>& problems, std::string where = {})
        : object_(object), problems_(problems), where_(std::move(where)) {}

    // The field is written only on success, so whatever the caller put there beforehand serves as
    // the default.
    template <typename T> void Whole(const char* key, T& field) const {
        const OrderedJson* v = Find(key);
        if (!v) return;
        if (auto n = WholeNumber<T>(*v)) {
            field = *n;
        } else {
            Problem(key, "is not a whole number in range; using the default");
        }
    }

    void Flag(const char* key, bool& field) const {
        const OrderedJson* v = Find(key);
        if (!v) return;
        if (v->is_boolean()) {
            field = v->get<bool>();
        } else {
            Problem(key, "is not true or false; using the default");
        }
    }

    void Date(const char* key, JsonDateTime& field) const {
        const OrderedJson* v = Find(key);
        if (!v) return;
        if (!v->is_object()) {
            Problem(key, "is not a {\"value\": file time} object; using the default");
            return;
        }
        // The nested reader shares the problem list and extends the path, so a bad tick count is
        // reported as "dateLastRateTry/value".
        RecordReader inner(*v, problems_, where_ + key + "/");
        inner.Whole("value", field.value);
        inner.NothingElse({"value"});
    }

    // The member, or null; a missing member is reported (the field keeps its default).
    const OrderedJson* Find(const char* key) const {
        const OrderedJson* v = FindQuietly(key);
        if (!v) Problem(key, "is missing; using the default");
        return v;
    }

    // The pointer leads into the JSON object itself and is valid only while that object lives
    // unchanged.
    const OrderedJson* FindQuietly(const char* key) const {
        auto it = object_.find(key);
        return it == object_.end() ? nullptr : &*it;
    }

    // Reports the members that are not among known; they are dropped.
    void NothingElse(std::initializer_list<const char*> known) const {
        // Checks this object's own keys only; nested objects need a reader of their own.
        for (auto it = object_.begin(); it != object_.end(); ++it)
            if (std::none_of(known.begin(), known.end(), [&](const char* k) { return it.key() == k; }))
                Problem(it.key(), "is not part of the record; dropped");
    }

    void Problem(const std::string& key, const char* what) const {
        problems_.push_back("\"" + where_ + key + "\" " + what);
    }

private:
    // Both references are borrowed: the JSON object and the problem list must outlive the reader.
    const OrderedJson& object_;
    std::vector<std::string>& problems_;
    std::string where_;
};

} // namespace

// There is no floor or ceiling: spending more than the balance makes it negative, and 2147483647
// plus 1 becomes -2147483648.
void Player::ChangeCoins(int amount) {
    // 32-bit arithmetic that wraps instead of overflowing.
    playerCoins = static_cast<std::int32_t>(static_cast<std::uint32_t>(playerCoins) +
                                            static_cast<std::uint32_t>(amount));
    // Raised after the change, so listeners that read playerCoins see the new balance; it is
    // raised for an amount of 0 too.
    PlayerChangeCoinAction.Raise();
}

// An existing entry only gets the new picture and keeps its place in the list, so a level never
// has two entries.
void Player::AddLevelScreenshot(LevelNameType levelName, std::shared_ptr<Sprite> sprite) {
    if (Screenshot* entry = FindLevelScreenshot(levelName)) {
        entry->SetSprite(std::move(sprite));
        return;
    }
    levelScreenshots.emplace_back(levelName, std::move(sprite));
}

// Returns a pointer into levelScreenshots, not a copy, so do not hold it across a change to the
// list.
Screenshot* Player::FindLevelScreenshot(LevelNameType levelName) {
    for (Screenshot& entry : levelScreenshots)
        if (entry.LevelNameType() == levelName) return &entry;
    return nullptr;
}

const Screenshot* Player::FindLevelScreenshot(LevelNameType levelName) const {
    // Casting const away is allowed here because the other overload only searches; the result
    // becomes const again on return.
    return const_cast<Player*>(this)->FindLevelScreenshot(levelName);
}

std::string Player::ToJson() const {
    OrderedJson j = OrderedJson::object();
    j["playerCoins"] = playerCoins;
    j["isMusicOn"] = isMusicOn;
    j["isSoundOn"] = isSoundOn;
    j["isVibrationcOn"] = isVibrationcOn;
    j["isRateUs"] = isRateUs;
    j["dateLastRateTry"] = DateToJson(dateLastRateTry);
    j["timeLastSession"] = DateToJson(timeLastSession);
    j["isBuyADSOffer"] = isBuyADSOffer;
    OrderedJson entries = OrderedJson::array();
    for (const Screenshot& entry : levelScreenshots) {
        OrderedJson e = OrderedJson::object();
        // Stored as the enum's number, so renumbering LevelNameType would attach saved entries to
        // other levels.
        e["levelName"] = static_cast<std::int32_t>(entry.LevelNameType());
        // The picture exists only in memory, so null is written and a loaded entry starts without
        // one.
        e["sprite"] = nullptr;
        e["starCount"] = entry.StarCount();
        entries.push_back(std::move(e));
    }
    j["levelScreenshots"] = std::move(entries);
    return j.dump();
}

std::optional<Player> Player::FromJson(std::string_view text, std::string& error,
                                       std::vector<std::string>& problems) {
    std::optional<OrderedJson> root = ParseJson(text, "", &error);
    if (!root) {
        // ParseJson names the place as ":<line>: message".
        if (!error.empty() && error[0] == ':') error = "line " + error.substr(1);
        return std::nullopt;
    }
    if (!root->is_object()) {
        error = std::string("not a JSON object but ") + root->type_name();
        return std::nullopt;
    }

    // Starts from the default values, which remain wherever a reader call below finds nothing
    // usable.
    Player player;
    const RecordReader reader(*root, problems);
    reader.Whole("playerCoins", player.playerCoins);
    reader.Flag("isMusicOn", player.isMusicOn);
    reader.Flag("isSoundOn", player.isSoundOn);
    reader.Flag("isVibrationcOn", player.isVibrationcOn);
    reader.Flag("isRateUs", player.isRateUs);
    reader.Date("dateLastRateTry", player.dateLastRateTry);
    reader.Date("timeLastSession", player.timeLastSession);
    reader.Flag("isBuyADSOffer", player.isBuyADSOffer);

    // This list has to follow the reads around it: a key read but not listed here would be
    // reported as dropped although it was used.
    reader.NothingElse({"playerCoins", "isMusicOn", "isSoundOn", "isVibrationcOn", "isRateUs",
                        "dateLastRateTry", "timeLastSession", "isBuyADSOffer", "levelScreenshots"});

    if (const OrderedJson* entries = reader.Find("levelScreenshots")) {
        if (!entries->is_array()) {
            reader.Problem("levelScreenshots", "is not an array; using the default");
        } else {
            for (std::size_t i = 0; i < entries->size(); ++i) {
                const OrderedJson& e = (*entries)[i];
                const std::string where = "levelScreenshots/" + std::to_string(i);
                if (!e.is_object()) {
                    reader.Problem(where, "is not an object; entry dropped");
                    continue;
                }
                const RecordReader entryReader(e, problems, where + "/");
                // Looked up quietly because a missing level name costs the whole entry, and the
                // message below says so; Find would claim that a default is used.
                const OrderedJson* name = entryReader.FindQuietly("levelName");
                const std::optional<std::int32_t> level =
                    name ? WholeNumber<std::int32_t>(*name) : std::nullopt;
                // The number must also be a defined enum value, as the cast alone would accept any
                // 32-bit number.
                if (!level || !IsDefined(static_cast<LevelNameType>(*level))) {
                    reader.Problem(where, "has no valid \"levelName\"; entry dropped");
                    continue;
                }
                // The first entry of a level wins, and later ones are dropped whole, stars
                // included.
                if (player.FindLevelScreenshot(static_cast<LevelNameType>(*level))) {
                    reader.Problem(where, "is a second entry of its level; entry dropped");
                    continue;
                }
                // "sprite" names an in-memory picture of an earlier run: any value is fine, none is read.
                entryReader.NothingElse({"levelName", "sprite", "starCount"});
                Screenshot entry(static_cast<LevelNameType>(*level), nullptr);
                int stars = 0;
                // A missing or malformed count is reported and leaves 0 stars, but the entry is
                // kept.
                entryReader.Whole("starCount", stars);
                // An out-of-range count is corrected rather than dropped: 5 is reported and stored
                // as 3. The message spells out the 3, so it must change along with MaxStarCount.
                if (stars < 0 || stars > Screenshot::MaxStarCount) {
                    entryReader.Problem("starCount",
                                        stars < 0 ? "is below 0; taken as 0" : "is above 3; taken as 3");
                    stars = std::clamp(stars, 0, Screenshot::MaxStarCount);
                }
                entry.SetStarCount(stars);
                player.levelScreenshots.push_back(std::move(entry));
            }
        }
    }
    return player;
}

} // namespace jm
