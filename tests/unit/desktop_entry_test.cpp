/*
 * Checks how the text of a desktop entry becomes a DesktopEntry or is discarded, and how the
 * helpers for blanks and repeated keys treat text. In the table test each content goes through
 * parse_desktop_entry(), and describe() flattens the result into one line that is compared with
 * the expected line, so one comparison covers all the fields it prints. The helpers are then
 * called directly, because their handling of Unicode blanks and of a key written twice is easier
 * to pin down without a whole entry around it.
 */
#include "maintenance/desktop_entry.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace de = velmora::maintenance::desktop_entry;

namespace {

using Opt = std::optional<std::string>;

// A readable one-line picture of a parsed entry, so a table row's mismatch is easy to read.
std::string describe(const std::optional<de::DesktopEntry>& e) {
  // An entry that yields no result prints as a single word, so rows can expect it like any other
  // outcome.
  if (!e) return "discarded";
  // A present value is quoted and an absent one prints as a bare null, which keeps an empty
  // GenericName= (printed as "") apart from a missing one.
  auto opt = [](const Opt& o) { return o ? "\"" + *o + "\"" : std::string("null"); };
  std::string cats;
  // The angle brackets make blanks and borders visible: "GTK;GNOME;; Utility;" prints as
  // <GTK><GNOME>< Utility>, with the leading blank kept and the empty piece gone.
  for (const auto& c : e->categories) cats += "<" + c + ">";
  return "name=\"" + e->name + "\" generic=" + opt(e->generic_name) + " comment=" + opt(e->comment) +
         " exec=" + opt(e->exec) + " icon=" + opt(e->icon) + " cats=" + cats;
}

// The expected line must spell out the absent fields too, since it is compared as a whole.
struct Case {
  const char* what;
  std::string content;
  std::string expected;  // describe() of the wanted result
};

// Repeated keys follow different rules. The first non-empty Name is taken, the first GenericName,
// Comment, Exec or Icon wins even when empty, a later Categories replaces the earlier one, and
// each Type line in the group can discard the entry.
TEST(DesktopEntryParser, FollowsTheLauncherRules) {
  // Blanks count differently by place. A line is trimmed at both ends, so "Type=Application "
  // passes, but a blank after the = belongs to the value, so "Type= Application" is another type
  // and discards. NoDisplay is matched by its start: "true # x" hides as well.
  const std::vector<Case> cases = {
      {"plain entry", "[Desktop Entry]\nType=Application\nName=Files\nExec=nautilus %U\nIcon=folder\n",
       "name=\"Files\" generic=null comment=null exec=\"nautilus %U\" icon=\"folder\" cats="},
      {"no Type line is accepted", "[Desktop Entry]\nName=A\n",
       "name=\"A\" generic=null comment=null exec=null icon=null cats="},
      {"Type Link discards", "[Desktop Entry]\nName=A\nExec=a\nType=Link\n", "discarded"},
      {"every Type line is tested", "[Desktop Entry]\nType=Application\nName=A\nType=Service\n",
       "discarded"},
      {"trailing blank goes with the line trim", "[Desktop Entry]\nType=Application \nName=A\n",
       "name=\"A\" generic=null comment=null exec=null icon=null cats="},
      {"Type with a blank after = discards", "[Desktop Entry]\nType= Application\nName=A\n",
       "discarded"},
      {"other group first ends parsing", "[Desktop Action new]\nName=X\n[Desktop Entry]\nName=A\n",
       "discarded"},
      {"a following group ends parsing", "[Desktop Entry]\nName=A\nExec=a\n[Desktop Action x]\nIcon=i\nType=Link\n",
       "name=\"A\" generic=null comment=null exec=\"a\" icon=null cats="},
      {"lines before the entry group are ignored", "Name=Early\n[Desktop Entry]\nName=A\n",
       "name=\"A\" generic=null comment=null exec=null icon=null cats="},
      {"empty name then Files", "[Desktop Entry]\nName=\nName=Files\nName=Other\n",
       "name=\"Files\" generic=null comment=null exec=null icon=null cats="},
      {"only empty names discard", "[Desktop Entry]\nName=\nExec=a\n", "discarded"},
      {"no name discards", "[Desktop Entry]\nExec=a\n", "discarded"},
      {"first GenericName wins even empty", "[Desktop Entry]\nName=A\nGenericName=\nGenericName=Viewer\n",
       "name=\"A\" generic=\"\" comment=null exec=null icon=null cats="},
      {"first Comment/Exec/Icon win",
       "[Desktop Entry]\nName=A\nComment=one\nComment=two\nExec=x\nExec=y\nIcon=i\nIcon=j\n",
       "name=\"A\" generic=null comment=\"one\" exec=\"x\" icon=\"i\" cats="},
      {"blank after = kept", "[Desktop Entry]\nName=A\nComment= spaced\n",
       "name=\"A\" generic=null comment=\" spaced\" exec=null icon=null cats="},
      {"repeated key stripped", "[Desktop Entry]\nName=Name=Files\nExec=Exec=Exec=run\n",
       "name=\"Files\" generic=null comment=null exec=\"run\" icon=null cats="},
      {"blank before = is no key", "[Desktop Entry]\nName =B\nName=A\n",
       "name=\"A\" generic=null comment=null exec=null icon=null cats="},
      {"localised keys do not match", "[Desktop Entry]\nName[de]=Dateien\nName=Files\nComment[fr]=x\n",
       "name=\"Files\" generic=null comment=null exec=null icon=null cats="},
      {"lines are trimmed", "  [Desktop Entry]  \r\n\t Name=A \r\n",
       "name=\"A\" generic=null comment=null exec=null icon=null cats="},
      {"unicode blanks trimmed", "[Desktop Entry]\n\u3000Name=A\u00a0\n",
       "name=\"A\" generic=null comment=null exec=null icon=null cats="},
      {"NoDisplay=true hides", "[Desktop Entry]\nName=A\nNoDisplay=true\n", "discarded"},
      {"NoDisplay=trueish hides", "[Desktop Entry]\nName=A\nNoDisplay=true # x\n", "discarded"},
      {"NoDisplay=false shows", "[Desktop Entry]\nName=A\nNoDisplay=false\n",
       "name=\"A\" generic=null comment=null exec=null icon=null cats="},
      {"categories split, empties dropped, blanks kept", "[Desktop Entry]\nName=A\nCategories=GTK;GNOME;; Utility;\n",
       "name=\"A\" generic=null comment=null exec=null icon=null cats=<GTK><GNOME>< Utility>"},
      {"later Categories replaces", "[Desktop Entry]\nName=A\nCategories=GTK;GNOME;\nCategories=Game\n",
       "name=\"A\" generic=null comment=null exec=null icon=null cats=<Game>"},
      {"no entry group at all", "Name=A\nType=Application\n", "discarded"},
      {"empty file", "", "discarded"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(describe(de::parse_desktop_entry(c.content)), c.expected) << c.what;
  }
}

TEST(DesktopEntryText, TrimsUnicodeSpaceAndStripsRepeatedKeys) {
  // The blanks mix one-byte and multi-byte characters, so trimming has to remove whole characters
  // at both ends; the blank between x and y stays.
  EXPECT_EQ(de::trim_space(" \t\u2003x y\u3000\r"), "x y");
  EXPECT_EQ(de::trim_space("\u00a0"), "");
  // A letter of more than one byte must come through whole, not lose a byte to the trimming.
  EXPECT_EQ(de::trim_space("é"), "é");
  // The no-break space separates words like an ordinary one, and runs of blanks yield no empty
  // words.
  EXPECT_EQ(de::split_whitespace("  /usr/bin/a\u00a0%U \t x"),
            (std::vector<std::string_view>{"/usr/bin/a", "%U", "x"}));
  EXPECT_TRUE(de::split_whitespace(" \u3000 ").empty());
  EXPECT_EQ(de::strip_key("Name=Name=Files", "Name="), "Files");
  // A text made up of nothing but the repeated key leaves an empty value.
  EXPECT_EQ(de::strip_key("Name=Name=", "Name="), "");
  // Stripping stops as soon as the rest no longer starts with the key: after the first "Name=" a
  // blank comes first, so the second "Name=" stays part of the value.
  EXPECT_EQ(de::strip_key("Name= Name=x", "Name="), " Name=x");
}

}  // namespace
