#pragma once
// Tests that must put something over a protected place (the system's own stays untouched): a
// child process with a private mount namespace, and velmora-invoke run from inside it.
#include <functional>
#include <string>

namespace velmora::test {

// Runs `body` in a child process with a private mount namespace, so that it may mount over
// protected places without anyone else seeing it. Returns the child's exit status, or -1 when
// this system does not allow the namespace (not root, or a container that forbids it).
int in_private_mounts(const std::function<int()>& body);

// Runs velmora-invoke (argv, no shell) with the current environment; its error line goes to
// `err_file`, its answer to `out_file`. Usable in the forked child above.
int invoke_into(const std::string& command, const std::string& args, const std::string& err_file,
                const std::string& out_file = "/dev/null");

}  // namespace velmora::test
