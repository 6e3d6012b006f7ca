#pragma once
// Helpers for integration tests: a private fixture directory under the build tree (never /tmp,
// which the scanner excludes, never the real home), and running velmora-invoke in it.
#include <sys/resource.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/json.hpp"

namespace velmora::test {

// A fresh, empty directory unique to this test, removed (without following links) at the end.
class FixtureDir {
 public:
  FixtureDir();
  ~FixtureDir();
  FixtureDir(const FixtureDir&) = delete;
  FixtureDir& operator=(const FixtureDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

  // Creates parent directories as needed.
  void write(const std::string& rel, const std::string& content) const;
  void write_size(const std::string& rel, size_t bytes, char fill = 'x') const;
  void mkdir(const std::string& rel) const;
  void symlink(const std::string& target, const std::string& rel) const;

 private:
  std::string path_;
};

struct InvokeResult {
  int exit_code = -1;
  std::string out;  // stdout: the answer line
  std::string err;  // stderr: rejection text and event lines
  Json json() const;                    // parsed stdout
  std::vector<Json> events() const;     // parsed {"event":..} lines of stderr
  std::string error_line() const;       // stderr without event lines, trailing newline dropped
};

// Runs velmora-invoke with argv (never a shell). `env` entries override the inherited
// environment; an empty value unsets the variable.
InvokeResult invoke(const std::string& command, const std::string& args_json = "{}",
                    const std::map<std::string, std::string>& env = {});
// The same with the child's soft and hard limits on open files set to `open_files` (this
// process keeps its own).
InvokeResult invoke_with_open_file_limit(rlim_t open_files, const std::string& command,
                                         const std::string& args_json = "{}",
                                         const std::map<std::string, std::string>& env = {});

// Sets one environment variable (or unsets it, given nullopt) and restores it when the test ends.
class ScopedEnvVar {
 public:
  ScopedEnvVar(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) old_ = old;
    if (value) setenv(name_.c_str(), value->c_str(), 1);
    else unsetenv(name_.c_str());
  }
  ~ScopedEnvVar() {
    if (old_) setenv(name_.c_str(), old_->c_str(), 1);
    else unsetenv(name_.c_str());
  }
  ScopedEnvVar(const ScopedEnvVar&) = delete;
  ScopedEnvVar& operator=(const ScopedEnvVar&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace velmora::test
