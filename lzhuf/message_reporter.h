// Where the codec's error message goes. The installer shows it in a message box with an
// OK button; until the window system is there, and in tools and unattended runs, it goes
// to stderr.
#pragma once

#include <functional>

namespace aqx {

using LzhufMessageReporter = std::function<void(const char* message)>;

// Replaces the reporter; an empty one restores the default (a line on stderr). Returns the
// previous reporter.
LzhufMessageReporter SetLzhufMessageReporter(LzhufMessageReporter reporter);

// Hands message to the reporter and returns when it is done (the box has been closed).
void ShowLzhufMessage(const char* message);

}  // namespace aqx
