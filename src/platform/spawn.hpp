#pragma once
// Running external programs: always with an argument vector (never a shell), found on a search
// path that callers can inject, and always reaped.
//
// Two ways to run one:
//  - run_capture: for programs whose output we parse (flatpak, snap, lspci, smartctl). Output is
//    captured; past the deadline the program (and whatever it started) is killed and reaped.
//  - launch / start_detached: for desktop openers, which may turn into the viewer itself. They
//    are waited for a bounded time and never killed; one still running is reaped in the
//    background when it ends.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/result.hpp"

namespace velmora::platform::spawn {

// Where `name` would be executed from: `name` itself when it holds a "/", else the first
// executable regular file called `name` in the ':'-separated `search_path` (empty entries are
// skipped, so the current directory is never searched by accident). The failure is a system
// error text ("No such file or directory", "Permission denied").
Result<std::string> find_program(const std::string& name, const std::string& search_path);

struct Environment {
  // Searched for argv[0]; nullopt means the PATH of this process at the time of the call (the
  // usual system directories when it has none).
  std::optional<std::string> search_path;
  // Added to (or replacing in) the inherited environment of the child, e.g. {"LC_ALL", "C"}.
  std::vector<std::pair<std::string, std::string>> overrides;
};

struct CaptureOptions {
  Environment env;
  std::chrono::milliseconds deadline{30000};
  bool capture_stderr = true;
  // Output beyond this many bytes per stream is read and dropped (the result says so).
  size_t max_output_bytes = 64u << 20;
};

struct CaptureResult {
  enum class Outcome {
    exited,            // ran to its end; exit_status is valid
    killed_by_signal,  // ended by a signal it did not get from us; term_signal is valid
    timed_out,         // still running at the deadline: killed and reaped
    failed_to_start,   // not found or not executable; start_error says why
  };
  Outcome outcome = Outcome::failed_to_start;
  int exit_status = -1;
  int term_signal = 0;
  std::string start_error;
  std::string out;
  std::string err;
  bool out_truncated = false;
  bool err_truncated = false;

  bool succeeded() const { return outcome == Outcome::exited && exit_status == 0; }
  // One line for messages: "exited with status 2", "timed out", "No such file or directory"...
  std::string describe() const;
};

// argv[0] is the program name (searched as above). Standard input is /dev/null.
CaptureResult run_capture(const std::vector<std::string>& argv, const CaptureOptions& options = {});

struct LaunchOptions {
  Environment env;
  std::chrono::milliseconds wait{10000};
  // Openers' chatter goes to /dev/null; otherwise standard output and error are inherited.
  bool discard_output = true;
};

struct LaunchResult {
  enum class Outcome {
    exited,            // ended within the wait; exit_status is valid
    killed_by_signal,  // ended by a signal within the wait; term_signal is valid
    still_running,     // left running (never killed) and reaped in the background later
    failed_to_start,
  };
  Outcome outcome = Outcome::failed_to_start;
  int exit_status = -1;
  int term_signal = 0;
  std::string start_error;

  bool started() const { return outcome != Outcome::failed_to_start; }
  // Exited with status 0, or still running when the wait ran out.
  bool succeeded() const {
    return outcome == Outcome::still_running || (outcome == Outcome::exited && exit_status == 0);
  }
};

// Starts the program and waits at most `wait` for it to end.
LaunchResult launch(const std::vector<std::string>& argv, const LaunchOptions& options = {});

// Starts the program without waiting; it is reaped in the background when it ends.
// Fails only when it cannot be started (the text is the system's reason).
Status start_detached(const std::vector<std::string>& argv, const LaunchOptions& options = {});

}  // namespace velmora::platform::spawn
