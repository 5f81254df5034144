#pragma once
// Metrica: the game's reports to analytics. Every operation builds its parameters in a fixed order,
// reports one named event and, for the three level events, asks the SDK to send its buffer at once.
// Numbers are sent as text in the current C locale, enumerations as their member names (a value that
// names no member as its decimal text), and the one boolean, "connection", as a boolean.
// Only StartLevelEvent and EndLevelEvent have callers in this game (GameManager); the rest keep
// their event formats for the adverts, purchases and rating the game may grow.

#include "engine/core/Component.h"
#include "game/foundation/Enums.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace jm {

enum class ADSType : std::int32_t {
    interstitial = 0,
    rewarded = 1,
};

enum class PlacementType : std::int32_t {
    none = 0,
    int_on_level_complite = 1,
    rwd_x2_money = 2,
    rwd_x5_money = 3,
    rwd_add_money = 4,
    rwd_continue_after_broke = 5,
    rwd_get_new_hero = 6,
    rwd_get_new_skin = 7,
    rwd_bonus_level = 8,
    rwd_player_upgrade = 9,
    rwd_add_3_keys = 10,
    rwd_skip_level = 11,
};

enum class ADSResult : std::int32_t {
    success = 0,
    not_available = 1,
    too_early = 2,
    cancel = 3,
    watched = 4,
    clicked = 5,
    start = 6,
};

enum class RateUsReason : std::int32_t {
    new_player = 0,
    after_pause_retry = 1,
};

// Reported by value, not by name; 2 to 4 are not defined.
enum class RateUsResultType : std::int32_t { Close = 0, NoRate = 1, Rate = 5 };

enum class LevelResult : std::int32_t {
    soldAfterPurchase = 0,
    soldAfterRenovation = 1,
    leftUnpreparedInTheSalon = 2,
    preparedTheCarForSale = 3,
};

enum class LevelType : std::int32_t {
    normal = 0,
    bonus = 1,
};

template <> struct EnumInfo<ADSType> {
    static constexpr std::array<std::string_view, 2> names{"interstitial", "rewarded"};
};
template <> struct EnumInfo<PlacementType> {
    static constexpr std::array<std::string_view, 12> names{"none",
                                                            "int_on_level_complite",
                                                            "rwd_x2_money",
                                                            "rwd_x5_money",
                                                            "rwd_add_money",
                                                            "rwd_continue_after_broke",
                                                            "rwd_get_new_hero",
                                                            "rwd_get_new_skin",
                                                            "rwd_bonus_level",
                                                            "rwd_player_upgrade",
                                                            "rwd_add_3_keys",
                                                            "rwd_skip_level"};
};
template <> struct EnumInfo<ADSResult> {
    static constexpr std::array<std::string_view, 7> names{"success", "not_available", "too_early", "cancel",
                                                           "watched", "clicked",       "start"};
};
template <> struct EnumInfo<RateUsReason> {
    static constexpr std::array<std::string_view, 2> names{"new_player", "after_pause_retry"};
};
template <> struct EnumInfo<LevelResult> {
    static constexpr std::array<std::string_view, 4> names{
        "soldAfterPurchase", "soldAfterRenovation", "leftUnpreparedInTheSalon", "preparedTheCarForSale"};
};
template <> struct EnumInfo<LevelType> {
    static constexpr std::array<std::string_view, 2> names{"normal", "bonus"};
};

// Used only through its static operations; it holds no state.
class Metrica : public Component {
public:
    // "level_start" {level_number}; sends the buffer.
    static void StartLevelEvent(int level);
    // "level_finish" {level_number, time}; time in whole seconds. Sends the buffer.
    static void EndLevelEvent(int level, int time);
    // "level_skipped" {level_number, level_name, level_count, result, time, level_loop, progress,
    // level_type}; sends the buffer.
    static void SkipLevelEvent(int level, int numberAttempt, int levelLoop, LevelResult result, int time,
                               int progress, LevelType levelType);
    // "video_ads_available" / "video_ads_started" / "video_ads_watch" {ad_type, placement, result,
    // connection}.
    static void VideoAdsAvailableEvent(ADSType adsType, PlacementType placementType, ADSResult adsResult);
    static void VideoAdsStartedEvent(ADSType adsType, PlacementType placementType, ADSResult adsResult);
    static void VideoAdsWatchEvent(ADSType adsType, PlacementType placementType, ADSResult adsResult);
    // "payment_succeed" {inapp_id, currency, price, inapp_type} to analytics (when it has an
    // instance), then "af_purchase" {af_currency, af_revenue, af_content_id} to attribution.
    static void AppPurchaseEvent(float price, std::string_view currency, std::string_view product);
    // "rate_us" {show_reason (name), rate_result (value)}.
    static void RateUsEvent(RateUsReason rateUsReason, RateUsResultType rateResult);

    // Plain decimal text of an integer.
    static std::string IntText(int value);
    // Shortest text that reads back as the same float, with the current C locale's decimal point.
    static std::string FloatText(float value);
};

} // namespace jm
