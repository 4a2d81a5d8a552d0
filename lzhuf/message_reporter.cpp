/*
 * Keeps one process-wide reporter, which ShowLzhufMessage hands each message to when one is set;
 * otherwise the message is printed as a line on stderr.
 */
#include "lzhuf/message_reporter.h"

#include <cstdio>
#include <utility>

namespace aqx {
namespace {

LzhufMessageReporter g_reporter;

}  // namespace

LzhufMessageReporter SetLzhufMessageReporter(LzhufMessageReporter reporter) {
    return std::exchange(g_reporter, std::move(reporter));
}

void ShowLzhufMessage(const char* message) {
    if (g_reporter) {
        g_reporter(message);
        return;
    }
    std::fprintf(stderr, "%s\n", message);
}

}  // namespace aqx
