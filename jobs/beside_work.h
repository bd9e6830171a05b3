// Waiting on work that reports nothing while it runs (the container's sync
// and rename at the commit), without the caller's window or meter standing
// still: the work goes to a thread of its own and the caller is called back
// on its own thread at a steady pace until the work ends.
#pragma once

#include <chrono>
#include <functional>

namespace jobs {

// How often the caller hears from a job that waits.
inline constexpr std::chrono::milliseconds kWaitBeat{100};

// Runs `work` on a thread of its own and calls `beat` on this thread about
// every `every` until `work` has ended; then raises what `work` raised, if
// anything, else what `beat` raised. A `beat` that raises is not called
// again, but the work is still waited for: nothing it touches outlives this
// call. Without a beat, or where no thread can be started, `work` runs here.
void RunWithBeats(const std::function<void()>& work, const std::function<void()>& beat,
                  std::chrono::milliseconds every = kWaitBeat);

}  // namespace jobs
