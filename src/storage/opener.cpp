/*
 * Hands a path to desktop programs, to open it or to show its directory. Both entry points turn
 * the given text into the real path with spelled_out before they use the file system. Opening then
 * runs the chain in launch_desktop_opener, while revealing tries a detached xdg-open first. The
 * chain reports a bare reason, and each entry point puts its own prefix before it.
 */
#include "storage/opener.hpp"

#include <sys/stat.h>

#include "platform/paths.hpp"
#include "platform/shown_names.hpp"
#include "platform/text.hpp"

namespace velmora::storage::opener {
namespace {

std::string not_an_option(const std::string& path) {
  return !path.empty() && path.front() == '-' ? "./" + path : path;
}

platform::spawn::LaunchOptions launch_options(const OpenerOptions& options) {
  platform::spawn::LaunchOptions lo;
  lo.env = options.env;
  lo.wait = options.wait;
  lo.discard_output = true;
  return lo;
}

}  // namespace

std::vector<std::vector<std::string>> desktop_opener_commands(const std::string& path) {
  // kde-open gets the unchanged path, since its "--" already ends the options.
  const std::string safe = not_an_option(path);
  return {
      {"xdg-open", safe},
      {"gio", "open", safe},
      {"gnome-open", safe},
      {"kde-open", "--", path},
  };
}

Status launch_desktop_opener(const std::string& path, const OpenerOptions& options) {
  std::string last_error = "no desktop opener is known";
  for (const auto& argv : desktop_opener_commands(path)) {
    auto r = platform::spawn::launch(argv, launch_options(options));
    using Outcome = platform::spawn::LaunchResult::Outcome;
    // `continue` acts on the for loop, so only a failed start leads to the next command; every
    // other outcome listed returns at once.
    switch (r.outcome) {
      case Outcome::failed_to_start:
        last_error = "could not start " + argv[0] + ": " + r.start_error;
        continue;
      case Outcome::still_running:
        return ok_status();
      case Outcome::exited:
        if (r.exit_status == 0) return ok_status();
        return fail(argv[0] + " exited with status " + std::to_string(r.exit_status));
      case Outcome::killed_by_signal:
        return fail(argv[0] + " was ended by signal " + std::to_string(r.term_signal));
    }
  }
  return fail(last_error);
}

Status open_path_with_default_app(const std::string& path, const OpenerOptions& options) {
  const std::string missing =
      "Failed to open item: '" + platform::text::lossy_utf8(path) + "' does not exist";
  // A C string ends at the first NUL, so stat would otherwise check a shorter path than the one
  // given.
  if (platform::text::contains_nul(path) || path.empty()) return fail(missing);
  // The page sends back the text it was shown: names that are not UTF-8 are found by it.
  auto real = platform::shown_names::spelled_out(path);
  if (!real) return fail("Failed to open item: " + real.error());
  struct stat st {};
  // Only a path that exists here: never a URL or any other text an opener would act upon.
  if (stat(real->c_str(), &st) != 0) return fail(missing);
  auto r = launch_desktop_opener(*real, options);
  if (!r) return fail("Failed to open item: " + r.error());
  return ok_status();
}

// A path that stat cannot find is treated like a file: "/a/b.txt" gives "/a" whether or not it
// exists.
std::string reveal_target(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return path;
  auto parent = platform::parent_path(path);
  if (!parent) return path;
  return parent->empty() ? "." : *parent;
}

Status reveal_in_file_manager(const std::string& path, const OpenerOptions& options) {
  if (platform::text::contains_nul(path)) {
    return fail("Failed to reveal directory: '" + platform::text::lossy_utf8(path) + "' is not a valid path");
  }
  auto real = platform::shown_names::spelled_out(path);
  if (!real) return fail("Failed to reveal directory: " + real.error());
  // Existence is not required here, unlike when opening, so a deleted file still leads to its
  // directory.
  const std::string target = reveal_target(*real);
  // Success means only that xdg-open was started; how it ends is not looked at.
  if (platform::spawn::start_detached({"xdg-open", not_an_option(target)}, launch_options(options))) {
    return ok_status();
  }
  // The chain takes the plain target because it guards against a leading "-" itself. It begins
  // with xdg-open again before it reaches the others.
  auto r = launch_desktop_opener(target, options);
  if (!r) return fail("Failed to reveal directory: " + r.error());
  return ok_status();
}

}  // namespace velmora::storage::opener
