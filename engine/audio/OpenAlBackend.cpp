// The only file that talks to OpenAL.

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"
#include "engine/core/Threads.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <algorithm>
#include <future>
#include <unordered_map>
#include <vector>

namespace jm {
namespace {

#ifndef ALC_APIENTRY
#define ALC_APIENTRY // the browser's OpenAL headers have no calling-convention macro
#endif

// ALC_SOFT_pause_device, looked up at run time (absent on other OpenAL implementations).
using PauseDeviceFn = void (*)(ALCdevice*);

// Plays clips on OpenAL sources, one for each voice, with one buffer per clip id shared by the
// voices that play it. Play fetches the buffer from the cache, from a worker's decode begun by
// Prepare, or by decoding on the spot. The object owns the device and context it is given. Buffers
// are kept until it is destroyed, so memory grows with the number of different clips played.
class OpenAlBackend final : public AudioBackend {
public:
    OpenAlBackend(ALCdevice* device, ALCcontext* context) : device_(device), context_(context) {
#ifndef __EMSCRIPTEN__ // the browser's OpenAL has no such extension
        // Without the extension both pointers stay null and SetPaused has no effect.
        if (alcIsExtensionPresent(device_, "ALC_SOFT_pause_device")) {
            pause_ = reinterpret_cast<PauseDeviceFn>(alcGetProcAddress(device_, "alcDevicePauseSOFT"));
            resume_ = reinterpret_cast<PauseDeviceFn>(alcGetProcAddress(device_, "alcDeviceResumeSOFT"));
        }
#endif
    }
    // The order matters: OpenAL refuses to delete a buffer still attached to a source, so the
    // sources go first. Sources and buffers need the context, which in turn must not be current
    // when destroyed, and the device closes last.
    ~OpenAlBackend() override {
        for (ALuint source : sources_)
            if (source) {
                alSourceStop(source);
                alSourcei(source, AL_BUFFER, 0);
                alDeleteSources(1, &source);
            }
        for (auto& [id, buffer] : buffers_)
            if (buffer) alDeleteBuffers(1, &buffer);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
        alcCloseDevice(device_);
    }

    std::string Name() const override {
        const ALCchar* name = alcGetString(device_, ALC_DEVICE_SPECIFIER);
        return name ? name : "OpenAL";
    }

