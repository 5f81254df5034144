#pragma once
// Opening a link outside the game (the store page): the platform backend installs the handler
// (SDL_OpenURL on desktop); without one the request is only logged.
//
// Only links of the schemes https, http and market are opened: the link may come from content, and
// anything else (a file, a program) is refused, logged.

#include <functional>
#include <string>
#include <string_view>

namespace jm {

using OpenUrlHandler = std::function<bool(const std::string& url)>;

// Opens the link; false (logged "platform: ...") when it is refused or the platform could not.
bool OpenUrl(std::string_view url);
// Installs the platform's handler (null: none).
void SetOpenUrlHandler(OpenUrlHandler handler);
// The last link that OpenUrl accepted (tests).
const std::string& LastOpenedUrl();

} // namespace jm
