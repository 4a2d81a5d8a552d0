// A one-line progress display on stderr for commands that may take a while.
//
// It appears only when stderr is a terminal and only once the work has run for a second,
// redraws at most ten times a second, and erases itself before any other message and at
// the end, so short runs and piped output see nothing of it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace aqx {

class ProgressDisplay {
  public:
    using Clock = std::function<double()>;  // seconds since some fixed point

    // label: "aqx extract"; total: the units the work has (bytes).
    ProgressDisplay(std::string label, std::uint64_t total);
    // For tests: draws on stream when enabled, timed by clock.
    ProgressDisplay(std::string label, std::uint64_t total, FILE* stream, bool enabled,
                    Clock clock);
    ~ProgressDisplay();
    ProgressDisplay(const ProgressDisplay&) = delete;
    ProgressDisplay& operator=(const ProgressDisplay&) = delete;

    void Advance(std::uint64_t units);
    // Erases the line, so that a message can be printed.
    void Clear();

  private:
    void Draw();

    std::string m_label;
    std::uint64_t m_total;
    std::uint64_t m_done = 0;
    FILE* m_stream;
    bool m_enabled;
    Clock m_clock;
    double m_start;
    double m_lastDraw = -1;
    bool m_shown = false;
};

}  // namespace aqx
