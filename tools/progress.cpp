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
    : m_label(std::move(label)),
      m_total(total),
      m_stream(stream),
      m_enabled(enabled),
      m_clock(std::move(clock)),
      m_start(m_clock()) {}

ProgressDisplay::~ProgressDisplay() {
    Clear();
}

void ProgressDisplay::Advance(std::uint64_t units) {
    m_done += units;
    if (!m_enabled)
        return;
    double now = m_clock();
    if (now - m_start < kQuietSeconds || now - m_lastDraw < kRedrawSeconds)
        return;
    m_lastDraw = now;
    Draw();
}

void ProgressDisplay::Draw() {
    std::uint64_t done = m_done < m_total ? m_done : m_total;
    int percent = m_total ? static_cast<int>(done * 100 / m_total) : 100;
    std::fprintf(m_stream, "\r%s: %3d%% (%s of %s)\x1b[K", m_label.c_str(), percent,
                 Megabytes(done).c_str(), Megabytes(m_total).c_str());
    std::fflush(m_stream);
    m_shown = true;
}

void ProgressDisplay::Clear() {
    if (!m_shown)
        return;
    std::fputs("\r\x1b[K", m_stream);
    std::fflush(m_stream);
    m_shown = false;
    m_lastDraw = -1;
}

}  // namespace aqx
