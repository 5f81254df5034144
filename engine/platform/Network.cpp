/*
 * Answers whether the machine has a usable network interface, unless an override is set, which
 * then wins. The desktop query walks the system's interface list anew on each call, so nothing is
 * cached.
 */
#include "engine/platform/Network.h"

#if !defined(__EMSCRIPTEN__)
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>
#endif

namespace jm {
namespace {

std::optional<NetworkReachability> reachabilityOverride;

} // namespace

NetworkReachability Network::Reachability() {
    if (reachabilityOverride) return *reachabilityOverride;
#if defined(__EMSCRIPTEN__)
    // FIXME: ask the browser (navigator.onLine) once the web backend exists.
    return NetworkReachability::ReachableViaLocalAreaNetwork;
#else
    ifaddrs* list = nullptr;
    // A failed query counts as not reachable; there is no list to free in that case.
    if (getifaddrs(&list) != 0) return NetworkReachability::NotReachable;
    bool reachable = false;
    for (const ifaddrs* it = list; it && !reachable; it = it->ifa_next) {
        // getifaddrs may list an interface without an address, so the pointer is checked before
        // its family is read.
        if (!it->ifa_addr) continue;
        const int family = it->ifa_addr->sa_family;
        const unsigned flags = it->ifa_flags;
        reachable = (family == AF_INET || family == AF_INET6) && (flags & IFF_UP) && (flags & IFF_RUNNING) &&
                    !(flags & IFF_LOOPBACK);
    }
    // The list belongs to the caller, so the loop ends through its condition, not a return, to
    // reach this call.
    freeifaddrs(list);
    return reachable ? NetworkReachability::ReachableViaLocalAreaNetwork : NetworkReachability::NotReachable;
#endif
}

void Network::SetReachabilityOverride(std::optional<NetworkReachability> reachability) {
    reachabilityOverride = reachability;
}

} // namespace jm
