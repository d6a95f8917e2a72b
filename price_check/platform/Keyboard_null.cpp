// Built without X11: Caps Lock is left as it is and counts as on.
#include <QStringList>

namespace tervalin::platform {

QStringList nativeXExtensions()
{
    return {};
}

bool nativeCapsLockOn()
{
    return true;
}

void nativeSwitchCapsLockOn() {}

void nativeSwitchCapsLockOff() {}

} // namespace tervalin::platform
