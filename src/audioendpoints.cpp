// Whether the system can list audio endpoints at all, asked before the media framework is used.
#include "audioendpoints.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <mmdeviceapi.h>
#include <objbase.h>
#endif

bool audioEndpointsListable()
{
#ifdef Q_OS_WIN
    static const bool listable = []() {
        // COM for this thread, as the GUI thread has it once the application is made (S_FALSE:
        // it had it already).
        const HRESULT initialised = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        IMMDeviceEnumerator *enumerator = nullptr;
        const HRESULT made = CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
            __uuidof(IMMDeviceEnumerator), reinterpret_cast<void **>(&enumerator));
        const bool found = SUCCEEDED(made) && enumerator;
        if (enumerator)
            enumerator->Release();
        if (SUCCEEDED(initialised))
            CoUninitialize();
        return found;
    }();
    return listable;
#else
    return true;
#endif
}
