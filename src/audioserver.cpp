// Whether the sound server answers, asked without any of the media framework's waits.
#include "audioserver.h"

#include <QFileInfo>
#include <QString>
#include <QtGlobal>

#ifdef TAVREL_HAVE_PULSEAUDIO
#include <pulse/context.h>
#include <pulse/mainloop.h>

#include <chrono>
#include <memory>
#endif

#ifdef TAVREL_HAVE_PULSEAUDIO

namespace {

struct LoopFree
{
    void operator()(pa_mainloop *loop) const { pa_mainloop_free(loop); }
};

struct ContextEnd
{
    void operator()(pa_context *context) const
    {
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
};

} // namespace

// A main loop of this call's own, run here until the connection is ready, has failed, or the time
// is up; libpulse's threaded loop (the one the audio output uses) would wait without a limit.
bool AudioServer::answers(int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const std::unique_ptr<pa_mainloop, LoopFree> loop(pa_mainloop_new());
    if (!loop)
        return false;
    const std::unique_ptr<pa_context, ContextEnd> context(
        pa_context_new(pa_mainloop_get_api(loop.get()), "Tavrel (server check)"));
    if (!context)
        return false;
    if (pa_context_connect(context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return false;
    for (;;) {
        switch (pa_context_get_state(context.get())) {
        case PA_CONTEXT_READY:
            return true;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            return false;
        default:
            break;
        }
        const auto left
            = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        if (pa_mainloop_prepare(loop.get(), int(left.count())) < 0
            || pa_mainloop_poll(loop.get()) < 0 || pa_mainloop_dispatch(loop.get()) < 0)
            return false;
    }
}

#else

bool AudioServer::answers(int)
{
    return true;
}

#endif

bool AudioServer::pipeWireMayAnswer()
{
    if (qEnvironmentVariableIsSet("PIPEWIRE_REMOTE"))
        return true;
    for (const char *variable : { "PIPEWIRE_RUNTIME_DIR", "XDG_RUNTIME_DIR", "USERPROFILE" }) {
        const QString folder = qEnvironmentVariable(variable);
        if (!folder.isEmpty())
            return QFileInfo::exists(folder + QStringLiteral("/pipewire-0"));
    }
    return false;
}
