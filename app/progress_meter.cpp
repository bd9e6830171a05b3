// Formatting and drawing of the progress line.
#include "app/progress_meter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "jobs/progress_figures.h"
#include "platform/terminal.h"

namespace app {

namespace {

constexpr double kMiB = 1024.0 * 1024.0;

std::string Printed(const char* format, double a, double b = 0) {
  char text[64];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

}  // namespace

std::string FormatProgressLine(std::uint64_t done, std::uint64_t total, double seconds) {
  const double rate = seconds > 0 ? static_cast<double>(done) / kMiB / seconds : 0.0;
  std::string line;
  if (total > 0) {
    const std::uint64_t shown = std::min(done, total);
    // Whole percent, rounded down: 100% only once everything is done.
    const auto percent =
        static_cast<unsigned>(static_cast<double>(shown) * 100.0 / static_cast<double>(total));
    char head[8];
    std::snprintf(head, sizeof head, "%3u%%", std::min(percent, 100U));
    line = head;
    line += Printed("  %.1f of %.1f MiB", static_cast<double>(shown) / kMiB,
                    static_cast<double>(total) / kMiB);
  } else {
    line = Printed("%.1f MiB", static_cast<double>(done) / kMiB);
  }
  line += Printed("  %.1f MiB/s", rate);
  if (total > 0) {
    const double left = static_cast<double>(total - std::min(done, total)) / kMiB;
    line += "  " + (rate > 0 ? jobs::ClockText(left / rate) : std::string("--:--")) + " left";
  }
  return line;
}

ProgressMeter::ProgressMeter(std::FILE* out, Columns columns, Clock::time_point start)
    : out_(out), columns_(std::move(columns)), start_(start), lastDrawn_(start) {}

ProgressMeter::ProgressMeter(std::FILE* out, unsigned columns, Clock::time_point start)
    : ProgressMeter(out, Columns([columns] { return columns; }), start) {}

ProgressMeter::~ProgressMeter() {
  const std::lock_guard<std::mutex> lock(mutex_);
  // What is beyond the width now cannot be reached without wrapping.
  const std::size_t erase = std::min(shown_, Room());
  if (erase > 0) {
    Write("\r" + std::string(erase, ' ') + "\r");
  }
}

std::size_t ProgressMeter::Room() const {
  const unsigned columns = columns_ ? columns_() : 0;
  // The last column is left free: a terminal wraps when it is written.
  return columns > 0 ? columns - 1 : SIZE_MAX;
}

void ProgressMeter::Refresh(Clock::time_point now) {
  std::uint64_t done = 0;
  std::uint64_t total = 0;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!reported_) {
      return;
    }
    done = done_;
    total = total_;
  }
  Report(done, total, now);
}

void ProgressMeter::Report(std::uint64_t done, std::uint64_t total, Clock::time_point now) {
  const std::lock_guard<std::mutex> lock(mutex_);
  reported_ = true;
  done_ = done;
  total_ = total;
  // A new phase is drawn at once, but never in a job's first interval.
  const bool due =
      now - lastDrawn_ >= kInterval || (phaseChanged_ && shown_ > 0 && now - start_ >= kInterval);
  if (!due) {
    return;
  }
  lastDrawn_ = now;
  phaseChanged_ = false;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  std::string line = FormatProgressLine(done, total, seconds);
  if (!phase_.empty()) {
    line += "  " + phase_;
  }
  const std::size_t room = Room();
  if (line.size() > room) {
    line.resize(room);
  }
  const std::size_t length = line.size();
  // A longer line drawn before is covered, as far as the width now reaches.
  const std::size_t cover = std::min(shown_, room);
  if (length < cover) {
    line.append(cover - length, ' ');
  }
  if (line.empty()) {
    return;  // one column: nothing fits, and nothing is there to cover
  }
  Write("\r" + line);
  shown_ = std::max(shown_, length);
}

interfaces::ProgressCallback ProgressMeter::Callback() {
  return [this](std::uint64_t done, std::uint64_t total) { Report(done, total, Clock::now()); };
}

void ProgressMeter::SetPhase(interfaces::Phase phase) {
  const char* name = "";
  switch (phase) {
    case interfaces::Phase::Sealing:
      name = "sealing";
      break;
    case interfaces::Phase::Writing:
      name = "writing";
      break;
    case interfaces::Phase::Checking:
      name = "checking";
      break;
    case interfaces::Phase::Opening:
      name = "opening";
      break;
  }
  const std::lock_guard<std::mutex> lock(mutex_);
  if (phase_ != name) {
    phase_ = name;
    phaseChanged_ = true;
  }
}

interfaces::PhaseCallback ProgressMeter::PhaseCallback() {
  return [this](interfaces::Phase phase) { SetPhase(phase); };
}

void ProgressMeter::Write(const std::string& bytes) {
  // A terminal that cannot be written to is no reason to fail the job.
  platform::WriteText(out_, bytes);
}

}  // namespace app
