#pragma once
// Music and sound effects. For now it declares its broadcast events and the two process-wide flags.

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "game/foundation/Enums.h"

#include <functional>

namespace jm {

class SoundManager : public Component {
public:
    // Keeps a sound going for as long as the condition answers true.
    using Condition = std::function<bool()>;

    static inline Event<SoundType> PlaySomeSoundOnce;
    static inline Event<SoundType, Condition> PlaySomeSoundContinuous;
    static inline Event<SoundType> StopSomeSoundNow;
    static inline Event<> StopAllSoundNow;
    static inline Event<> StopAllSoundWithoutMelodyNow;

    // Set from the player record after it is loaded (PlayerStorage::ApplyPlayerSettings).
    static inline bool CanPlayMusic = true;  // the main melody may play
    static inline bool CanPlaySounds = true; // every other sound may play
};

} // namespace jm
