// The last step of a permanent removal: a folder the removal has just emptied is exchanged with
// an unrelated empty folder right before it is removed. The unrelated folder must stay, and the
// answer must say the removal failed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "hostile_harness.hpp"
#include "storage/tree_removal.hpp"
#include "support/files.hpp"

using namespace velmora;
using namespace velmora::test;
namespace fs = std::filesystem;

namespace {

// Installs hooks for the removals the commands start, for the life of the object.
class CommandHooks {
 public:
  explicit CommandHooks(const storage::tree_removal::TreeRemovalHooks* hooks) {
    storage::tree_removal::set_command_hooks(hooks);
  }
  ~CommandHooks() { storage::tree_removal::set_command_hooks(nullptr); }
  CommandHooks(const CommandHooks&) = delete;
  CommandHooks& operator=(const CommandHooks&) = delete;
};

struct stat lstat_of(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) st.st_ino = 0;
  return st;
}

class LastStepRace : public SandboxTest {};

TEST_F(LastStepRace, AFolderExchangedAfterItWasEmptiedIsNeverRemoved) {
  const std::string judged = world_.home + "/race/judged";
  const std::string stranger = world_.sandbox + "/stranger";
  // Which folder of the judged tree is exchanged: the judged folder itself or one below it.
  const std::vector<std::string> levels = {judged, judged + "/a", judged + "/a/b"};

  struct Way {
    const char* label;
    const char* command;
    Json (*args)(const std::string&);
  };
  const std::vector<Way> ways = {
      {"delete permanently", "delete_file_safely",
       [](const std::string& p) { return Json{{"path", p}, {"permanent", true}}; }},
      {"cleanup permanently", "execute_cleanup",
       [](const std::string& p) { return Json{{"items", {p}}, {"moveToTrash", false}}; }},
  };

  constexpr int kRuns = 300;
  for (const Way& way : ways) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int runs = 0;
    for (; runs < kRuns && std::chrono::steady_clock::now() < deadline; ++runs) {
      SCOPED_TRACE(std::string(way.label) + " run " + std::to_string(runs));
      write_file(judged + "/f.txt", "f");
      write_file(judged + "/a/g.txt", "g");
      write_file(judged + "/a/b/h.txt", "h");
      fs::create_directories(stranger);
      const std::string level = levels[runs % levels.size()];
      const std::string level_real = fs::canonical(level);
      const struct stat stranger_before = lstat_of(stranger);

      bool exchanged = false;
      storage::tree_removal::TreeRemovalHooks hooks;
      hooks.before_removing = [&](const std::string& dir) {
        if (exchanged || dir != level_real) return;
        exchanged = renameat2(AT_FDCWD, level.c_str(), AT_FDCWD, stranger.c_str(), RENAME_EXCHANGE) == 0;
      };
      Answer a;
      {
        CommandHooks installed(&hooks);
        a = call(way.command, way.args(judged).dump());
      }
      ASSERT_TRUE(exchanged) << "the removal never came to the last step of " << level;

      // The stranger now lies where the emptied folder was, untouched.
      const struct stat stranger_now = lstat_of(level);
      ASSERT_EQ(stranger_now.st_ino, stranger_before.st_ino) << "the unrelated folder was removed: " << a.body;
      ASSERT_EQ(stranger_now.st_dev, stranger_before.st_dev);

      const std::string why = "'" + level_real + "' changed before it could be removed";
      if (std::string(way.command) == "delete_file_safely") {
        ASSERT_FALSE(a.ok) << "answered success";
        EXPECT_EQ(a.body, "Failed to delete directory: " + why);
      } else {
        ASSERT_TRUE(a.ok) << a.body;
        Json j = Json::parse(a.body);
        ASSERT_FALSE(j["success"].get<bool>()) << a.body;
        EXPECT_EQ(j["items_removed_count"], 0) << a.body;
        EXPECT_EQ(j["errors"], Json::array({"Failed to delete '" + judged + "': " + why})) << a.body;
      }
      fs::remove_all(world_.home + "/race");
      fs::remove_all(stranger);
    }
    EXPECT_GE(runs, 30) << way.label << ": too few runs to mean anything";
  }
}

}  // namespace
