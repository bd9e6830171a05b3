// Scripted stand-ins for the person at the window: the shared message-box
// fake on the window's prompts, and pickers that answer as told.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fake_pickers.h"
#include "fake_prompts.h"
#include "window/window_prompts.h"

namespace ui_testing {

using FakePrompts = testing_support::BasicFakePrompts<window::IWindowPrompts>;

using FakePickers = testing_support::FakePickers;

}  // namespace ui_testing
