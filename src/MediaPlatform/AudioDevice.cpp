#include "MediaPlatform/AudioDevice.h"

#include <SDL.h>

#include <cstring>
#include <mutex>
#include <vector>

namespace orvanto {

namespace {

// Process-wide SDL audio state: guarded by audioSystemMutex.
std::mutex audioSystemMutex;
int openDevices = 0;

SDL_AudioDeviceID openDefault(const SDL_AudioSpec& desired, SDL_AudioSpec& obtained,
                              AudioDevice::Fit fit) {
    // Rate and buffer size may differ from the request unless they must fit exactly; format
    // and channels may not, so SDL converts for us if the hardware wants something else.
    const int changes = fit == AudioDevice::Fit::exact
                            ? 0
                            : SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE;
    return SDL_OpenAudioDevice(nullptr, 0, &desired, &obtained, changes);
}

// Initialises SDL audio on some driver and opens the default device on it. Called with
// audioSystemMutex held and no device open.
SDL_AudioDeviceID openWithFallback(const SDL_AudioSpec& desired, SDL_AudioSpec& obtained,
                                   AudioDevice::Fit fit) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        if (SDL_AudioDeviceID id = openDefault(desired, obtained, fit)) {
            return id;
        }
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    // The requested or default driver cannot play. Try the others; "disk" writes a file into
    // the working folder and is only ever used when asked for by name, "dummy" comes last.
    std::vector<std::string> drivers;
    for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) {
        const char* name = SDL_GetAudioDriver(i);
        if (name && std::strcmp(name, "disk") != 0 && std::strcmp(name, "dummy") != 0) {
            drivers.emplace_back(name);
        }
    }
    drivers.emplace_back("dummy");
    for (const std::string& driver : drivers) {
        if (SDL_AudioInit(driver.c_str()) != 0) {
            continue;
        }
        if (SDL_AudioDeviceID id = openDefault(desired, obtained, fit)) {
            return id;
        }
        SDL_AudioQuit();
    }
    return 0;
}

void shutDownAudioSystem() {
    // Undo whichever initialisation succeeded; both calls are harmless when not needed.
    if (SDL_WasInit(SDL_INIT_AUDIO)) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    if (SDL_GetCurrentAudioDriver()) {
        SDL_AudioQuit();
    }
}

} // namespace

std::unique_ptr<AudioDevice> AudioDevice::open(int preferredSampleRate, int preferredBufferFrames,
                                               Render render, Fit fit) {
    std::unique_ptr<AudioDevice> device(new AudioDevice());
    device->render_ = std::move(render);

    SDL_AudioSpec desired{};
    desired.freq = preferredSampleRate;
    desired.format = AUDIO_F32SYS;
    desired.channels = 2;
    desired.samples = static_cast<Uint16>(preferredBufferFrames);
    desired.callback = &AudioDevice::callback;
    desired.userdata = device.get();
    SDL_AudioSpec obtained{};

    std::lock_guard lock(audioSystemMutex);
    SDL_AudioDeviceID id = 0;
    if (openDevices > 0) {
        id = openDefault(desired, obtained, fit);
    } else {
        id = openWithFallback(desired, obtained, fit);
    }
    if (id == 0) {
        if (openDevices == 0) {
            shutDownAudioSystem();
        }
        return nullptr;
    }
    ++openDevices;
    device->id_ = id;
    device->sampleRate_ = obtained.freq;
    device->bufferFrames_ = obtained.samples;
    const char* driver = SDL_GetCurrentAudioDriver();
    device->driver_ = driver ? driver : "";
    return device;
}

AudioDevice::~AudioDevice() {
    std::lock_guard lock(audioSystemMutex);
    SDL_CloseAudioDevice(id_);
    if (--openDevices == 0) {
        shutDownAudioSystem();
    }
}

void AudioDevice::start() {
    SDL_PauseAudioDevice(id_, 0);
}

void AudioDevice::pause() {
    SDL_PauseAudioDevice(id_, 1);
}

void AudioDevice::callback(void* self, std::uint8_t* stream, int length) {
    auto* device = static_cast<AudioDevice*>(self);
    const int frames = length / static_cast<int>(2 * sizeof(float));
    device->render_(reinterpret_cast<float*>(stream), frames);
}

} // namespace orvanto
