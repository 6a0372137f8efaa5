// Whether the system can list audio endpoints at all, asked before the media framework is used.
#pragma once

// On Windows, whether the audio endpoint enumerator (MMDeviceEnumerator) can be made. Where it
// cannot (no audio service or driver: a remote session, a virtual machine, Wine without a sound
// driver), Qt 6.4's Windows audio code reads the missing enumerator from a thread of its own and
// ends the process, so then no part of the media framework that lists or opens audio devices may
// be made. Elsewhere always true. Asked once; the answer holds for the run.
bool audioEndpointsListable();
