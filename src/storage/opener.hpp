#pragma once
// Handing a path to the desktop: opening it with its default application and showing it in the
// file manager. Openers are started with argv from a search path that tests can replace, and
// are waited for a bounded time only, so the window never freezes behind a viewer.
#include <chrono>
#include <string>
#include <vector>

#include "platform/spawn.hpp"
#include "platform/result.hpp"

namespace velmora::storage::opener {

struct OpenerOptions {
  platform::spawn::Environment env;                    // default: this process's PATH
  std::chrono::milliseconds wait{10000};     // an opener still running then counts as started
};

// The opener chain for `path`, in the order tried: xdg-open, gio open, gnome-open, kde-open --.
// A path starting with "-" is given to the first three as "./-..." so it cannot pass for an
// option.
std::vector<std::vector<std::string>> desktop_opener_commands(const std::string& path);

// Runs the first opener of the chain that can be started and judges by it alone: exit status 0
// (or still running after the wait) is success, any other ending a failure naming the opener.
// When none can be started, the reason is the start error of the last one.
Status launch_desktop_opener(const std::string& path, const OpenerOptions& options = {});

// Only an existing local path is handed on: "Failed to open item: <reason>" otherwise.
Status open_path_with_default_app(const std::string& path, const OpenerOptions& options = {});

// The directory itself, or the directory holding the path (which need not exist), shown with
// xdg-open without waiting; the opener chain only when xdg-open cannot be started.
// "Failed to reveal directory: <reason>" on failure.
Status reveal_in_file_manager(const std::string& path, const OpenerOptions& options = {});

// What reveal shows for `path`: the path when it is a directory, else its parent ("." for a
// bare relative name), else the path itself.
std::string reveal_target(const std::string& path);

}  // namespace velmora::storage::opener
