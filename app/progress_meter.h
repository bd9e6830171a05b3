// The progress line that the console build draws on a terminal while a job
// runs: percent, MiB done of MiB in all, MiB/s and the time left. It is
// redrawn at most ten times a second and erased when the meter goes away,
// so a finished run leaves the terminal as a run without it would.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>

#include "interfaces/progress.h"

namespace app {

// The text of the line for `done` of `total` bytes after `seconds`, e.g.
// " 42%  84.0 of 200.0 MiB  12.3 MiB/s  0:09 left". Without a total
// (0) only the MiB done and the rate; the time left shows as "--:--" until
// there is a rate to tell it by.
std::string FormatProgressLine(std::uint64_t done, std::uint64_t total, double seconds);

class ProgressMeter {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kInterval{100};

  // The terminal's width in columns, asked for at each drawing (0 when
  // unknown); called with the meter's lock held.
  using Columns = std::function<unsigned()>;

  // Draws on `out`, which the caller has found to be a terminal as wide as
  // `columns` says; a line is cut to fit the width at the time, down to one
  // column (where nothing fits), so it never wraps. The first line is drawn
  // one interval after `start`: a job that ends sooner shows nothing.
  ProgressMeter(std::FILE* out, Columns columns, Clock::time_point start = Clock::now());
  // A terminal whose width does not change.
  ProgressMeter(std::FILE* out, unsigned columns, Clock::time_point start = Clock::now());
  // Erases the line, when one was drawn.
  ~ProgressMeter();
  ProgressMeter(const ProgressMeter&) = delete;
  ProgressMeter& operator=(const ProgressMeter&) = delete;

  // Takes a report of the job; redraws when an interval has passed since
  // the last drawing. Safe to call from any thread.
  void Report(std::uint64_t done, std::uint64_t total, Clock::time_point now);

  // A callback for the jobs that reports at the time it is called.
  interfaces::ProgressCallback Callback();

  // Takes the last report again at `now`, for a job that waits with nothing
  // new to report: the rate and the time left go on with the clock. Nothing
  // before the first report. Safe to call from any thread.
  void Refresh(Clock::time_point now);

  // Names what the job is doing at the end of the line from now on
  // ("sealing", "writing", "checking", "opening"); a change is drawn with
  // the next report, without waiting for the interval. Safe to call from
  // any thread.
  void SetPhase(interfaces::Phase phase);
  interfaces::PhaseCallback PhaseCallback();

 private:
  void Write(const std::string& bytes);
  // How many characters fit on the line now; SIZE_MAX when not known.
  std::size_t Room() const;  // REQUIRES: mutex_ held

  std::mutex mutex_;
  std::FILE* out_;
  Columns columns_;
  Clock::time_point start_;
  Clock::time_point lastDrawn_;
  std::size_t shown_ = 0;  // the most characters drawn on the line
  std::string phase_;      // empty until a phase is set
  bool reported_ = false;  // the figures of a report are below
  std::uint64_t done_ = 0;
  std::uint64_t total_ = 0;
  bool phaseChanged_ = false;
};

}  // namespace app
