/*
 * Checks a link's scheme, records the link and passes it to the installed handler. Each way of
 * failing is logged and returns false.
 */
#include "engine/platform/OpenUrl.h"

#include "engine/core/Log.h"

namespace jm {
namespace {

OpenUrlHandler& Handler() {
    static OpenUrlHandler handler;
    return handler;
}

std::string& Last() {
    static std::string last;
    return last;
}

bool AllowedScheme(std::string_view url) {
    for (std::string_view scheme : {"https://", "http://", "market://"})
        if (url.size() > scheme.size() && url.substr(0, scheme.size()) == scheme) return true;
    return false;
}

} // namespace

bool OpenUrl(std::string_view url) {
    const std::string text(url);
    if (!AllowedScheme(url)) {
        Log::Warning("platform: refused to open \"%s\" (only https, http and market links open)",
                     text.c_str());
        return false;
    }
    // Recorded before the handler is looked at, so LastOpenedUrl() also reports a link that passed
    // the scheme check but was not opened.
    Last() = text;
    if (!Handler()) {
        Log::Info("platform: no way to open links here; asked for %s", text.c_str());
        return false;
    }
    if (!Handler()(text)) {
        Log::Warning("platform: could not open %s", text.c_str());
        return false;
    }
    return true;
}

void SetOpenUrlHandler(OpenUrlHandler handler) {
    Handler() = std::move(handler);
}

const std::string& LastOpenedUrl() {
    return Last();
}

} // namespace jm
