#pragma once
// One quality level of the painter, authored in content/game.json ("fluidSettings"). The painter
// measures the frame rate and takes, among the levels whose minFps lies below it, the one with the
// highest minFps.

#include "game/foundation/Enums.h"

namespace jm {

struct FluidSettings {
    jm::Setting setting = jm::Setting::Middle; // label only; the painter does not read it
    bool useJellyPhysics = true;               // whether the jelly wobble may run at this level
    float viscosity = 0.0f;
    float force = 0.0f;
    float exponent = 100.0f;
    int iterations = 0; // Jacobi iteration pairs per solve
    int minFps = 21;    // the level qualifies when the measured frame rate is above this

    jm::Setting Setting() const { return setting; }
    bool UseJellyPhysics() const { return useJellyPhysics; }
    float Viscosity() const { return viscosity; }
    float Force() const { return force; }
    float Exponent() const { return exponent; }
    int Iterations() const { return iterations; }
    int MinFPS() const { return minFps; }
};

} // namespace jm
