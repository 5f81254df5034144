#pragma once
// The scene's layers, as numbers for GameObject::SetLayer, and their masks for cameras and ray casts.

#include <cstdint>

namespace jm::Layers {

constexpr int Default = 0;
constexpr int Table = 1;  // the table the pieces lie on
constexpr int Pieces = 2; // loose and placed jelly pieces
constexpr int Places = 3; // the trigger volumes of the places in the mould
constexpr int Syringe = 4;
constexpr int UI = 5;
constexpr int Capture = 6; // what the capture camera renders
constexpr int Held = 7;    // a piece the pointer holds: it meets the places, not the loose pieces

constexpr std::uint32_t Mask(int layer) {
    return 1u << layer;
}

} // namespace jm::Layers
