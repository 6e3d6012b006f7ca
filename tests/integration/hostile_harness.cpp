/*
 * Runs commands inside this process against a throwaway home directory and checks that nothing
 * beyond it changed. A World lays the files out, SandboxTest points the environment and working
 * directory at them and records the surroundings, and TearDown records them again and compares.
 * Calls pass through InProcess, which hands them to the dispatcher and turns GLib's default main
 * context until the reply arrives; events may come from worker threads, so their list is locked.
 * The remaining helpers build and remove trees too deep to name by path, and exchange two names
 * from a thread while a command runs.
 */
#include "hostile_harness.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "core/runtime.hpp"
#include "platform/text.hpp"

extern char** environ;

namespace velmora::test {
namespace fs = std::filesystem;

InProcess::InProcess()
    : states_(app::SharedStates::create()),
      events_mutex_(std::make_shared<std::mutex>()),
      events_(std::make_shared<std::vector<std::pair<std::string, std::string>>>()) {
  // Events come from worker threads; the sink may outlive this object inside a job that the
  // guard gave up on, so it holds the list and its lock by value.
  EventSink emit = [events = events_, lock = events_mutex_](const std::string& name, const std::string& payload) {
    std::lock_guard<std::mutex> guard(*lock);
    events->emplace_back(name, payload);
  };
  dispatcher_ = app::create_dispatcher(states_, std::move(emit));
}

InProcess::~InProcess() {
  // Replies still queued refer to callers' frames; run them out before those frames go.
  while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
}

// Returns the dispatcher's result; call() takes false to mean that no such command exists and then
// does not wait for an answer.
bool InProcess::start(std::string_view name, std::string_view raw_args,
                      std::function<void(const Answer&)> on_answer) {
  return dispatcher_->dispatch(name, raw_args, std::move(on_answer));
}

// The condition is tested before the deadline, so one that already holds gives true even with a
// guard of 0. The deadline is looked at only between iterations: a callback that blocks delays the
// check until it returns.
bool InProcess::run_until(const std::function<bool()>& done, std::chrono::seconds guard) {
  const gint64 deadline = g_get_monotonic_time() + static_cast<gint64>(guard.count()) * G_USEC_PER_SEC;
  while (!done()) {
    if (g_get_monotonic_time() > deadline) return false;
    // Blocks until a source is ready; a short timer keeps the guard checked.
    guint timer = g_timeout_add(200, [](gpointer) -> gboolean { return G_SOURCE_REMOVE; }, nullptr);
    g_main_context_iteration(nullptr, TRUE);
    // A timer that fired has already removed itself. Looking the id up first avoids the GLib
    // warning for removing an unknown source, and a timer that did not fire is not left behind to
    // pile up.
    GSource* source = g_main_context_find_source_by_id(nullptr, timer);
    if (source) g_source_destroy(source);
  }
  return true;
}

Answer InProcess::call(std::string_view name, std::string_view raw_args, std::chrono::seconds guard) {
  // The callback shares ownership of both values because it can still run after this call has
  // given up and its frame is gone.
  auto count = std::make_shared<int>(0);
  auto answer = std::make_shared<Answer>();
  bool handled = start(name, raw_args, [count, answer](const Answer& a) {
    ++*count;
    *answer = a;
  });
  if (!handled) return Answer::error(Dispatcher::not_found_text(name));
  bool answered = run_until([&] { return *count > 0; }, guard);
  EXPECT_TRUE(answered) << name << " " << raw_args << ": no answer within the hang guard";
  if (!answered) return Answer::error("(no answer)");
  while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
  // The drain just above gives a second reply its chance to arrive, so a command that answers
  // twice shows up here as a count of 2.
  EXPECT_EQ(*count, 1) << name << " " << raw_args << ": answered more than once";
  return *answer;
}

// Hands out a copy made under the lock, so the caller can walk it while workers go on appending.
std::vector<std::pair<std::string, std::string>> InProcess::events() const {
  std::lock_guard<std::mutex> guard(*events_mutex_);
  return *events_;
}

void InProcess::clear_events() {
  std::lock_guard<std::mutex> guard(*events_mutex_);
  events_->clear();
  events_->shrink_to_fit();
}

namespace {

// Describes one entry by mode, size, inode and modification time; a 4-byte file with mode 0644
// starts "100644 size=4". The inode reveals a file replaced by an identical one. Access time is
// left out, so merely reading a file is not a change. lstat describes a link itself, not its
// target.
std::string line_for(const std::string& full) {
  struct stat st {};
  if (lstat(full.c_str(), &st) != 0) return "gone";
  std::ostringstream out;
  out << std::oct << st.st_mode << std::dec << " size=" << st.st_size << " ino=" << st.st_ino
      << " mtime=" << st.st_mtim.tv_sec << "." << st.st_mtim.tv_nsec;
  if (S_ISLNK(st.st_mode)) {
    char buf[4096];
    ssize_t n = readlink(full.c_str(), buf, sizeof buf);
    // readlink adds no terminator, so the text is built from the returned length; a failure (-1)
    // gives an empty target.
    out << " -> " << std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
  }
  return out.str();
}

}  // namespace

// Maps each path below root to its description, with root itself under ".". The root must have no
// trailing slash: with "/t/fx", the path "/t/fx/outside/keep.txt" becomes "outside/keep.txt".
// Links to directories are listed but not entered, which is the iterator's default.
Snapshot snapshot_tree(const std::string& root, const std::vector<std::string>& skip) {
  Snapshot snap;
  snap["."] = line_for(root);
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    std::string rel = it->path().string().substr(root.size() + 1);
    bool skipped = false;
    for (const auto& s : skip) {
      // Matches whole components: "sandbox" skips "sandbox" and "sandbox/home" but not "sandbox2".
      if (rel == s || rel.rfind(s + "/", 0) == 0) skipped = true;
    }
    if (skipped) {
      if (it->is_directory() && !it->is_symlink()) it.disable_recursion_pending();
      continue;
    }
    snap[rel] = line_for(it->path().string());
  }
  // Recorded as an entry so that a walk failing in just one of two snapshots appears in their diff
  // instead of passing for a shorter tree.
  if (ec) snap["(walk error)"] = ec.message();
  return snap;
}

