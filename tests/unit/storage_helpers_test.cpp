/*
 * Checks the text and JSON that the storage code hands out: byte counts as readable sizes, file
 * extensions as categories, and records as JSON. The formatting and category checks run through
 * tables of input and expected text. The record checks fill a struct, pass it through `to_json`
 * and `dump_json`, and mostly compare the whole string, so a renamed, reordered or dropped key
 * fails. The tests share no data, but the locale is process-wide state that one of them changes
 * and puts back.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "storage/records.hpp"
#include "platform/text.hpp"
#include "storage/scan_accounting.hpp"
#include "platform/json.hpp"

using namespace velmora;

TEST(FormatBytes, Table) {
  // The unit is chosen from the raw count, before rounding: 1048575 is below 1024 * 1024, so it
  // stays in KB and 1023.999 rounds to "1024.0 KB". Bytes print whole, KB and MB with one decimal,
  // GB and TB with two. TB is the last unit, so the largest 64-bit value gives a long number
  // there.
  const std::vector<std::pair<uint64_t, std::string>> cases = {
      {0, "0 B"},
      {1, "1 B"},
      {1023, "1023 B"},
      {1024, "1.0 KB"},
      {1280, "1.2 KB"},  // 1.25 exactly: tie to even
      {1536, "1.5 KB"},
      {1331, "1.3 KB"},  // 1.2998 rounds up
      {1048575, "1024.0 KB"},
      {1048576, "1.0 MB"},
      {52428800, "50.0 MB"},
      {1073741823, "1024.0 MB"},
      {1073741824, "1.00 GB"},
      {1610612736, "1.50 GB"},
      {1099511627775, "1024.00 GB"},
      {1099511627776, "1.00 TB"},
      {UINT64_MAX, "16777216.00 TB"},
  };
  for (const auto& [bytes, text] : cases)
    EXPECT_EQ(velmora::platform::text::format_bytes(bytes), text) << bytes;
}

TEST(FormatBytes, IgnoresTheProcessLocale) {
  // A locale with a decimal comma, when the machine has one; the text keeps its full stop.
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "fr_FR.UTF-8")) {
    // A failed `setlocale` leaves the locale as it was, so skipping here needs no reset.
    GTEST_SKIP() << "no locale with a decimal comma installed";
  }
  EXPECT_EQ(velmora::platform::text::format_bytes(1536), "1.5 KB");
  // `EXPECT_EQ` does not end the test on a mismatch, so this reset still runs and later tests do
  // not inherit the decimal comma.
  std::setlocale(LC_ALL, "C");
}

TEST(FileCategory, Table) {
  struct Case {
    std::string ext;
    bool is_dir;
    std::string category;
  };
  // The directory flag beats the extension: "png" with true is "Folder". Otherwise the whole
  // extension must match, without its dot and in any letter case, so "jpgx" and "tar.gz" fall to
  // "Other".
  const std::vector<Case> cases = {
      {"JPG", false, "Pictures"},   {"jpg", false, "Pictures"},    {"Tar", false, "Archives"},
      {"", false, "Other"},         {"yml", false, "Other"},       {"png", true, "Folder"},
      {"", true, "Folder"},         {"raw", false, "Pictures"},    {"rar", false, "Archives"},
      {"run", false, "Installers"}, {"bin", false, "Installers"},  {"FlatpakRef", false, "Installers"},
      {"AppImage", false, "Installers"}, {"mp4", false, "Videos"}, {"OPUS", false, "Audio"},
      {"md", false, "Documents"},   {"tsx", false, "Code"},        {"lock", false, "System"},
      {"jpe", false, "Other"},      {"mpeg", false, "Other"},      {"gzip", false, "Other"},
      {"tar.gz", false, "Other"},   {".jpg", false, "Other"},      {"jpgx", false, "Other"},
      {"flatpakrefs", false, "Other"},
      {"m\xE2\x84\xAAv", false, "Videos"},  // Kelvin sign lower-cases to "k"
      {"\xC3\x89PUB", false, "Other"},      // "ÉPUB" is not "epub"
  };
  for (const auto& c : cases) {
    EXPECT_EQ(storage::scan_accounting::get_file_category(c.ext, c.is_dir), c.category) << c.ext << " dir=" << c.is_dir;
  }
}

TEST(StorageRecords, KeysInOrderAndAlwaysWritten) {
  // Nothing is set, so the expected zeros, null and empty arrays come from the member defaults.
  storage::StorageOverview overview;
  EXPECT_EQ(dump_json(storage::to_json(overview)),
            R"({"total_space":0,"used_space":0,"free_space":0,"usage_percentage":0.0,"root_drive":null,)"
            R"("drives":[],"categories":[],"total_files_scanned":0,"total_folders_scanned":0,"scan_time_ms":0})");

  // Fields are filled by position, so reordering the struct's members can still compile yet shift
  // values; total, available and used differ here to show it.
  storage::DriveInfo drive{"/dev/sda1", "/", 100, 40, 60, "ext4", false, true, 60.0};
  EXPECT_EQ(dump_json(storage::to_json(drive)),
            R"({"name":"/dev/sda1","mount_point":"/","total_space":100,"available_space":40,"used_space":60,)"
            R"("file_system":"ext4","is_removable":false,"is_root":true,"usage_percentage":60.0})");

  storage::ScanProgressEvent running{"/a", 1, 2, 3, std::nullopt, "Analyzing filesystem", false};
  EXPECT_EQ(dump_json(storage::to_json(running)),
            R"({"current_path":"/a","files_scanned":1,"folders_scanned":2,"bytes_scanned":3,)"
            R"("progress_percent":null,"phase":"Analyzing filesystem","is_complete":false})");
  storage::ScanProgressEvent done{"/a", 1, 2, 3, 100.0, "Scan complete", true};
  // A whole percentage keeps its ".0", and a set optional is written as a plain number.
  EXPECT_NE(dump_json(storage::to_json(done)).find(R"("progress_percent":100.0)"), std::string::npos);

  storage::StorageScanResult result;
  result.root_path = "/r";
  EXPECT_EQ(dump_json(storage::to_json(result)),
            R"({"root_path":"/r","total_bytes":0,"file_count":0,"folder_count":0,"duration_ms":0,)"
            R"("categories":[],"extension_stats":{},"largest_files":[],"largest_folders":[]})");

  // JSON has no NaN, so the percentage becomes null while its key stays.
  storage::CategorySize nan_row{"Other", 0, "0 B", 0, std::nan(""), "#888888"};
  EXPECT_EQ(dump_json(storage::to_json(nan_row)),
            R"({"name":"Other","bytes":0,"formatted":"0 B","file_count":0,"percentage":null,"color":"#888888"})");
}

TEST(FileRecords, KeysInOrderNullsAndLossyText) {
  storage::FileItem item;
  // The byte 0xFF cannot occur in UTF-8; the output carries U+FFFD (EF BF BD) in its place, so the
  // JSON remains valid text.
  item.path = "/a/b\xFF";
  item.name = "b\xFF";
  item.category = "Other";
  EXPECT_EQ(dump_json(storage::to_json(item)),
            "{\"path\":\"/a/b\xEF\xBF\xBD\",\"name\":\"b\xEF\xBF\xBD\",\"size\":0,\"is_dir\":false,"
            "\"modified\":null,\"extension\":null,\"category\":\"Other\",\"mime_type\":null}");

  // `total_size` is written as stored, not summed from the items: it stays 5 with an empty list.
  storage::DirectoryListing listing{"/a", std::nullopt, 5, {}};
  EXPECT_EQ(dump_json(storage::to_json(listing)),
            R"({"current_path":"/a","parent_path":null,"total_size":5,"items":[]})");

  storage::LargeFileItem large{"/a/x.iso", "x.iso", 2, 7, "Archives", "2 B"};
  EXPECT_EQ(dump_json(storage::to_json(large)),
            R"({"path":"/a/x.iso","name":"x.iso","size":2,"modified":7,"category":"Archives","readable_size":"2 B"})");

  storage::LargeFolderItem folder{"/a", "a", 3, 1, 0, "3 B"};
  EXPECT_EQ(dump_json(storage::to_json(folder)),
            R"({"path":"/a","name":"a","size":3,"file_count":1,"folder_count":0,"readable_size":"3 B"})");

  // Children are written by the same rules as their parent, and a leaf still gets an empty
  // `children` array. Here name comes before path, the reverse of the file and folder records
  // above.
  storage::TreemapNode leaf{"f", "/a/f", 1, false, "Other", 1, {}};
  storage::TreemapNode root{"a", "/a", 1, true, "Folder", 1, {leaf}};
  EXPECT_EQ(dump_json(storage::to_json(root)),
            R"({"name":"a","path":"/a","value":1,"is_dir":true,"category":"Folder","file_count":1,"children":[)"
            R"({"name":"f","path":"/a/f","value":1,"is_dir":false,"category":"Other","file_count":1,"children":[]}]})");

  storage::DuplicateFile dup{"/a/f", "f", 9, std::nullopt, "ab", true, false};
  storage::DuplicateGroup group{"ab", 9, 9, {dup}};
  EXPECT_EQ(dump_json(storage::to_json(group)),
            R"({"hash":"ab","size":9,"reclaimable_size":9,"files":[{"path":"/a/f","name":"f","size":9,)"
            R"("modified":null,"hash":"ab","is_original":true,"selected":false}]})");
}
