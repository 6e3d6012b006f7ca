#pragma once
// Where the web engine draws. With a GPU render node it rasterises on the GPU; without one its GL
// is a software emulation (llvmpipe under a virtual X server, most virtual machines, remote
// desktops), and drawing on that stalls the page's frames for hundreds of milliseconds where the
// engine's own CPU rasteriser keeps them short. So without a render node the CPU rasteriser is
// chosen, unless the user has already made that choice in the environment. Scrolled areas are
// then drawn into the page too (see draw_scrolled_areas_in_page()).
#include <webkit2/webkit2.h>

#include <string>

namespace velmora::host {

inline constexpr const char kCpuRenderingVariable[] = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

// True when `dri_dir` (normally /dev/dri) holds no render node ("renderD*") that can be opened.
bool lacks_gpu_render_node(const std::string& dri_dir = "/dev/dri");

// Sets kCpuRenderingVariable to "1" when it is unset and `dri_dir` lacks a render node. Must run
// before the first web process starts (it inherits the environment). Returns whether it set it.
bool prefer_cpu_rendering_without_gpu(const std::string& dri_dir = "/dev/dri");

// True when the engine rasterises on the CPU: kCpuRenderingVariable is set, by
// prefer_cpu_rendering_without_gpu() or by the user, to anything but "0".
bool rasterises_on_cpu();

// Run in the top frame at document start when rasterising on the CPU: marks the page
// data-raster="cpu", for which its style sheet draws shadows without blur (a blurred shadow is
// blurred again at every redraw of what it surrounds, which on the CPU held frames for ~70 ms).
inline constexpr const char kMarkCpuRaster[] =
    "if (document.documentElement) document.documentElement.setAttribute('data-raster', 'cpu');";

// The engine's feature that gives every scrolled area (the page's content pane among them) a
// composited layer of its own.
inline constexpr const char kCompositedScrolling[] = "AsyncOverflowScrolling";

// Turns kCompositedScrolling off in `settings`. On emulated GL the pane's layer costs more than it
// saves: its tiles are drawn and uploaded as it scrolls, and building it stalls the first view that
// scrolls. Measured without a GPU, start-up's longest frame gap went from about 105 to 70 ms and
// a 200,000-row list scrolled to its end in 2.8 s instead of 3.9 s. Returns whether the engine
// has the feature.
bool draw_scrolled_areas_in_page(WebKitSettings* settings);

}  // namespace velmora::host
