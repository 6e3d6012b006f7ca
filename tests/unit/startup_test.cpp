/*
 * Checks the reading and rewriting of autostart desktop entries on text in memory, with no files
 * touched. The first test passes a file name and its content to the parser and flattens the result
 * into one line for comparison. The second switches an entry on or off and compares the whole new
 * content, so that line ends, indents and blank lines are covered along with the two keys that
 * hold the state.
 */
#include "maintenance/autostart.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace st = velmora::maintenance::autostart;

namespace {

// A listed entry as "name|exec|comment|enabled", or "dropped".
std::string describe(const std::optional<velmora::maintenance::StartupItem>& item) {
  if (!item) return "dropped";
  // An absent comment shows as "<null>" and an empty one as nothing between the bars, so
  // "emptycomment|x||on" tells the two apart.
  return item->name + "|" + item->exec + "|" + (item->comment ? *item->comment : "<null>") + "|" +
         (item->is_enabled ? "on" : "off");
}

TEST(AutostartEntryParser, ReadsNameExecCommentAndState) {
  struct Case {
    const char* file;
    std::string content;
    std::string expected;
  };
  // Without a Name the file name is used, with each ".desktop" and ".disabled" removed:
  // "a.disabled.b.desktop" gives "a.b". The first Name that differs from this default stays, so
  // "def.desktop" with Name=def still takes Second. For Exec and Comment the last line wins, and
  // an empty final Exec drops the entry. A ".disabled" file name, Hidden=true or a false GNOME key
  // turns the entry off, and a true GNOME key does not turn it back on.
  const std::vector<Case> cases = {
      {"app.desktop", "[Desktop Entry]\nName=App\nExec=app --go\nComment=Starts app\n", "App|app --go|Starts app|on"},
      {"app.desktop.disabled", "[Desktop Entry]\nExec=app\nX-GNOME-Autostart-enabled=true\n", "app|app|<null>|off"},
      {"one.desktop-two.desktop", "Exec=x\n", "one-two|x|<null>|on"},
      {"a.disabled.b.desktop", "Exec=x\n", "a.b|x|<null>|on"},
      {"two-names.desktop", "Name=First\nName=Second\nExec=x\n", "First|x|<null>|on"},
      {"def.desktop", "Name=def\nName=Second\nExec=x\n", "Second|x|<null>|on"},
      {"emptyname.desktop", "Name=\nName=Later\nExec=x\n", "Later|x|<null>|on"},
      {"noexec.desktop", "Name=N\n", "dropped"},
      {"emptylast.desktop", "Exec=a\nExec=\n", "dropped"},
      {"laterexec.desktop", "Exec=\nExec=b\n", "laterexec|b|<null>|on"},
      {"comments.desktop", "Exec=x\nComment=one\nComment=two\n", "comments|x|two|on"},
      {"emptycomment.desktop", "Exec=x\nComment=\n", "emptycomment|x||on"},
      {"hidden.desktop", "Exec=x\n   Hidden=true\nX-GNOME-Autostart-enabled=true\n", "hidden|x|<null>|off"},
      {"gnome.desktop", "Exec=x\n\tX-GNOME-Autostart-enabled=false\n", "gnome|x|<null>|off"},
      {"hiddenfalse.desktop", "Exec=x\nHidden=false\n", "hiddenfalse|x|<null>|on"},
      {"action.desktop", "[Desktop Entry]\nName=A\n[Desktop Action x]\nExec=act\nHidden=true\n", "A|act|<null>|off"},
      {"crlf.desktop", "Name=C\r\nExec=c\r\n", "C|c|<null>|on"},
      {"repeat.desktop", "Exec=Exec=run\n", "repeat|run|<null>|on"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(describe(st::parse_startup_entry(c.file, c.content)), c.expected) << c.file;
  }
}

TEST(AutostartRewrite, ExactBytesBeforeAndAfter) {
  struct Case {
    const char* what;
    std::string before;
    bool enable;
    std::string after;
  };
  // If either key exists, its lines are rewritten wherever they occur and the other key is not
  // added. If neither exists, both are inserted at the end of the first group, before the blank
  // line that precedes the next header, using the file's own line ends. Text without a final line
  // end still has none afterwards.
  const std::vector<Case> cases = {
      {"no keys, enable", "[Desktop Entry]\nExec=x\n", true,
       "[Desktop Entry]\nExec=x\nX-GNOME-Autostart-enabled=true\nHidden=false\n"},
      {"no keys, disable, no final line end", "[Desktop Entry]\nExec=x", false,
       "[Desktop Entry]\nExec=x\nX-GNOME-Autostart-enabled=false\nHidden=true"},
      {"only Hidden=true, enable", "[Desktop Entry]\nHidden=true\nExec=x\n", true,
       "[Desktop Entry]\nHidden=false\nExec=x\n"},
      {"both keys, every line rewritten", "X-GNOME-Autostart-enabled=true\nHidden=false\n[A]\nHidden=false\n", false,
       "X-GNOME-Autostart-enabled=false\nHidden=true\n[A]\nHidden=true\n"},
      {"CRLF kept", "[Desktop Entry]\r\nExec=x\r\nHidden=true\r\n", true,
       "[Desktop Entry]\r\nExec=x\r\nHidden=false\r\n"},
      {"CRLF, keys added", "[Desktop Entry]\r\nExec=x\r\n", false,
       "[Desktop Entry]\r\nExec=x\r\nX-GNOME-Autostart-enabled=false\r\nHidden=true\r\n"},
      {"CRLF, keys added, no final line end", "[Desktop Entry]\r\nExec=x", false,
       "[Desktop Entry]\r\nExec=x\r\nX-GNOME-Autostart-enabled=false\r\nHidden=true"},
      {"mixed line ends each kept", "A=1\r\nExec=x\nHidden=true\r\n", true, "A=1\r\nExec=x\nHidden=false\r\n"},
      {"indented keys matched, indent kept", "Exec=x\n  Hidden=true\n", true, "Exec=x\n  Hidden=false\n"},
      {"empty lines kept", "A=1\n\n\nExec=x\n\n", false,
       "A=1\n\n\nExec=x\n\nX-GNOME-Autostart-enabled=false\nHidden=true\n"},
      {"empty file", "", true, "X-GNOME-Autostart-enabled=true\nHidden=false"},
      {"keys stay in the entry group", "[Desktop Entry]\nExec=x\n\n[Desktop Action n]\nExec=y\n", false,
       "[Desktop Entry]\nExec=x\nX-GNOME-Autostart-enabled=false\nHidden=true\n\n[Desktop Action n]\nExec=y\n"},
      {"keys stay in the entry group, CRLF", "[Desktop Entry]\r\nExec=x\r\n[Desktop Action n]\r\nExec=y", false,
       "[Desktop Entry]\r\nExec=x\r\nX-GNOME-Autostart-enabled=false\r\nHidden=true\r\n[Desktop Action n]\r\nExec=y"},
  };
  for (const auto& c : cases) {
    // Compares the full text, so a changed carriage return or a lost blank line fails the case
    // just as a wrong key value would.
    EXPECT_EQ(st::rewrite_autostart_content(c.before, c.enable), c.after) << c.what;
  }
}

}  // namespace
