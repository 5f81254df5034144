/*
 * Turns game events into named analytics reports with their parameters. The public operations
 * convert numbers and enumerations to text and pass them to Report, the one place that talks to
 * the analytics SDK; the advert events go through VideoAdsEvent first, which adds the connection
 * state. A purchase goes to the attribution service as well. No state is kept between calls.
 */
#include "game/services/Metrica.h"

#include "engine/platform/Analytics.h"
#include "engine/platform/Network.h"

#include "engine/core/FloatChars.h"
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>

namespace jm {
namespace {

// Without an SDK instance the event is dropped, not queued for later. With sendNow false it is
// handed over and the moment of sending is left to the SDK.
void Report(std::string_view name, const AnalyticsParameters& parameters, bool sendNow) {
    Analytics* sdk = Analytics::Instance();
    if (!sdk) return;
    sdk->ReportEvent(name, parameters);
    if (sendNow) sdk->SendEventsBuffer();
}

// Shared by the three advert events so that their parameters stay identical. Reachability is read
// at the time of the call.
void VideoAdsEvent(std::string_view name, ADSType adsType, PlacementType placementType, ADSResult adsResult) {
    const bool connection = Network::Reachability() != NetworkReachability::NotReachable;
    Report(name,
           {{"ad_type", ToString(adsType)},
            {"placement", ToString(placementType)},
            {"result", ToString(adsResult)},
            {"connection", connection}},
           false);
}

} // namespace

std::string Metrica::IntText(int value) {
    // The longest int, -2147483648, takes 11 characters and a terminator, so 16 are enough.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return text;
}

std::string Metrica::FloatText(float value) {
    // NaN and the infinities get fixed words here, so the loop below handles finite numbers only.
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    char text[48];
    const auto result = FloatToChars(text, text + sizeof text, value);
    std::string out;
    const std::string_view point = std::localeconv()->decimal_point;
    // Copies up to result.ptr, which marks the end of the text. The point may be longer than one
    // character, so it is appended as a string. Under a comma locale 0.5 becomes "0,5", and an
    // exponent's e becomes E.
    for (const char* c = text; c != result.ptr; ++c) {
        if (*c == '.') {
            out += point;
        } else {
            out += *c == 'e' ? 'E' : *c;
        }
    }
    return out;
}

void Metrica::StartLevelEvent(int level) {
    Report("level_start", {{"level_number", IntText(level)}}, true);
}

void Metrica::EndLevelEvent(int level, int time) {
    Report("level_finish", {{"level_number", IntText(level)}, {"time", IntText(time)}}, true);
}

// The level number fills both level_number and level_name, while numberAttempt is sent as
// level_count.
void Metrica::SkipLevelEvent(int level, int numberAttempt, int levelLoop, LevelResult result, int time,
                             int progress, LevelType levelType) {
    Report("level_skipped",
           {{"level_number", IntText(level)},
            {"level_name", IntText(level)},
            {"level_count", IntText(numberAttempt)},
            {"result", ToString(result)},
            {"time", IntText(time)},
            {"level_loop", IntText(levelLoop)},
            {"progress", IntText(progress)},
            {"level_type", ToString(levelType)}},
           true);
}

void Metrica::VideoAdsAvailableEvent(ADSType adsType, PlacementType placementType, ADSResult adsResult) {
    VideoAdsEvent("video_ads_available", adsType, placementType, adsResult);
}

void Metrica::VideoAdsStartedEvent(ADSType adsType, PlacementType placementType, ADSResult adsResult) {
    VideoAdsEvent("video_ads_started", adsType, placementType, adsResult);
}

void Metrica::VideoAdsWatchEvent(ADSType adsType, PlacementType placementType, ADSResult adsResult) {
    VideoAdsEvent("video_ads_watch", adsType, placementType, adsResult);
}

void Metrica::AppPurchaseEvent(float price, std::string_view currency, std::string_view product) {
    // Formatted once, so both services receive the same price text.
    const std::string priceText = FloatText(price);
    Report("payment_succeed",
           {{"inapp_id", std::string(product)},
            {"currency", std::string(currency)},
            {"price", priceText},
            {"inapp_type", std::string("disable_ads")}},
           false);
    // Checked separately from analytics: either service can be absent and the other still gets its
    // event.
    if (Attribution* attribution = Attribution::Instance())
        attribution->TrackEvent("af_purchase", {{"af_currency", std::string(currency)},
                                                {"af_revenue", priceText},
                                                {"af_content_id", std::string(product)}});
}

// The reason goes out as a name but the result as its number, so Rate is sent as "5".
void Metrica::RateUsEvent(RateUsReason rateUsReason, RateUsResultType rateResult) {
    Report("rate_us",
           {{"show_reason", ToString(rateUsReason)}, {"rate_result", IntText(static_cast<int>(rateResult))}},
           false);
}

} // namespace jm
