// Built without X11: Caps Lock is left as it is and counts as on.
namespace tervalin::platform {

bool nativeCapsLockOn()
{
    return true;
}

void nativeSwitchCapsLockOn() {}

void nativeSwitchCapsLockOff() {}

} // namespace tervalin::platform
