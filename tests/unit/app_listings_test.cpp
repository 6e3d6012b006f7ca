/*
 * Checks how applications found in different ways end up in one catalog. The package type is
 * judged from a path, while Flatpak and Snap listings are given as literal text, so neither
 * program has to be installed. Tests seed a catalog with entry(), add a listing and compare the
 * lines made by rows(), which also shows the order of the records.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "maintenance/applications.hpp"

namespace apps = velmora::maintenance::apps;
using velmora::maintenance::InstalledApp;

namespace {

// Sets just the id, name and package type. The other fields keep their defaults, which rows()
// prints as null, no categories and "fixed".
InstalledApp entry(const std::string& id, const std::string& name) {
  InstalledApp app;
  app.id = id;
  app.name = name;
  app.package_type = "System Package";
  return app;
}

// The quotes keep an empty string, shown as "", apart from a missing value, shown as null. The
// Flatpak test depends on that difference.
std::string opt(const std::optional<std::string>& s) { return s ? "\"" + *s + "\"" : "null"; }

// The listing fields that the programs fill, one line per record in catalog order.
std::vector<std::string> rows(const apps::AppCatalog& catalog) {
  std::vector<std::string> out;
  for (const auto& a : catalog.apps()) {
    std::string cats;
    for (const auto& c : a.categories) cats += c;
    out.push_back(a.id + "|" + a.name + "|" + opt(a.version) + "|" + opt(a.estimated_size_readable) + "|" +
                  a.package_type + "|" + opt(a.exec) + "|" + opt(a.install_location) + "|" + opt(a.comment) +
                  "|" + cats + "|" + (a.is_removable ? "removable" : "fixed"));
  }
  return out;
}

TEST(PackageType, JudgedOnTheWholePath) {
  // The order of the checks shows where two could match: Flatpak wins over the home folder, and so
  // does "snap" inside the user name "snapper". Case matters, so "/opt/Snap" stays a system
  // package.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/usr/share/applications/a.desktop", "System Package"},
      {"/var/lib/flatpak/exports/share/applications/org.x.desktop", "Flatpak"},
      {"/var/lib/snapd/desktop/applications/x_x.desktop", "Snap"},
      {"/home/ann/.local/share/applications/a.desktop", "User Desktop"},
      {"/home/snapper/.local/share/applications/a.desktop", "Snap"},
      {"/home/ann/.local/share/flatpak/exports/share/applications/a.desktop", "Flatpak"},
      {"/opt/Snap/a.desktop", "System Package"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(apps::package_type_for_path(path), type) << path;
}

TEST(FlatpakListing, AddsAppsNoEntrySupplied) {
  apps::AppCatalog catalog;
  catalog.add(entry("org.known.App", "Known"));
  // Fields are split at tabs and trimmed. A line with two fields leaves version and size null,
  // while blank fields give empty strings. Lines without a tab add nothing, but an empty id before
  // a tab still makes a record.
  apps::add_flatpak_listing(catalog,
                            "org.example.App\tApp\t1.2\t5.1 MB\n"
                            "org.two.Fields\t Two \n"
                            "org.blank.Version\tBlank\t \t\r\n"
                            "org.known.App\tShadowed\t9\t1 MB\n"
                            "no-tab-line\n"
                            "\n"
                            "\tNo id\n");
  EXPECT_EQ(rows(catalog),
            (std::vector<std::string>{
                "org.known.App|Known|null|null|System Package|null|null|null||fixed",
                "org.example.App|App|\"1.2\"|\"5.1 MB\"|Flatpak|\"flatpak run org.example.App\"|"
                "\"/var/lib/flatpak/app/org.example.App\"|\"Flatpak Application\"|Flatpak|removable",
                "org.two.Fields|Two|null|null|Flatpak|\"flatpak run org.two.Fields\"|"
                "\"/var/lib/flatpak/app/org.two.Fields\"|\"Flatpak Application\"|Flatpak|removable",
                "org.blank.Version|Blank|\"\"|\"\"|Flatpak|\"flatpak run org.blank.Version\"|"
                "\"/var/lib/flatpak/app/org.blank.Version\"|\"Flatpak Application\"|Flatpak|removable",
                "|No id|null|null|Flatpak|\"flatpak run \"|\"/var/lib/flatpak/app/\"|\"Flatpak Application\"|"
                "Flatpak|removable",
            }));
}

TEST(SnapListing, SkipsTheHeaderShortLinesAndKnownNames) {
  apps::AppCatalog catalog;
  catalog.add(entry("firefox", "Firefox"));
  catalog.add(entry("snap.core", "Core"));
  // "short 1.0" has too few columns. "firefox" is already known by its bare name and "core" by its
  // prefixed id "snap.core", so both forms count as known.
  apps::add_snap_listing(catalog,
                         "Name  Version  Rev  Tracking  Publisher  Notes\n"
                         "hello   2.10   42   latest/stable  canonical  -\n"
                         "short 1.0\n"
                         "firefox 120.0 3 latest/stable mozilla -\n"
                         "core 16 1 latest/stable canonical core\n");
  auto got = rows(catalog);
  // Two seeded records plus "hello", the one line that passes.
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[2], "snap.hello|hello|\"2.10\"|null|Snap|\"snap run hello\"|\"/snap/hello\"|\"Snap Package\"|Snap|removable");

  // The first line is never an application, whatever it holds.
  apps::AppCatalog only_header;
  apps::add_snap_listing(only_header, "hello 2.10 42 latest/stable canonical -\n");
  EXPECT_TRUE(only_header.apps().empty());
}

TEST(AppCatalog, FirstIdWinsAndNamesSortByLowerCase) {
  apps::AppCatalog catalog;
  // The second "a" is dropped, but "al" and "AL" are different ids and both stay, so eight pairs
  // leave seven names. Alpha, alpha and ALPHA are equal in lower case and come out in the order
  // they were added.
  for (const auto& [id, name] : std::vector<std::pair<std::string, std::string>>{
           {"b", "beta"}, {"a", "Alpha"}, {"a", "Again"}, {"c", "alpha2"}, {"e", "Éclair"}, {"z", "zeta"},
           {"al", "alpha"}, {"AL", "ALPHA"}}) {
    catalog.add(entry(id, name));
  }
  std::vector<std::string> names;
  for (const auto& app : catalog.take_sorted()) names.push_back(app.name);
  // "é" sorts after every ASCII letter byte-wise; equal lower-cased names keep their order.
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "alpha", "ALPHA", "alpha2", "beta", "zeta", "Éclair"}));
}

}  // namespace
