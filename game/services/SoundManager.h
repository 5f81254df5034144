#pragma once
// All music and sound effects. Other components never touch audio sources: they raise these events
// with a SoundType, and the manager plays one of the type's clips on a free slot of its pool, once or
// in a loop that lasts while the caller's condition holds. CanPlayMusic gates MainMelody, and
// CanPlaySounds every other type; the player record sets both.
//
// The pool starts with deffaultAudioSourcesCount slots and grows by one whenever every slot is busy;
// it never shrinks. Loops and one-shot slots are watched by polls every dellayToCheskSoundMs of real
// time (not frames), so turning a flag off stops the running loops of its group within one interval,
// while sounds played once run to their end. The stop events free slots at once but end no loop;
// a loop ends at its own next test.

#include "engine/core/Component.h"
#include "engine/core/Coroutine.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/Prefab.h"
#include "game/foundation/Enums.h"

#include <functional>
#include <vector>

namespace jm {

class AudioSourceObject;
class SoundsStorage;
struct SomeSound;

class SoundManager : public Component {
public:
    void DeclareWiring(WiringCheck& check) const override;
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

    // Editor-set.
    const SoundsStorage* soundStorageSO = nullptr;
    Prefab<AudioSourceObject> audioSourceTemplate; // one pool slot: an AudioSource and an AudioSourceObject
    Ref<GameObject> audioParent;                   // parent of every slot
    int deffaultAudioSourcesCount = 10;            // slots made when the manager is created
    int dellayToCheskSoundMs = 250;                // milliseconds of real time between loop tests

    // MainMelody under CanPlayMusic, every other type under CanPlaySounds.
    static bool IsAllowed(SoundType type);

    void PlaySoundOnce(SoundType type);
    // Returns at the loop's first wait; the loop runs on this component's scheduler.
    void PlaySoundContinuous(SoundType type, Condition condition);
    void StopSomeSound(SoundType type);
    void StopAllSound();
    void StopAllSoundNotMusic();

    // The first free slot in pool order; adds one when every slot is busy.
    AudioSourceObject* GetFreeAudioSource();
    const std::vector<Ref<AudioSourceObject>>& AudioSourceObjects() const { return audioSourceObjects; }

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

private:
    Task PlayContinuous(SoundType type, Condition condition, CancellationToken token);
    // The first slot holding the type, busy or not; null when none does.
    AudioSourceObject* CheckSource(SoundType type);
    AudioSourceObject* AddAudioSource(); // null (logged) when the template makes no slot
    const SomeSound* FindSound(SoundType type) const;
    static void LogProblem(const char* what);

    std::vector<Ref<AudioSourceObject>> audioSourceObjects; // the pool, in creation order
    CancellationTokenSource cancellationTokenSource;        // renewed at every enable; cancelled on destroy
};

} // namespace jm
