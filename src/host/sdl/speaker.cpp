#include "host/sdl/speaker.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

#if __has_include(<unistd.h>)
#include <fcntl.h>
#include <unistd.h>
#define CELLPAINT_HAS_UNISTD 1
#endif

namespace cellpaint {

namespace {

constexpr double longest_tone = 10;

// Sound libraries write their own complaints to stderr when there is no sound device (ALSA
// writes eight lines on a machine without a sound card). A silent tone is nothing
// the user needs to hear about, so stderr points at the null device while the device opens;
// the program itself writes nothing meanwhile.
class QuietStderr {
  public:
    QuietStderr() {
#ifdef CELLPAINT_HAS_UNISTD
        std::fflush(stderr);
        saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
        if (saved_ < 0) return;
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null < 0 || dup2(null, STDERR_FILENO) < 0) {
            close(saved_);
            saved_ = -1;
        }
        if (null >= 0) close(null);
#endif
    }
    ~QuietStderr() {
#ifdef CELLPAINT_HAS_UNISTD
        if (saved_ < 0) return;
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
#endif
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

  private:
    int saved_ = -1;
};

} // namespace

Speaker::~Speaker() {
    if (device_) SDL_CloseAudioDevice(device_);
}

void Speaker::open() {
    SDL_AudioSpec want{}, have{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    {
        const QuietStderr quiet;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0)
            device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    }
    failed_ = device_ == 0;
    rate_ = want.freq;
}

double Speaker::sound(int hertz, double seconds) {
    const double end = clock_.now() + std::max(0.0, seconds);
    if (!device_ && !failed_) open();
    if (!device_ || hertz <= 0 || !(seconds > 0)) return end;
    const std::int64_t frequency = std::min(hertz, rate_ / 2);
    const auto count = static_cast<std::int64_t>(std::min(seconds, longest_tone) * rate_);
    std::vector<std::int16_t> samples(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i)
        samples[static_cast<std::size_t>(i)] = ((i * 2 * frequency / rate_) & 1) ? -3000 : 3000;
    SDL_ClearQueuedAudio(device_);
    SDL_QueueAudio(device_, samples.data(),
                   static_cast<Uint32>(samples.size() * sizeof(std::int16_t)));
    SDL_PauseAudioDevice(device_, 0);
    running_ = true;
    tone_end_ = end;
    return end;
}

void Speaker::settle() {
    // A running device wakes its thread all the time, even with nothing to play.
    if (running_ && SDL_GetQueuedAudioSize(device_) == 0) {
        SDL_PauseAudioDevice(device_, 1);
        running_ = false;
    }
}

double Speaker::next_wake(double now) const {
    // Waking when the tone is over lets the sound device be paused.
    return running_ ? std::max(now + 0.01, tone_end_) : std::numeric_limits<double>::infinity();
}

} // namespace cellpaint
