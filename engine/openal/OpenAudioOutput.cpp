// The output the game plays through: OpenAL if a device opens, silence if not.
#include <cstdio>
#include <cstdlib>

#if defined(__unix__) && !defined(__EMSCRIPTEN__)
#include <fcntl.h>
#include <unistd.h>
#endif

#include "engine/AudioOutput.h"
#include "engine/Messages.h"
#include "engine/openal/OpenALOutput.h"

namespace engine {

namespace {

// While a device is looked for, the sound libraries underneath (ALSA and
// the like) tell of every back end that is missing in lines of their own on
// stderr; on a machine without sound that is a screenful before the game
// starts. We say it once instead. Setting ALSOFT_LOGLEVEL keeps them talking.
class QuietStderr {
public:
    QuietStderr() {
#if defined(__unix__) && !defined(__EMSCRIPTEN__)
        if (std::getenv("ALSOFT_LOGLEVEL")) return;
        std::fflush(stderr);
        const int null = ::open("/dev/null", O_WRONLY);
        if (null < 0) return;
        m_saved = ::dup(STDERR_FILENO);
        if (m_saved >= 0) ::dup2(null, STDERR_FILENO);
        ::close(null);
#endif
    }
    ~QuietStderr() {
#if defined(__unix__) && !defined(__EMSCRIPTEN__)
        if (m_saved < 0) return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
#endif
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    [[maybe_unused]] int m_saved = -1;  // the real stderr while it is quiet
};

}  // namespace

std::unique_ptr<AudioOutput> OpenAudioOutput() {
    std::string error;
    std::unique_ptr<openal::OpenALOutput> output;
    {
        QuietStderr quiet;
        output = openal::OpenALOutput::Open(nullptr, error);
    }
    if (output) return output;
    // No sound card, no sound server: the game still runs, in silence.
    std::fprintf(stderr, "%sno audio device (%s); playing silently\n", MessagePrefix().c_str(), error.c_str());
    return std::make_unique<SilentAudioOutput>();
}

}  // namespace engine
