/*
 * Routes vibration calls to the installed service, or to a plain Haptics object whose methods do
 * nothing. The pointer is not owned.
 */
#include "engine/platform/Haptics.h"

namespace jm {
namespace {

Haptics& NoHaptics() {
    static Haptics none;
    return none;
}

Haptics* installed = nullptr;

} // namespace

Haptics& Haptics::Current() {
    return installed ? *installed : NoHaptics();
}

void Haptics::Install(Haptics* haptics) {
    installed = haptics;
}

} // namespace jm
