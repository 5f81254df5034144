/*
 * Times voices on a clock in place of playing them. Play stores when the clip would end, IsPlaying
 * compares that with the clock, and SetPaused freezes the time the voices see, then shifts their
 * ends on resume. A voice number is its index in voices_ plus one, which leaves 0 free to mean
 * none.
 */
#include "engine/audio/NullAudioBackend.h"

#include "engine/audio/AudioClip.h"
#include "engine/core/Time.h"

#include <vector>

namespace jm {
namespace {

class NullAudioBackend final : public AudioBackend {
public:
    explicit NullAudioBackend(std::function<double()> clock) : clock_(std::move(clock)) {
        if (!clock_) clock_ = [] { return static_cast<double>(Time::RealTime()); };
    }

    std::string Name() const override { return "null"; }

    std::uint32_t CreateVoice() override {
        // Freed slots are reused first, so a number given back through DestroyVoice may later name
        // another voice.
        for (std::size_t i = 0; i < voices_.size(); ++i)
            if (!voices_[i].used) {
                voices_[i] = Voice{true};
                return static_cast<std::uint32_t>(i + 1);
            }
        voices_.push_back(Voice{true});
        return static_cast<std::uint32_t>(voices_.size());
    }
    void DestroyVoice(std::uint32_t voice) override {
        if (Voice* v = Find(voice)) *v = Voice{};
    }
    void Play(std::uint32_t voice, const AudioClip& clip, bool loop, float) override {
        if (Voice* v = Find(voice)) {
            v->playing = true;
            v->loop = loop;
            // A 2.5 s clip started at clock time 10 ends at 12.5; playing it again sets a new end.
            v->endsAt = Now() + clip.Length();
        }
    }
    void Stop(std::uint32_t voice) override {
        if (Voice* v = Find(voice)) v->playing = false;
    }
    void SetGain(std::uint32_t, float) override {}
    void SetLoop(std::uint32_t voice, bool loop) override {
        // endsAt stays as Play set it, so a loop switched off after that time counts as ended at
        // the next IsPlaying.
        if (Voice* v = Find(voice)) v->loop = loop;
    }
    bool IsPlaying(std::uint32_t voice) override {
        Voice* v = Find(voice);
        if (!v || !v->playing) return false;
        // An end is noticed only when somebody asks; a looping voice goes on until stopped.
        if (!v->loop && Now() >= v->endsAt) v->playing = false;
        return v->playing;
    }
    void SetListenerGain(float) override {}
    void SetPaused(bool paused) override {
        // The sign of pausedAt_ doubles as the paused flag, which needs a clock that never reads
        // below zero.
        if (paused == (pausedAt_ >= 0)) return;
        if (paused) {
            for (std::size_t i = 0; i < voices_.size(); ++i)
                IsPlaying(static_cast<std::uint32_t>(i + 1)); // settle the ones that have ended
            pausedAt_ = clock_();
            return;
        }
        // Playback resumes where it stopped: every end moves on by the time spent paused.
        const double held = clock_() - pausedAt_;
        // Paused at 11 and resumed at 15, a voice due to end at 12.5 now ends at 16.5 and still
        // has its 1.5 s left.
        pausedAt_ = -1;
        for (Voice& v : voices_)
            v.endsAt += held;
    }

private:
    struct Voice {
        bool used = false;
        bool playing = false;
        bool loop = false;
        double endsAt = 0; // clock seconds at which a clip played once has ended
    };

    Voice* Find(std::uint32_t voice) {
        if (voice == 0 || voice > voices_.size() || !voices_[voice - 1].used) return nullptr;
        return &voices_[voice - 1];
    }
    // Stands still during a pause, so a clip started then still gets its full length after the
    // resume.
    double Now() const { return pausedAt_ >= 0 ? pausedAt_ : clock_(); }

    std::function<double()> clock_;
    std::vector<Voice> voices_;
    double pausedAt_ = -1; // clock seconds when paused, negative while running
};

} // namespace

std::unique_ptr<AudioBackend> MakeNullAudioBackend(std::function<double()> clock) {
    return std::make_unique<NullAudioBackend>(std::move(clock));
}

} // namespace jm
