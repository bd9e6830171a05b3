// Where a window or box goes on the screen it opens on, worked out without
// the window: as large as it asks to be, but never larger than the screen's
// free area, and moved in so that all of it is on that area.
#pragma once

namespace jobs {

struct ScreenRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const ScreenRect&) const = default;
};

// `window` cut to the size of `area` and moved inside it; `frameExtra` is
// what the window's frame adds to its width and height.
ScreenRect ClampToArea(ScreenRect window, const ScreenRect& area, int frameExtraWidth = 0,
                       int frameExtraHeight = 0);

}  // namespace jobs