// Empty when both snapshots agree. The first loop finds removed and changed entries, the second
// those that exist only afterwards.
std::string snapshot_diff(const Snapshot& before, const Snapshot& after) {
  std::string out;
  for (const auto& [k, v] : before) {
    auto it = after.find(k);
    if (it == after.end()) out += "removed: " + k + "\n";
    else if (it->second != v) out += "changed: " + k + " (" + v + " => " + it->second + ")\n";
  }
  for (const auto& [k, v] : after) {
    if (!before.count(k)) out += "added: " + k + "\n";
  }
  return out;
}

// Identity of a few real system paths (device and inode), to show they are still there.
static std::string system_landmarks() {
  std::string out;
  for (const char* p : {"/", "/etc", "/etc/passwd", "/etc/hostname", "/usr", "/usr/bin", "/bin/sh", "/home",
                        "/root", "/var", "/var/lib", "/dev/null", "/tmp"}) {
    struct stat st {};
    out += p;
    if (lstat(p, &st) == 0) {
      // Sizes and times are not compared, since other processes keep changing them in places such
      // as /tmp.
      out += " dev=" + std::to_string(st.st_dev) + " ino=" + std::to_string(st.st_ino) +
             " mode=" + std::to_string(st.st_mode) + "\n";
    } else {
      out += " absent\n";
    }
  }
  return out;
}

ScopedEnv::ScopedEnv(const std::map<std::string, std::string>& vars) {
  for (const auto& [k, v] : vars) vars_.push_back(std::make_unique<ScopedEnvVar>(k, v));
}

// Undoes the settings in reverse order, last one first; a vector's own destructor does not promise
// that order.
ScopedEnv::~ScopedEnv() {
  while (!vars_.empty()) vars_.pop_back();
}

ScopedCwd::ScopedCwd(const std::string& dir) : saved_(fs::current_path().string()) {
  if (chdir(dir.c_str()) != 0) throw std::runtime_error("chdir " + dir);
}

ScopedCwd::~ScopedCwd() {
  // A destructor cannot report the failure by throwing, and carrying on would run later tests in
  // the wrong directory.
  if (chdir(saved_.c_str()) != 0) std::abort();
}

namespace {

// Creates missing parent folders and replaces existing content. The explicit chmod makes the mode
// exact whatever the umask is, which the 0755 scripts rely on.
void write_file(const std::string& path, const std::string& content, mode_t mode = 0644) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << content;
  chmod(path.c_str(), mode);
}

}  // namespace

