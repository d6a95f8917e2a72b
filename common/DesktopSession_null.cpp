// Built without X11: no X display to go through, so Qt makes its own choice.
#include "DesktopSession.h"

namespace sarkova {

bool xDisplayAnswers()
{
    return false;
}

} // namespace sarkova
