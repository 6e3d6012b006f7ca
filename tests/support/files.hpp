#pragma once
// Small file and process helpers shared by the integration tests.
#include <chrono>
#include <string>
#include <thread>

#include "support/fixture.hpp"

namespace velmora::test {

// The whole file, or "" when it cannot be read.
std::string read_file(const std::string& path);

// Writes `content` to `path`, making its missing parent folders first.
void write_file(const std::string& path, const std::string& content);

// True when something is at `path`, a link counting as itself.
bool exists_nofollow(const std::string& path);

// Writes an executable shell script (the "#!/bin/sh" line is added) at `rel` in the fixture.
void write_script(const FixtureDir& fx, const std::string& rel, const std::string& body);

// Makes a directory's entries impossible to remove, also for root (or lifts that again); false
// when this system cannot do that, and the test is then skipped.
bool lock_directory(const std::string& dir, bool lock);

// Waits (bounded, generously) for something another process does; not a timing assertion.
template <class Pred>
bool eventually(Pred pred) {
  for (int i = 0; i < 1000; ++i) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return pred();
}

}  // namespace velmora::test