    std::uint32_t CreateVoice() override {
        ALuint source = 0;
        // Clears any older error, so that the check below speaks for alGenSources alone.
        alGetError();
        alGenSources(1, &source);
        if (alGetError() != AL_NO_ERROR || source == 0) return 0;
        // Every sound of the game is heard as it is, not placed in space.
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(source, AL_POSITION, 0, 0, 0);
        alSourcef(source, AL_ROLLOFF_FACTOR, 0);
        // Reusing a freed slot keeps the numbers of the other voices valid: with sources_ holding
        // 5, 0, 7 the new source takes the middle slot and is voice 2.
        auto free = std::find(sources_.begin(), sources_.end(), 0u);
        if (free != sources_.end()) {
            *free = source;
            return static_cast<std::uint32_t>(free - sources_.begin() + 1);
        }
        sources_.push_back(source);
        return static_cast<std::uint32_t>(sources_.size());
    }
    void DestroyVoice(std::uint32_t voice) override {
        if (ALuint source = Source(voice)) {
            alSourceStop(source);
            alSourcei(source, AL_BUFFER, 0);
            alDeleteSources(1, &source);
            // Zeroed, not erased, because erasing would shift the voices after it.
            sources_[voice - 1] = 0;
        }
    }
    void Play(std::uint32_t voice, const AudioClip& clip, bool loop, float gain) override {
        const ALuint source = Source(voice);
        const ALuint buffer = Buffer(clip);
        // A clip that failed to decode or upload has buffer 0, and the voice is then left as it
        // was.
        if (!source || !buffer) return;
        // OpenAL rejects a new AL_BUFFER on a source that is playing or paused, so the stop comes
        // first.
        alSourceStop(source);
        alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
        alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
        alSourcef(source, AL_GAIN, gain);
        alSourcePlay(source);
    }
    void Stop(std::uint32_t voice) override {
        if (ALuint source = Source(voice)) alSourceStop(source);
    }
    void SetGain(std::uint32_t voice, float gain) override {
        if (ALuint source = Source(voice)) alSourcef(source, AL_GAIN, gain);
    }
    void SetLoop(std::uint32_t voice, bool loop) override {
        if (ALuint source = Source(voice)) alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    }
    bool IsPlaying(std::uint32_t voice) override {
        const ALuint source = Source(voice);
        if (!source) return false;
        ALint state = AL_STOPPED;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        // A paused source counts as playing, since its sound has yet to finish.
        return state == AL_PLAYING || state == AL_PAUSED;
    }
    void SetListenerGain(float gain) override {
        alListenerf(AL_GAIN, gain);
    }
    void Prepare(const std::shared_ptr<const AudioClip>& clip) override {
#if !JM_HAS_THREADS
        (void)clip; // a browser build without threads decodes each clip at its first play instead
#else
        // Nothing to do for a clip already uploaded, already found to be unusable, or still with a
        // worker.
        if (buffers_.count(clip->Id()) || decoding_.count(clip->Id())) return;
        // The lambda holds its own shared_ptr, which keeps the clip alive until the decode is
        // done. launch::async starts the work now instead of at get(). The worker only decodes;
        // the upload happens in Buffer, on the thread that calls Play.
        decoding_.emplace(clip->Id(),
                          std::async(std::launch::async, [clip] { return clip->DecodeSamples(); }));
#endif
    }
    void SetPaused(bool paused) override {
        if (paused && pause_) pause_(device_);
        if (!paused && resume_) resume_(device_);
    }

private:
    // Voice 1 is sources_[0]. Voice 0, a number out of range and a freed slot all give 0, which
    // the callers take as nothing to do.
    ALuint Source(std::uint32_t voice) const {
        return voice > 0 && voice <= sources_.size() ? sources_[voice - 1] : 0;
    }
    // The clip's samples in an OpenAL buffer, uploaded on its first play (0 if it cannot be decoded).
    ALuint Buffer(const AudioClip& clip) {
        // A stored 0 is returned as well, so a clip that failed is neither decoded nor warned
        // about again.
        if (auto it = buffers_.find(clip.Id()); it != buffers_.end()) return it->second;
        std::vector<std::int16_t> samples;
        if (auto it = decoding_.find(clip.Id()); it != decoding_.end()) {
            samples = it->second.get(); // waits if the worker is not done yet
            // A future gives up its result only once, so the spent entry has to go.
            decoding_.erase(it);
        } else {
            samples = clip.DecodeSamples();
        }
        ALuint buffer = 0;
        if (samples.empty()) {
            Log::Warning("audio: %s cannot be decoded; it plays nothing", clip.Name().c_str());
        } else {
            // As in CreateVoice, drops stale errors first; the check after the upload then covers
            // both alGenBuffers and alBufferData.
            alGetError();
            alGenBuffers(1, &buffer);
            const ALenum format = clip.Channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
            // The size is in bytes: 1000 stereo frames are 2000 values, or 4000 bytes.
            alBufferData(buffer, format, samples.data(),
                         static_cast<ALsizei>(samples.size() * sizeof(samples[0])), clip.SampleRate());
            if (alGetError() != AL_NO_ERROR) {
                Log::Warning("audio: %s could not be given to the sound card", clip.Name().c_str());
                alDeleteBuffers(1, &buffer);
                buffer = 0;
            }
        }
        buffers_.emplace(clip.Id(), buffer); // tried once, whatever came of it
        return buffer;
    }

    ALCdevice* device_;
    ALCcontext* context_;
    std::vector<ALuint> sources_;                       // voice - 1 -> source, 0 where freed
    std::unordered_map<std::uint64_t, ALuint> buffers_; // by clip id; 0 for a clip that failed
    // By clip id, from Prepare until the first play. Destroying a future made by std::async waits
    // for its task, so tearing down the backend can wait for decodes still running.
    std::unordered_map<std::uint64_t, std::future<std::vector<std::int16_t>>> decoding_;
    PauseDeviceFn pause_ = nullptr;
    PauseDeviceFn resume_ = nullptr;
};

} // namespace

// Each failure closes what was opened before it and leaves the reason in `error`. The context must
// be current before the backend is used, as al* calls act on the current context. On success the
// backend takes over both handles.
std::unique_ptr<AudioBackend> OpenOpenAlBackend(std::string& error) {
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) {
        error = "no sound output could be opened";
        return nullptr;
    }
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context || !alcMakeContextCurrent(context)) {
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        error = "the sound output refused a context";
        return nullptr;
    }
    return std::make_unique<OpenAlBackend>(device, context);
}

} // namespace jm
