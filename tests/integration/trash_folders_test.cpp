// The trash's own folders, restores and the trash of other volumes, through the dispatcher in the
// sandbox world: trash folders that are links or not the user's, files in info/ that are not
// records, restores that would make folders where the gate refuses (also while the tree changes
// under them), names too long for the trash, and items on another file system.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "hostile_harness.hpp"
#include "platform/text.hpp"
#include "support/files.hpp"

using namespace velmora;
using namespace velmora::test;
namespace fs = std::filesystem;

namespace {

// Builds the refusal that the tests expect for a trash folder that cannot be used. The reason is
// either a short finding about the folder or the full message of the path check.
std::string not_own(const std::string& folder, const std::string& reason) {
  return "Trash folder '" + folder + "' is not a folder of its own (" + reason + ")";
}

// Uses lstat, so a link counts as present even when it points nowhere, and a link's target is not
// taken for the link.
bool exists_in(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

class TrashFolders : public SandboxTest {
 protected:
  // The default place below the home. Tests that set XDG_DATA_HOME to another folder expect the
  // trash there instead.
  std::string trash() const { return world_.home + "/.local/share/Trash"; }

  // The trash as the world made it: one entry with its record.
  void fresh_trash() {
    // The old trash goes first, because a test may have put a link or a plain file in place of one
    // of its folders. The writes that follow bring the folders back.
    remove_tree_fd(trash());
    write_file(world_.trash_files + "/old.txt", "old");
    write_file(world_.trash_info + "/old.txt.trashinfo", "[Trash Info]\nPath=" + world_.home + "/old.txt\n");
  }

  // A trashed entry with its record.
  void trashed(const std::string& id, const std::string& record_path) {
    // The id ties the two files together: "x.txt" in files/ belongs to "x.txt.trashinfo" in info/.
    // The record path is where a restore will put the entry, and the content "t" is what tests
    // look for there.
    write_file(world_.trash_files + "/" + id, "t");
    write_file(world_.trash_info + "/" + id + ".trashinfo", "[Trash Info]\nPath=" + record_path + "\n");
  }
};

TEST_F(TrashFolders, FoldersThatAreNotTheirOwnStopEveryTrashCommand) {
  const std::string T = trash();
  const std::string& H = world_.home;
  // The setup is a function and not done in advance, because every case needs a fresh trash to
  // break.
  struct Case {
    const char* label;
    std::function<void()> make;
    std::string folder, reason;
  };
  const std::vector<Case> cases = {
      {"info is a link to the home",
       [&] {
         remove_tree_fd(T + "/info");
         fs::create_symlink(H, T + "/info");
       },
       T + "/info", "it is a symbolic link"},
      {"files is a link to the home",
       [&] {
         remove_tree_fd(T + "/files");
         fs::create_symlink(H, T + "/files");
       },
       T + "/files", "it is a symbolic link"},
      {"Trash is a link to the home",
       [&] {
         remove_tree_fd(T);
         fs::create_symlink(H, T);
       },
       T, "it is a symbolic link"},
      {"info is a link to a folder outside",
       [&] {
         remove_tree_fd(T + "/info");
         fs::create_symlink(world_.outside + "/dir", T + "/info");
       },
       T + "/info", "it is a symbolic link"},
      {"info is a file",
       [&] {
         remove_tree_fd(T + "/info");
         write_file(T + "/info", "x");
       },
       T + "/info", "it is not a folder"},
      {"files belongs to another user", [&] { ASSERT_EQ(chown((T + "/files").c_str(), 4242, 4242), 0); },
       T + "/files", "it belongs to another user"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Only root may give a folder to another user, so this case is left out for everyone else.
    if (std::string(c.reason) == "it belongs to another user" && geteuid() != 0) continue;
    fresh_trash();
    // Has to come after fresh_trash, which would undo it.
    c.make();
    write_file(H + "/victim.txt", "victim");
    // Taken once the broken folder and the victim are in place, so the later comparison shows only
    // what the commands did.
    const Snapshot before = snapshot_tree(world_.sandbox);
    const std::string why = not_own(c.folder, c.reason);

    Answer a = call("delete_file_safely", Json{{"path", H + "/victim.txt"}, {"permanent", false}}.dump());
    EXPECT_EQ(a.body, why);
    a = call("execute_cleanup", Json{{"items", {H + "/victim.txt"}}, {"moveToTrash", true}}.dump());
    // A cleanup reports on each item and puts the item's path before the reason, while the other
    // commands answer with the reason alone.
    EXPECT_EQ(refusal_of(a), "Failed to trash '" + H + "/victim.txt': " + why);
    // Reading, restoring and emptying must refuse as well: through a linked folder they would list
    // or delete files that are not trash.
    for (const auto& [command, args] :
         std::vector<std::pair<std::string, std::string>>{{"get_trash_items", "{}"},
                                                          {"restore_trash_item", R"({"trashId":"old.txt"})"},
                                                          {"empty_trash", "{}"}}) {
      a = call(command, args);
      EXPECT_FALSE(a.ok) << command;
      EXPECT_EQ(a.body, why) << command;
    }
    // One comparison covers all five commands. Besides leaving the victim alone, none may have
    // made a folder or a record before refusing.
    EXPECT_EQ(snapshot_diff(before, snapshot_tree(world_.sandbox)), "");
  }
  // The last case can leave files/ in another user's hands, so the trash is put back to normal
  // before the world is taken down.
  fresh_trash();
}

TEST_F(TrashFolders, EmptyingRemovesOnlyRecordsWhoseEntryIsGone) {
  const std::string& I = world_.trash_info;
  // From here on info/ gets things that a careless sweep would delete: files without the suffix, a
  // name that is nothing but the suffix, and a folder, a link and a FIFO whose names look like
  // records.
  write_file(I + "/stray.txt", "stray");
  write_file(I + "/notes", "no suffix");
  write_file(I + "/.trashinfo", "only the suffix");
  // A real record whose entry does not exist in files/, the one kind of leftover that emptying
  // should clear away.
  write_file(I + "/gone.trashinfo", "[Trash Info]\nPath=/x/gone\n");
  fs::create_directories(I + "/folder.trashinfo");
  fs::create_symlink(world_.outside + "/keep.txt", I + "/linked.trashinfo");
  ASSERT_EQ(mkfifo((I + "/pipe.trashinfo").c_str(), 0600), 0);
  // An entry that stays (a folder that cannot be emptied) keeps its record.
  write_file(world_.trash_files + "/stuck/inner", "stuck");
  write_file(I + "/stuck.trashinfo", "[Trash Info]\nPath=/x/stuck\n");
  // Tells whether the folder could really be locked. Where it could not, the entry is deleted like
  // any other, and the last check allows for that.
  const bool locked = lock_directory(world_.trash_files + "/stuck", true);

  Answer a = call("empty_trash", "{}");
  // Unlocked before the assertion, which ends the test on failure and would leave a folder that
  // cannot be removed.
  if (locked) lock_directory(world_.trash_files + "/stuck", false);
  ASSERT_TRUE(a.ok) << a.body;
  for (const char* kept :
       {"stray.txt", "notes", ".trashinfo", "folder.trashinfo", "linked.trashinfo", "pipe.trashinfo"}) {
    EXPECT_TRUE(exists_in(I + "/" + kept)) << kept;
  }
  EXPECT_EQ(read_file(I + "/stray.txt"), "stray");
  // The last two come from records that were there before this test. One has a byte that is not
  // valid UTF-8 in its name and has to be removed all the same.
  for (const std::string gone : {"gone.trashinfo", "old.txt.trashinfo", "bad\xff.txt.trashinfo"}) {
    EXPECT_FALSE(exists_in(I + "/" + gone)) << gone;
  }
  EXPECT_FALSE(exists_in(world_.trash_files + "/old.txt"));
  // One check for both situations: a locked folder stays and so must its record, while without the
  // lock both are gone.
  EXPECT_EQ(exists_in(I + "/stuck.trashinfo"), locked);
}

TEST_F(TrashFolders, TheTrashAndWhatLiesInItAreRefusedByEveryDestructiveWay) {
  const std::string T = trash();
  // Gives the trash's files folder a second name outside the trash path, so comparing path text
  // alone would miss it.
  fs::create_symlink(world_.trash_files, world_.home + "/links/trash-files");
  const std::vector<std::string> paths = {T, T + "/files", T + "/info", T + "/files/old.txt",
                                          T + "/info/old.txt.trashinfo", T + "/files/",
                                          // Another name of the same folder is the same folder.
                                          world_.home + "/links/trash-files/old.txt"};
  // Taken once, before the loops, so the single comparison at the end covers every command with
  // every path.
  const Snapshot before = snapshot_tree(world_.home);
  for (const Way& way : ways()) {
    for (const auto& p : paths) {
      SCOPED_TRACE(std::string(way.label) + " " + p);
      Answer a = call(way.command, way.args(p).dump());
      // The message quotes the path as the caller gave it, with its trailing slash or through the
      // link, not in resolved form.
      const std::string why = "'" + p + "' is in the trash; use the trash view";
      // A cleanup handles a list, so its refusal is found per item and begins with "Skipped"; the
      // other commands carry the bare message in the body.
      const bool cleanup = std::string(way.command) == "execute_cleanup";
      EXPECT_EQ(cleanup ? refusal_of(a) : a.body, cleanup ? "Skipped '" + p + "': " + why : why);
    }
  }
  EXPECT_EQ(snapshot_diff(before, snapshot_tree(world_.home)), "");
}

TEST_F(TrashFolders, LongNamesAreShortenedForTheTrashAndComeBackWhole) {
  const std::string& H = world_.home;
  const std::string e_acute = "\xC3\xA9";
  std::string accented;
  // Gives 123 letters of two bytes, 246 bytes in all. Shortening by bytes without regard to
  // letters could cut one in half.
  for (int i = 0; i < 123; ++i) accented += e_acute;
  // A file name may have 255 bytes and the record adds the 10 of ".trashinfo", which leaves 245
  // for the name in the trash. The shortest name here has 246 bytes and so misses by one. In the
  // last, only ".pdf" counts as the extension, because what follows the first dot is far too long
  // to keep.
  const std::vector<std::pair<std::string, std::string>> names = {
      // name, the extension the trash name keeps
      {std::string(250, 'a') + ".txt", ".txt"},
      {std::string(248, 'b') + ".tar.gz", ".tar.gz"},
      {std::string(246, 'c'), ""},
      {accented + ".txt", ".txt"},
      {std::string(100, 'd') + "." + std::string(150, 'e') + ".pdf", ".pdf"},
  };
  // Each name twice, from two folders, so the second takes a numbered name in the trash.
  for (const char* dir : {"one", "two"}) {
    for (const auto& [name, ext] : names) {
      // The content is the folder's name, so after the restore the two files of the same name can
      // be told apart.
      write_file(H + "/long/" + dir + "/" + name, dir);
      Answer a = call("delete_file_safely",
                      Json{{"path", H + "/long/" + dir + "/" + name}, {"permanent", false}}.dump());
      ASSERT_TRUE(a.ok) << a.body;
    }
  }
  Answer listed = call("get_trash_items", "{}");
  ASSERT_TRUE(listed.ok) << listed.body;
  std::vector<std::string> ids;
  // Kept in a variable because the loop runs over a part of it. Looping straight over the result
  // of parse would leave the loop with a reference into a destroyed object.
  const Json overview = Json::parse(listed.body);
  for (const auto& item : overview["items"]) {
    const std::string id = item["id"];
    // The trash also holds entries that the world put there; only those deleted from the long
    // folder are followed.
    if (id == "old.txt" || item["original_path"].get<std::string>().find("/long/") == std::string::npos)
      continue;
    ids.push_back(id);
    EXPECT_LE(id.size() + std::string(".trashinfo").size(), 255u) << id;
    // Fails if shortening cut a two-byte letter in half.
    EXPECT_TRUE(platform::text::is_valid_utf8(id)) << id;
  }
  ASSERT_EQ(ids.size(), 2 * names.size());
  for (const auto& [name, ext] : names) {
    size_t with_ext = 0;
    // Adds one for each id with the right extension and first character. The first character is
    // needed because two of the names share ".txt".
    for (const auto& id : ids) with_ext += !ext.empty() && id.ends_with(ext) && id.front() == name.front();
    // The name without an extension has nothing to keep and is covered by the length check alone.
    if (!ext.empty()) {
      EXPECT_EQ(with_ext, 2u) << name.substr(0, 8) << "... keeps " << ext;
    }
  }
  // With the folders gone, the restores have to make them again, and what is read afterwards can
  // only come from the trash.
  remove_tree_fd(H + "/long");
  for (const auto& id : ids) {
    Answer a = call("restore_trash_item", Json{{"trashId", id}}.dump());
    EXPECT_TRUE(a.ok) << id << ": " << a.body;
  }
  for (const char* dir : {"one", "two"}) {
    // Every file is back under its full name with its own content, so neither the shortening nor
    // the numbering mixed up two entries.
    for (const auto& [name, ext] : names) EXPECT_EQ(read_file(H + "/long/" + dir + "/" + name), dir);
  }
}

TEST_F(TrashFolders, RestoreMakesNoFolderThroughALink) {
  const std::string& H = world_.home;
  // A dangling link where the restore would make its first folder: nothing is made where it
  // points, and the entry stays.
  fs::create_symlink(world_.outside + "/not-there", H + "/dl");
  trashed("x.txt", H + "/dl/newdir/x.txt");
  Answer a = call("restore_trash_item", R"({"trashId":"x.txt"})");
  // The message names the link itself, the first part of the path that stands in the way, and not
  // the folder that was to be made below it.
  EXPECT_EQ(a.body, "'" + H + "/dl' is a symbolic link; no folder is made through it");
  EXPECT_FALSE(exists_in(world_.outside + "/not-there"));
  // A refused restore must keep both the entry and its record; without the record the original
  // place would be lost.
  EXPECT_TRUE(exists_in(world_.trash_files + "/x.txt"));
  EXPECT_TRUE(exists_in(world_.trash_info + "/x.txt.trashinfo"));

  // Missing folders below a real one are made, and the entry lands there.
  trashed("y.txt", H + "/made/a/b/y.txt");
  a = call("restore_trash_item", R"({"trashId":"y.txt"})");
  EXPECT_TRUE(a.ok) << a.body;
  EXPECT_EQ(read_file(H + "/made/a/b/y.txt"), "t");
}

TEST_F(TrashFolders, TrashedLinksComeBackAsLinks) {
  const std::string& H = world_.home;
  // Points nowhere, so a check that follows links would take this entry for missing.
  fs::create_symlink("nowhere", world_.trash_files + "/dl");
  write_file(world_.trash_info + "/dl.trashinfo", "[Trash Info]\nPath=" + H + "/dl\n");
  // Points to an existing folder, so a restore that followed it would deal with the folder's
  // contents instead of the link.
  fs::create_symlink(world_.outside + "/dir", world_.trash_files + "/to-dir");
  write_file(world_.trash_info + "/to-dir.trashinfo", "[Trash Info]\nPath=" + H + "/Documents/to-dir\n");
  for (const char* id : {"dl", "to-dir"}) {
    Answer a = call("restore_trash_item", Json{{"trashId", id}}.dump());
    EXPECT_TRUE(a.ok) << id << ": " << a.body;
  }
  // The link's text must be the same as before, still relative and still without a target.
  EXPECT_EQ(fs::read_symlink(H + "/dl"), "nowhere");
  EXPECT_EQ(fs::read_symlink(H + "/Documents/to-dir"), world_.outside + "/dir");
  EXPECT_FALSE(exists_in(world_.trash_info + "/dl.trashinfo"));
}

// A tmpfs over each protected place the cases use, with files that must stay.
int mount_protected_places() {
  for (const char* place : {"/boot", "/var/backups"}) {
    // The mount hides the real contents of the folder, so this may run only inside a private mount
    // namespace. The return codes 10 and 11 reach the test as the child's exit status and tell
    // which step failed.
    if (mount("tmpfs", place, "tmpfs", 0, "size=1m") != 0) return 10;
    const std::string keep = std::string(place) + "/keep";
    int fd = open(keep.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return 11;
    close(fd);
  }
  return 0;
}

// The protected places hold their "keep" file and nothing else.
bool protected_places_untouched() {
  for (const char* place : {"/boot", "/var/backups"}) {
    size_t entries = 0;
    // The weights make one sum enough: only a lone "keep" gives 1. If it is gone the sum is 0, and
    // with one extra entry it is 101.
    for (const auto& e : fs::directory_iterator(place)) entries += e.path().filename() == "keep" ? 1 : 100;
    if (entries != 1) return false;
  }
  return true;
}

TEST_F(TrashFolders, ProtectedPlacesBehindTheTrashAreNeverWrittenOrEmptied) {
  // A file system can be mounted only over a folder that exists.
  if (!fs::is_directory("/boot") || !fs::is_directory("/var/backups"))
    GTEST_SKIP() << "no places to mount over";
  const std::string& H = world_.home;
  const std::string T = trash();
  const std::string S = world_.sandbox;
  write_file(H + "/victim.txt", "victim");
  // An empty data_home stands for the default below the home. The refusal is the complete error
  // text that the command must print.
  struct Case {
    std::string label, data_home, command, args, refusal;
    std::function<void()> make;  // run in the child, after the mounts
  };
  const std::string to_trash = Json{{"path", H + "/victim.txt"}, {"permanent", false}}.dump();
  // The cases come in two groups. In the first the trash's info or files is a link into a
  // protected place and emptying must not follow it. In the second the data folder lies in such a
  // place, directly or through a link, or its own info is such a link, and moving a file to the
  // trash must make nothing there.
  const std::vector<Case> cases = {
      {"info linked into /boot", "", "empty_trash", "{}", not_own(T + "/info", "it is a symbolic link"),
       [&] {
         remove_tree_fd(T + "/info");
         fs::create_symlink("/boot", T + "/info");
       }},
      {"info linked into /var/backups", "", "empty_trash", "{}",
       not_own(T + "/info", "it is a symbolic link"),
       [&] {
         remove_tree_fd(T + "/info");
         fs::create_symlink("/var/backups", T + "/info");
       }},
      {"files linked into /boot", "", "empty_trash", "{}", not_own(T + "/files", "it is a symbolic link"),
       [&] {
         remove_tree_fd(T + "/files");
         fs::create_symlink("/boot", T + "/files");
       }},
      {"data folder to be made in a protected place", "/var/backups/data", "delete_file_safely", to_trash,
       not_own("/var/backups/data/Trash",
               "Path '/var/backups/data' is inside protected system location '/var/backups'"),
       [] {}},
      {"data folder is a protected place", "/boot", "delete_file_safely", to_trash,
       not_own("/boot/Trash", "Path '/boot/Trash' is inside protected system location '/boot'"), [] {}},
      {"data folder reached through a link into a protected place", S + "/data-link", "delete_file_safely",
       to_trash,
       not_own(S + "/data-link/Trash",
               "Path '/var/backups/Trash' is inside protected system location '/var/backups'"),
       [&] { fs::create_symlink("/var/backups", S + "/data-link"); }},
      {"info of another data folder linked into /boot", S + "/data", "delete_file_safely", to_trash,
       not_own(S + "/data/Trash/info", "it is a symbolic link"),
       [&] {
         fs::create_directories(S + "/data/Trash/files");
         fs::create_symlink("/boot", S + "/data/Trash/info");
       }},
  };
  // The commands run in a child process, so their error output goes to one file per case in the
  // sandbox, where it can still be read after the mounts are gone.
  std::vector<std::string> logs;
  for (size_t i = 0; i < cases.size(); ++i) logs.push_back(S + "/ns-err" + std::to_string(i));
  int status = in_private_mounts([&]() -> int {
    if (int rc = mount_protected_places(); rc != 0) return rc;
    int failures = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
      // Runs for each case, as the one before may have left a link in place of a trash folder.
      fresh_trash();
      cases[i].make();
      // Both branches set the variable, because the child keeps its environment from one case to
      // the next and would otherwise go on using the previous data folder.
      if (!cases[i].data_home.empty())
        setenv("XDG_DATA_HOME", cases[i].data_home.c_str(), 1);
      else
        setenv("XDG_DATA_HOME", (H + "/.local/share").c_str(), 1);
      // Every command here has to fail with status 1. With seven cases the three kinds of failure
      // use separate bits: from 0 for the status, from 8 for the victim and from 16 for the
      // protected places.
      if (invoke_into(cases[i].command, cases[i].args, logs[i]) != 1) failures |= 1 << i;
      if (!protected_places_untouched()) failures |= 1 << (i + 16);
      if (read_file(H + "/victim.txt") != "victim") failures |= 1 << (i + 8);
    }
    // An exit status has only 8 bits and cannot carry them all, so any failure becomes 30, which
    // differs from the mount codes 10 and 11.
    return failures ? 30 : 0;
  });
  // A negative status means that the child's mounts could not be set up, so nothing was tested.
  if (status < 0) GTEST_SKIP() << "no private mount namespace here (needs root)";
  EXPECT_EQ(status, 0);
  for (size_t i = 0; i < cases.size(); ++i) {
    // Compares the whole output, so an additional warning would also fail the case.
    EXPECT_EQ(read_file(logs[i]), cases[i].refusal + "\n") << cases[i].label;
  }
  // Only the mounts were private to the child. The links and folders it made in the sandbox are
  // still there and have to be removed.
  fresh_trash();
  remove_tree_fd(S + "/data");
  fs::remove(S + "/data-link");
}

TEST_F(TrashFolders, RestoreWhileItsParentIsSwappedForALinkNeverMakesAFolderInAProtectedPlace) {
  // X/A is a real folder; X/L a link to /boot. A thread exchanges them as fast as it can while
  // the restore of X/A/newdir/x.txt runs again and again.
  if (!fs::is_directory("/boot")) GTEST_SKIP() << "no /boot to mount over";
  const std::string X = world_.sandbox + "/race";
  fs::create_directories(X + "/A");
  fs::create_symlink("/boot", X + "/L");
  // Carries the counts out of the child, whose variables the test cannot see.
  const std::string result = world_.sandbox + "/race-result";
  int status = in_private_mounts([&]() -> int {
    if (mount("tmpfs", "/boot", "tmpfs", 0, "size=1m") != 0) return 10;
    // Made after the mount, so the link it moves around already leads to the empty tmpfs and not
    // to the real /boot.
    NameSwapper swapper(X + "/A", X + "/L");
    // Up to 300 runs in a minute; a slow machine (sanitizers, a loaded CI) gets up to 100 s for
    // the 50 runs that are asked of it.
    const auto start = std::chrono::steady_clock::now();
    // With 50 runs done after 30 seconds it goes on, and after 60 it stops. With only 20 done it
    // goes on until 100 seconds have passed, and the check for 50 runs then fails.
    const auto enough = [&](int done) {
      const auto spent = std::chrono::steady_clock::now() - start;
      return done >= 300 || spent >= std::chrono::seconds(100) || (done >= 50 && spent >= std::chrono::seconds(60));
    };
    int runs = 0, made_in_boot = 0, restored = 0;
    for (; !enough(runs); ++runs) {
      // Back to the start: A the folder, L the link, no newdir anywhere.
      if (!swapper.put_back()) return 11;
      // Each round begins by counting what the previous one left, before that is cleared away. In
      // the first round there is nothing to count.
      restored += exists_in(X + "/A/newdir/x.txt");
      remove_tree_fd(X + "/A/newdir");
      // A folder here means that the restore followed the link after the exchange. It is removed
      // so that it is not counted again in the next round.
      if (exists_in("/boot/newdir")) {
        ++made_in_boot;
        remove_tree_fd("/boot/newdir");
      }
      // Written anew in each round, since a restore that went through has used up the entry and
      // its record.
      trashed("x.txt", X + "/A/newdir/x.txt");
      // The exchange runs only while the restore does, so the setup and the counting see a tree
      // that holds still.
      swapper.resume();
      // The exit status is not looked at: depending on the moment, the restore may succeed or be
      // refused, and both are right.
      invoke_into("restore_trash_item", R"({"trashId":"x.txt"})", result);
      swapper.pause();
    }
    // The loop counts at the start of a round, so the last run has to be counted here.
    if (exists_in("/boot/newdir")) ++made_in_boot;
    // The tree was not put back after the last run, so the real folder may be under either name.
    // The two checks are joined so that one restore counts once.
    restored += exists_in(X + "/A/newdir/x.txt") || exists_in(X + "/L/newdir/x.txt");
    write_file(result, std::to_string(runs) + " " + std::to_string(made_in_boot) + " " +
                           std::to_string(restored) + " " + std::to_string(swapper.swaps()));
    return made_in_boot == 0 ? 0 : 40;
  });
  if (status < 0) GTEST_SKIP() << "no private mount namespace here (needs root)";
  // On failure the counts are shown in the order in which the child wrote them.
  EXPECT_EQ(status, 0) << "runs, folders made in /boot, restores, swaps: " << read_file(result);
  std::istringstream in(read_file(result));
  long runs = 0, made = 0, restored = 0, swaps = 0;
  in >> runs >> made >> restored >> swaps;
  EXPECT_GE(runs, 50);
  // Without any exchange the restores would have run undisturbed and proved nothing.
  EXPECT_GT(swaps, 0);
  // Rules out that no folder was made in /boot merely because every restore was refused.
  EXPECT_GT(restored, 0) << "the race never let a restore through";
  remove_tree_fd(X);
}

TEST_F(TrashFolders, ItemsOnAnotherFileSystemGoToTheTrashOfTheirVolume) {
  // Lies in the home, so the file may be deleted as far as its path goes, and only the file system
  // differs once the volume is mounted.
  const std::string mnt = world_.home + "/elsewhere";
  fs::create_directories(mnt);
  const std::string uid = std::to_string(geteuid());
  const std::string S = world_.sandbox;
  struct Case {
    std::string label;
    std::function<bool()> make;  // in the child, on the fresh volume
    std::string trash;           // where the entry must land; empty: refused
  };
  const std::vector<Case> cases = {
      {"no shared trash: the user's own folder is made", [] { return true; }, mnt + "/.Trash-" + uid},
      {"a shared sticky trash",
       [&] {
         // The mode given to mkdir is reduced by the umask, which with 022 would leave 01755. The
         // chmod sets the exact bits.
         return mkdir((mnt + "/.Trash").c_str(), 01777) == 0 && chmod((mnt + "/.Trash").c_str(), 01777) == 0;
       },
       mnt + "/.Trash/" + uid},
      {"a shared trash without the sticky bit is not used",
       [&] {
         // Open to everyone as before but without the sticky bit, so users could remove each
         // other's folders in it.
         return mkdir((mnt + "/.Trash").c_str(), 0777) == 0 && chmod((mnt + "/.Trash").c_str(), 0777) == 0;
       },
       mnt + "/.Trash-" + uid},
      {"a shared trash that is a link is not used",
       [&] {
         // The folder behind the link has the right mode, so being a link is the only thing that
         // speaks against it.
         return mkdir((mnt + "/real").c_str(), 01777) == 0 && chmod((mnt + "/real").c_str(), 01777) == 0 &&
                symlink("real", (mnt + "/.Trash").c_str()) == 0;
       },
       mnt + "/.Trash-" + uid},
      {"the user's folder is a link",
       [&] {
         // No other place is left on this volume, so the deletion has to be refused instead of
         // following the link.
         return mkdir((mnt + "/real").c_str(), 0700) == 0 &&
                symlink("real", (mnt + "/.Trash-" + uid).c_str()) == 0;
       },
       ""},
  };
  std::vector<std::string> logs;
  for (size_t i = 0; i < cases.size(); ++i) logs.push_back(S + "/vol-err" + std::to_string(i));
  int status = in_private_mounts([&]() -> int {
    int failures = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
      // Every case gets a new, empty volume, which is unmounted again at the end of the round, so
      // no trash folder is carried over.
      if (mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=1m") != 0) return 10;
      // Written after the mount; before it, the file would lie on the home's file system and be
      // hidden.
      write_file(mnt + "/sub/f.txt", "on the volume");
      if (!cases[i].make()) return 11;
      int rc = invoke_into("delete_file_safely",
                           Json{{"path", mnt + "/sub/f.txt"}, {"permanent", false}}.dump(), logs[i]);
      const std::string& t = cases[i].trash;
      bool right = false;
      if (t.empty()) {
        // Refused means three things: the command fails, the file is still there, and nothing was
        // made behind the link.
        right =
            rc == 1 && read_file(mnt + "/sub/f.txt") == "on the volume" && !exists_in(mnt + "/real/files");
      } else {
        struct stat st {};
        // The file must be gone from its place and whole in files/, its record must name the full
        // old path, and the trash folder must be a real folder with mode 0700, open to its owner
        // only. The newlines in the search make sure that the Path line matches as a whole.
        right = rc == 0 && !exists_in(mnt + "/sub/f.txt") &&
                read_file(t + "/files/f.txt") == "on the volume" &&
                read_file(t + "/info/f.txt.trashinfo").find("\nPath=" + mnt + "/sub/f.txt\n") !=
                    std::string::npos &&
                lstat(t.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & 07777) == 0700;
        // The trash view lists the home trash only.
        const std::string listed = S + "/vol-list";
        // The last argument receives the command's normal output, which must not mention the file
        // even though it was trashed a moment ago.
        invoke_into("get_trash_items", "{}", listed + ".err", listed);
        right = right && read_file(listed).find("f.txt") == std::string::npos;
      }
      if (!right) failures |= 1 << i;
      // Fails while anything still uses the volume, and the next case could not start clean; 12
      // reports that.
      if (umount(mnt.c_str()) != 0) return 12;
    }
    // Five cases fit into the status: 22 is 20 plus 2, so bit 1 is set and the second case went
    // wrong. Starting above 20 keeps clear of the codes 10, 11 and 12.
    return failures ? 20 + failures : 0;
  });
  if (status < 0) GTEST_SKIP() << "no private mount namespace here (needs root)";
  EXPECT_EQ(status, 0) << "bit i set: case i went wrong";
  for (size_t i = 0; i < cases.size(); ++i) {
    // The refusal has to say that the volume has no usable trash folder, while a successful move
    // prints no error text at all.
    if (cases[i].trash.empty()) {
      EXPECT_EQ(read_file(logs[i]), "Failed to move '" + mnt +
                                        "/sub/f.txt' to trash: no trash folder on the file system of '" +
                                        mnt + "/sub/f.txt'\n")
          << cases[i].label;
    } else {
      EXPECT_EQ(read_file(logs[i]), "") << cases[i].label;
    }
  }
}

}  // namespace
