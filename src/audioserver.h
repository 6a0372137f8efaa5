// Whether the sound server answers, asked without any of the media framework's waits.
#pragma once

namespace AudioServer {

// Connects to the PulseAudio server (or PipeWire's) that the audio output uses, the way its own
// clients find it (PULSE_SERVER, the client configuration, the user's runtime folder), and gives
// true once the server has answered the connection, false when it refuses it or has not answered
// within `timeoutMs` (a stopped server). It never waits longer, and leaves nothing behind. Where
// the clock is built without PulseAudio, it gives true.
bool answers(int timeoutMs);

// Whether a PipeWire server may be listening for this user: PIPEWIRE_REMOTE names one, or the
// socket "pipewire-0" is in the runtime folder PipeWire's clients look in (PIPEWIRE_RUNTIME_DIR,
// else XDG_RUNTIME_DIR, else USERPROFILE). False only where no PipeWire client could connect.
bool pipeWireMayAnswer();

} // namespace AudioServer
