#pragma once
// The application context: everything fixed when the program is built, filled from constants.
#include "core/serving.hpp"
#include "host/config.hpp"

namespace velmora::app {

// Throws when the compiled-in icons cannot be decoded (a broken build).
host::AppContext build_context();

// The embedded interface, generated from the built dist/ at build time.
core::serving::AssetTable embedded_assets();

}  // namespace velmora::app
