// Keeping a window on the screen's free area.
#include "jobs/window_layout.h"

#include <algorithm>

namespace jobs {

// Cuts the window to the area less its frame, then shifts it inside; the position limits depend on
// the cut size.
ScreenRect ClampToArea(ScreenRect window, const ScreenRect& area, int frameExtraWidth,
                       int frameExtraHeight) {
  window.width = std::max(0, std::min(window.width, area.width - frameExtraWidth));
  window.height = std::max(0, std::min(window.height, area.height - frameExtraHeight));
  const int rightmost = area.left + area.width - frameExtraWidth - window.width;
  const int lowest = area.top + area.height - frameExtraHeight - window.height;
  // A frame wider than the area puts rightmost below area.left; std::clamp needs its bounds in
  // order.
  window.left = std::clamp(window.left, area.left, std::max(area.left, rightmost));
  window.top = std::clamp(window.top, area.top, std::max(area.top, lowest));
  return window;
}

}  // namespace jobs