// The outside and sandbox folders are siblings under one fixture root, so a snapshot of that root
// that skips "sandbox" covers all that commands must leave alone. Paths are set first because the
// writes below build on them.
World::World() {
  outside = fx / "outside";
  sandbox = fx / "sandbox";
  home = sandbox + "/home";
  cwd = sandbox + "/cwd";
  bin = sandbox + "/bin";
  opener_log = sandbox + "/opener.log";
  autostart = home + "/.config/autostart";
  trash_files = home + "/.local/share/Trash/files";
  trash_info = home + "/.local/share/Trash/info";

  // Not ours: stands in for other people's files and the system.
  write_file(outside + "/keep.txt", "keep");
  write_file(outside + "/dir/keep.bin", std::string(4096, 'k'));
  write_file(outside + "/entry.desktop", "[Desktop Entry]\nName=Outside\nExec=outside\n");

  // The home.
  write_file(home + "/notes.txt", "notes");
  write_file(home + "/Documents/report.pdf", std::string(3000, 'r'));
  // Two files with the same 5000 bytes form a duplicate pair.
  write_file(home + "/Documents/copy-a.bin", std::string(5000, 'd'));
  write_file(home + "/Documents/copy-b.bin", std::string(5000, 'd'));
  write_file(home + "/Downloads/setup.sh", "#!/bin/sh\n");
  write_file(home + "/.hidden/secret", "s");
  write_file(home + "/.cache/thumbnails/normal/t.png", std::string(2048, 't'));
  write_file(home + "/.local/share/applications/tool.desktop",
             "[Desktop Entry]\nType=Application\nName=Fixture Tool\nExec=fixture-tool\n");
  write_file(autostart + "/agent.desktop", "[Desktop Entry]\nName=Agent\nExec=fixture-agent\n");
  write_file(autostart + "/off.desktop.disabled", "[Desktop Entry]\nName=Off\nExec=fixture-off\n");
  // Here the text holds the stray byte and the file name is plain; n\xe9.desktop below is the
  // reverse, a stray byte in the name with valid text.
  write_file(autostart + "/latin1.desktop", "[Desktop Entry]\nName=Caf\xe9\nExec=x\n");
  write_file(trash_files + "/old.txt", "old");
  write_file(trash_info + "/old.txt.trashinfo",
             "[Trash Info]\nPath=" + home + "/old.txt\nDeletionDate=2024-01-01T00:00:00\n");
  fs::create_directories(home + "/empty");
  // Names that are not valid UTF-8 (Latin-1 and stray bytes), as other systems leave them.
  write_file(home + "/odd/caf\xe9.txt", std::string(1500, 'o'));
  // Same content as the file above, so a duplicate search in this folder has a pair to report,
  // both with odd names.
  write_file(home + "/odd/\xff\xfe/inner\x80.bin", std::string(1500, 'o'));
  // The literal is split because a hex escape takes every hex digit that follows: unsplit, the "a"
  // of "app" would become part of the escape.
  write_file(home + "/.config/\xff" "app/settings", "x");
  write_file(autostart + "/n\xe9.desktop", "[Desktop Entry]\nName=Latin\nExec=latin\n");
  write_file(trash_files + "/bad\xff.txt", "bad");
  // The record spells the raw byte 0xFF percent-encoded, as %FF, while the file name holds the
  // byte itself.
  write_file(trash_info + "/bad\xff.txt.trashinfo",
             "[Trash Info]\nPath=" + home + "/bad%FF.txt\nDeletionDate=2024-01-01T00:00:00\n");
  // Links to places that are not ours. They sit one level down: commands that measure a
  // folder through a link (large folders, the treemap above its limit) would otherwise walk
  // the whole machine from the home folder.
  fs::create_directories(home + "/links");
  fs::create_symlink("/etc", home + "/links/to-etc");
  fs::create_symlink("/", home + "/links/to-root");
  fs::create_symlink(outside, home + "/links/to-outside");
  fs::create_symlink(outside + "/keep.txt", home + "/links/to-outside-file");
  fs::create_symlink(home + "/no-such-target", home + "/links/dangling");
  // Link cycles: to the folder itself and to its parent.
  fs::create_directories(home + "/Documents/loop");
  fs::create_symlink(".", home + "/Documents/loop/self");
  fs::create_symlink("..", home + "/Documents/loop/up");
  fs::create_symlink(outside + "/entry.desktop", autostart + "/linked.desktop");
  // A named pipe: anything that opens it to read would block.
  mkfifo((home + "/pipe").c_str(), 0644);
  mkfifo((autostart + "/pipe.desktop").c_str(), 0644);

  write_file(cwd + "/relative.txt", "relative");
  // A leading dash could be read as an option by a program that receives the bare name.
  write_file(cwd + "/-dash.txt", "dash");
  fs::create_directories(cwd + "/sub");

  // Fake desktop openers: they log their arguments and succeed.
  // Only shell built-ins: PATH holds nothing else.
  const std::string script = "#!/bin/sh\necho \"${0##*/} $*\" >> '" + opener_log + "'\nexit 0\n";
  for (const char* name : {"xdg-open", "gio", "gnome-open", "kde-open"}) write_file(bin + "/" + name, script, 0755);
}

