#pragma once
// Network reachability: whether the device reports any way to reach a network. It says nothing about
// whether a particular server answers.

#include <optional>

namespace jm {

enum class NetworkReachability {
    NotReachable = 0,
    ReachableViaCarrierDataNetwork = 1,
    ReachableViaLocalAreaNetwork = 2,
};

class Network {
public:
    // Desktop: reachable through the local network when any interface other than loopback is up and
    // running with an address.
    static NetworkReachability Reachability();
    // Replaces the answer of Reachability() (tests); nullopt returns to the real query.
    static void SetReachabilityOverride(std::optional<NetworkReachability> reachability);
};

} // namespace jm
