#include "tools/progress.h"

#include <unistd.h>

#include <chrono>

namespace aqx {
namespace {

constexpr double kQuietSeconds = 1.0;
constexpr double kRedrawSeconds = 0.1;

double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string Megabytes(std::uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    return text;
}

}  // namespace

ProgressDisplay::ProgressDisplay(std::string label, std::uint64_t total)
    : ProgressDisplay(std::move(label), total, stderr, ::isatty(STDERR_FILENO) == 1,
                      SteadySeconds) {}

ProgressDisplay::ProgressDisplay(std::string label, std::uint64_t total, FILE* stream, bool enabled,
                                 Clock clock)
    : m_strLabel(std::move(label)),
      m_nTotal(total),
      m_pStream(stream),
      m_bEnabled(enabled),
      m_clock(std::move(clock)),
      m_fStart(m_clock()) {}

ProgressDisplay::~ProgressDisplay() {
    Clear();
}

void ProgressDisplay::Advance(std::uint64_t units) {
    m_nDone += units;
    if (!m_bEnabled)
        return;
    double now = m_clock();
    if (now - m_fStart < kQuietSeconds || now - m_fLastDraw < kRedrawSeconds)
        return;
    m_fLastDraw = now;
    Draw();
}

void ProgressDisplay::Draw() {
    std::uint64_t done = m_nDone < m_nTotal ? m_nDone : m_nTotal;
    int percent = m_nTotal ? static_cast<int>(done * 100 / m_nTotal) : 100;
    std::fprintf(m_pStream, "\r%s: %3d%% (%s of %s)\x1b[K", m_strLabel.c_str(), percent,
                 Megabytes(done).c_str(), Megabytes(m_nTotal).c_str());
    std::fflush(m_pStream);
    m_bShown = true;
}

void ProgressDisplay::Clear() {
    if (!m_bShown)
        return;
    std::fputs("\r\x1b[K", m_pStream);
    std::fflush(m_pStream);
    m_bShown = false;
    m_fLastDraw = -1;
}

}  // namespace aqx