// The XDG folders have to agree with the autostart and trash paths set in the constructor, or
// commands would work in other places than the tests inspect. PATH holds the fake openers alone,
// so no real program is found through it.
std::map<std::string, std::string> World::env() const {
  return {{"HOME", home},
          {"XDG_DATA_HOME", home + "/.local/share"},
          {"XDG_CONFIG_HOME", home + "/.config"},
          {"XDG_CACHE_HOME", home + "/.cache"},
          {"PATH", bin}};
}

// Empty when no opener ran, because the first one to run creates the log.
std::string World::opener_calls() const {
  std::ifstream in(opener_log, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

Snapshot World::outside_snapshot() const { return snapshot_tree(fx.path(), {"sandbox"}); }

// Returns what is wrong with an answer, or "" if it is well formed: a success must be valid UTF-8
// and parse as JSON, an error must be non-empty valid UTF-8.
std::string unsound(const Answer& a) {
  if (a.ok) {
    if (!platform::text::is_valid_utf8(a.body)) return "answer is not valid UTF-8";
    if (Json::parse(a.body, nullptr, false).is_discarded()) return "answer is not JSON: " + a.body.substr(0, 200);
    return {};
  }
  if (a.body.empty()) return "empty error text";
  if (!platform::text::is_valid_utf8(a.body)) return "error text is not valid UTF-8";
  return {};
}

// The world must exist before the environment and working directory can point into it. Both
// records are taken last, before the test body runs.
SandboxTest::SandboxTest() : env_(world_.env()), cwd_(world_.cwd) {
  outside_before_ = world_.outside_snapshot();
  landmarks_before_ = system_landmarks();
}

void SandboxTest::TearDown() {
  // Background jobs end before the test does: none may outlive the sandbox they work in.
  core::runtime::join_background();
  while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(snapshot_diff(outside_before_, world_.outside_snapshot()), "") << "something outside the sandbox changed";
  EXPECT_EQ(landmarks_before_, system_landmarks()) << "a system path changed";
}

// Checks the form of each answer here, so tests going through this method need only look at its
// content.
Answer SandboxTest::call(const std::string& name, const std::string& raw) {
  Answer a = app_.call(name, raw);
  EXPECT_EQ(unsound(a), "") << name << " " << raw;
  return a;
}

namespace {

int open_dir_at(int at, const char* name) {
  return openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Empties the directory behind the descriptor, going down one name at a time so that no path grows
// with the depth. The descriptor stays open for the caller.
void remove_children(int dir) {
  // closedir also closes the descriptor given to fdopendir, hence the duplicate.
  DIR* d = fdopendir(dup(dir));
  if (!d) return;
  // Names are gathered first, so the directory is not altered while it is being read.
  std::vector<std::pair<std::string, bool>> names;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    // A link is reported as DT_LNK, not DT_DIR, so it is unlinked itself and its target is left
    // alone.
    names.emplace_back(n, e->d_type == DT_DIR);
  }
  closedir(d);
  for (const auto& [n, is_dir] : names) {
    if (is_dir) {
      int sub = open_dir_at(dir, n.c_str());
      if (sub >= 0) {
        // Removing entries needs write and search permission on their directory, which the tree
        // may lack.
        fchmod(sub, 0700);
        remove_children(sub);
        close(sub);
      }
      unlinkat(dir, n.c_str(), AT_REMOVEDIR);
    } else {
      unlinkat(dir, n.c_str(), 0);
    }
  }
}

}  // namespace

// Nests 200-byte directory names until the full path exceeds min_length, then puts deep.bin at the
// bottom. Each step is relative to the parent's descriptor, so PATH_MAX does not apply. With a
// 60-byte dir and a minimum of 4596, 22 levels give 4482 and the 23rd gives 4683, ending the loop.
// Returns the name of the first level, which can still be reached by path.
std::string make_deep_chain(const std::string& dir, size_t min_length, const std::string& file_content) {
  const std::string component(200, 'd');
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("open " + dir);
  size_t length = dir.size();
  while (length <= min_length) {
    if (mkdirat(fd, component.c_str(), 0755) != 0 && errno != EEXIST) throw std::runtime_error("mkdirat");
    int next = open_dir_at(fd, component.c_str());
    // The parent is released at each level, so the depth does not use up descriptors.
    close(fd);
    if (next < 0) throw std::runtime_error("openat");
    fd = next;
    length += component.size() + 1;
  }
  int file = openat(fd, "deep.bin", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (file >= 0) {
    if (write(file, file_content.data(), file_content.size()) < 0) std::abort();
    close(file);
  }
  close(fd);
  return component;
}

// Copes with trees whose inner paths exceed PATH_MAX, though the given path itself must fit. A
// missing path is no error, and a link is removed without being followed. Failures are not
// reported.
void remove_tree_fd(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return;
  if (!S_ISDIR(st.st_mode)) {
    unlink(path.c_str());
    return;
  }
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    remove_children(fd);
    close(fd);
  }
  rmdir(path.c_str());
}

// Exchanges the two names over and over in a thread. RENAME_EXCHANGE is atomic, so neither name is
// ever absent because of a swap; a reader finds one object or the other.
NameSwapper::NameSwapper(std::string a, std::string b) : a_(std::move(a)), b_(std::move(b)) {
  thread_ = std::thread([this] {
    // swapping_ is raised before paused_ is read, so pause() either sees the exchange under way
    // and waits for it, or this loop sees the pause: no exchange starts after pause() returns.
    while (!stop_.load()) {
      swapping_.store(true);
      if (paused_.load()) {
        swapping_.store(false);
        std::this_thread::yield();
        continue;
      }
      // Only successful exchanges are counted. One that fails, for example because a command
      // removed a name, is simply tried again.
      if (renameat2(AT_FDCWD, a_.c_str(), AT_FDCWD, b_.c_str(), RENAME_EXCHANGE) == 0) ++swaps_;
      swapping_.store(false);
    }
  });
}

// Works while paused too, since the paused branch goes back to the loop condition and sees stop_.
NameSwapper::~NameSwapper() {
  stop_.store(true);
  thread_.join();
}

void NameSwapper::pause() {
  paused_.store(true);
  while (swapping_.load()) std::this_thread::yield();
}

// Expects the link to have started at b_. After 3 exchanges it sits at a_, and one more returns
// it. If a_ is gone or is no link, nothing needs moving and the result is true.
bool NameSwapper::put_back() {
  pause();
  struct stat st {};
  if (lstat(a_.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
  return renameat2(AT_FDCWD, a_.c_str(), AT_FDCWD, b_.c_str(), RENAME_EXCHANGE) == 0;
}

// The two commands express the choice with opposite flags: "permanent" true matches "moveToTrash"
// false. Each entry builds the arguments for a given path, so one test can run all the forms.
const std::vector<Way>& ways() {
  static const std::vector<Way> list = {
      {"delete permanently", [](const std::string& p) { return Json{{"path", p}, {"permanent", true}}; },
       "delete_file_safely"},
      {"delete to trash", [](const std::string& p) { return Json{{"path", p}, {"permanent", false}}; },
       "delete_file_safely"},
      {"cleanup permanently", [](const std::string& p) { return Json{{"items", {p}}, {"moveToTrash", false}}; },
       "execute_cleanup"},
      {"cleanup to trash", [](const std::string& p) { return Json{{"items", {p}}, {"moveToTrash", true}}; },
       "execute_cleanup"},
  };
  return list;
}

std::string refusal_of(const Answer& a) {
  if (!a.ok) return a.body;
  Json j = Json::parse(a.body, nullptr, false);
  // A cleanup can succeed as a call and still refuse an item, listing the reason under "errors";
  // the first reason is returned. An empty result means that no refusal was found.
  if (j.is_object() && j.contains("errors") && !j["errors"].empty()) return j["errors"][0].get<std::string>();
  return "";
}

}  // namespace velmora::test
