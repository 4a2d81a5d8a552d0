// The X11 display (to come): until then no X display is used.
#include "platform/display.h"

namespace aqx {

bool X11Available() { return false; }
std::unique_ptr<Display> MakeX11Display() { return nullptr; }

}  // namespace aqx
