#pragma once
#include "gpu/gpu_context.h"
#include "platform/window.h"

namespace kr {

// The Vulkan surface of the main window, for GpuContext::init.
SurfaceSource window_surface_source(Window& window);

}  // namespace kr
