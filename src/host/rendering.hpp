#pragma once
// Where the web engine draws. With a GPU render node it rasterises on the GPU; without one its GL
// is a software emulation (llvmpipe under a virtual X server, most virtual machines, remote
// desktops), and drawing on that stalls the page's frames for hundreds of milliseconds where the
// engine's own CPU rasteriser keeps them short. So without a render node the CPU rasteriser is
// chosen, unless the user has already made that choice in the environment.
#include <string>

namespace velmora::host {

inline constexpr const char kCpuRenderingVariable[] = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

// True when `dri_dir` (normally /dev/dri) holds no render node ("renderD*") that can be opened.
bool lacks_gpu_render_node(const std::string& dri_dir);

// Sets kCpuRenderingVariable to "1" when it is unset and `dri_dir` lacks a render node. Must run
// before the first web process starts (it inherits the environment). Returns whether it set it.
bool prefer_cpu_rendering_without_gpu(const std::string& dri_dir = "/dev/dri");

}  // namespace velmora::host
