#pragma once
// The enumerations the game's data and subsystems share. Their numeric values are stored (the player
// record keeps LevelNameType values) and authored (levels, colours, panels, sounds), so they are
// fixed; several member names are also used as text ("Cmoothies" in a file name, a colour type in
// colors.json), so the names are fixed too, odd spellings included.
//
// Every enumeration here numbers its members 0, 1, 2, ... without gaps; EnumInfo<E> lists the names
// in value order, which gives ToString / TryParse / IsDefined for each of them.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace jm {

// The shape of a piece and of its place.
enum class PieceType : std::int32_t {
    Alpha = 0,
    Beta = 1,
    Gamma = 2,
    Delta = 3,
    Epsilon = 4,
    Zeta = 5,
    Eta = 6,
    Theta = 7,
};

// A colour of the game; ColorsStorage gives each its RGBA values.
enum class ColorType : std::int32_t {
    Alpha = 0,
    Beta = 1,
    Gamma = 2,
    Delta = 3,
    Epsilon = 4,
    Zeta = 5,
    Eta = 6,
    Theta = 7,
    Iota = 8,
    Kappa = 9,
    Lambda = 10,
    Mu = 11,
    Nu = 12,
    Xi = 13,
    Omicron = 14,
    Pi = 15,
    Rho = 16,
    Sigma = 17,
    Tau = 18,
    Upsilon = 19,
    Phi = 20,
    Chi = 21,
    Psi = 22,
    Omega = 23,
    TventyFive = 24,
};

// The twenty levels. The value is stored in the player record, value + 1 is the level number shown
// and reported, and the name is part of the result picture's file name and the box label.
enum class LevelNameType : std::int32_t {
    Pear = 0,
    Strawberry = 1,
    Star = 2,
    Bananas = 3,
    Beet = 4,
    Island = 5,
    Eggs = 6,
    Shovel = 7,
    Flower = 8,
    Cat = 9,
    Blueberry = 10,
    Gift = 11,
    Shoes = 12,
    Peach = 13,
    Umbrella = 14,
    Icecream = 15,
    Chick = 16,
    Cmoothies = 17,
    Earth = 18,
    Cake = 19,
};

// The kinds of panel. Shop, Salon, WorkShop, PU_BuyBox and PU_Crime have no panel in this game.
enum class UIPanelType : std::int32_t {
    None = 0,
    LevelResult = 1,
    Promo = 2,
    PU_RateUs = 3,
    Shop = 4,
    Main = 5,
    Game = 6,
    Salon = 7,
    WorkShop = 8,
    PU_BuyBox = 9,
    PU_Crime = 10,
};

enum class SoundType : std::int32_t {
    None = 0,
    ButtonClick = 1,
    MainMelody = 2,
    Fail = 3,
    Excellent = 4,
    RightPiece = 5,
    ColorButton = 6,
    Percentage = 7,
    Box = 8,
    JellyDown = 9,
    JellyCollision = 10,
    Injection = 11,
};

// The pooled particle effects.
enum class ParticleType : std::int32_t {
    JellyDrop = 0,
    RightPiece = 1,
    DoneLevel = 2,
    Emoji = 3,
    Confetti = 4,
};

// Label of one of the painter's quality levels.
enum class Setting : std::int32_t {
    Low = 0,
    Middle = 1,
    Hight = 2,
};

// Member names in value order. Specialised for each enumeration that has a text form.
template <typename E> struct EnumInfo;

template <> struct EnumInfo<PieceType> {
    static constexpr std::array<std::string_view, 8> names{"Alpha",   "Beta", "Gamma", "Delta",
                                                           "Epsilon", "Zeta", "Eta",   "Theta"};
};
template <> struct EnumInfo<ColorType> {
    static constexpr std::array<std::string_view, 25> names{
        "Alpha", "Beta",    "Gamma", "Delta", "Epsilon", "Zeta",    "Eta",       "Theta", "Iota",
        "Kappa", "Lambda",  "Mu",    "Nu",    "Xi",      "Omicron", "Pi",        "Rho",   "Sigma",
        "Tau",   "Upsilon", "Phi",   "Chi",   "Psi",     "Omega",   "TventyFive"};
};
template <> struct EnumInfo<LevelNameType> {
    static constexpr std::array<std::string_view, 20> names{
        "Pear",     "Strawberry", "Star",  "Bananas",   "Beet",  "Island", "Eggs",
        "Shovel",   "Flower",     "Cat",   "Blueberry", "Gift",  "Shoes",  "Peach",
        "Umbrella", "Icecream",   "Chick", "Cmoothies", "Earth", "Cake"};
};
template <> struct EnumInfo<UIPanelType> {
    static constexpr std::array<std::string_view, 11> names{"None",     "LevelResult", "Promo",   "PU_RateUs",
                                                            "Shop",     "Main",        "Game",    "Salon",
                                                            "WorkShop", "PU_BuyBox",   "PU_Crime"};
};
template <> struct EnumInfo<SoundType> {
    static constexpr std::array<std::string_view, 12> names{
        "None",        "ButtonClick", "MainMelody", "Fail",      "Excellent",      "RightPiece",
        "ColorButton", "Percentage",  "Box",        "JellyDown", "JellyCollision", "Injection"};
};
template <> struct EnumInfo<ParticleType> {
    static constexpr std::array<std::string_view, 5> names{"JellyDrop", "RightPiece", "DoneLevel", "Emoji",
                                                           "Confetti"};
};
template <> struct EnumInfo<Setting> {
    static constexpr std::array<std::string_view, 3> names{"Low", "Middle", "Hight"};
};

template <typename E>
concept NamedEnum = requires {
    EnumInfo<E>::names;
};

// Number of members.
template <NamedEnum E> constexpr int EnumCount() {
    return static_cast<int>(EnumInfo<E>::names.size());
}

// True when the value names a member.
template <NamedEnum E> constexpr bool IsDefined(E value) {
    const auto v = static_cast<std::int64_t>(value);
    return v >= 0 && v < EnumCount<E>();
}

// The member's name; a value that names no member gives its decimal text.
template <NamedEnum E> std::string ToString(E value) {
    if (IsDefined(value)) return std::string(EnumInfo<E>::names[static_cast<std::size_t>(value)]);
    return std::to_string(static_cast<std::int64_t>(value));
}

// The member with exactly this name (case-sensitive), or nothing.
template <NamedEnum E> constexpr std::optional<E> ParseEnum(std::string_view name) {
    for (std::size_t i = 0; i < EnumInfo<E>::names.size(); ++i)
        if (EnumInfo<E>::names[i] == name) return static_cast<E>(i);
    return std::nullopt;
}

// Same as ParseEnum, writing the member to out; false (out untouched) when no member has the name.
template <NamedEnum E> constexpr bool TryParse(std::string_view name, E& out) {
    if (auto parsed = ParseEnum<E>(name)) {
        out = *parsed;
        return true;
    }
    return false;
}

// The level number shown on the game panel and reported to analytics: Pear is 1, Cake is 20.
constexpr int LevelNumber(LevelNameType level) {
    return static_cast<int>(level) + 1;
}

} // namespace jm
