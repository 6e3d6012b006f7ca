#pragma once
// Records of files and folders: directory listings, large files and folders, the treemap and
// duplicate groups.
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora::storage {

struct FileItem {
  std::string path;
  std::string name;
  uint64_t size = 0;
  bool is_dir = false;
  std::optional<int64_t> modified;   // whole seconds since the epoch; null before it or unknown
  std::optional<std::string> extension;  // as found in the name, not lower-cased
  std::string category;
  std::optional<std::string> mime_type;  // always null
};

struct DirectoryListing {
  std::string current_path;
  std::optional<std::string> parent_path;
  uint64_t total_size = 0;
  std::vector<FileItem> items;
};

struct LargeFileItem {
  std::string path;
  std::string name;
  uint64_t size = 0;
  std::optional<int64_t> modified;
  std::string category;
  std::string readable_size;
};

struct LargeFolderItem {
  std::string path;
  std::string name;
  uint64_t size = 0;
  uint64_t file_count = 0;
  uint64_t folder_count = 0;
  std::string readable_size;
};

struct TreemapNode {
  std::string name;
  std::string path;
  uint64_t value = 0;
  bool is_dir = false;
  std::string category;
  uint64_t file_count = 0;
  std::vector<TreemapNode> children;
};

struct DuplicateFile {
  std::string path;
  std::string name;
  uint64_t size = 0;
  std::optional<int64_t> modified;
  std::string hash;
  bool is_original = false;
  bool selected = false;
};

struct DuplicateGroup {
  std::string hash;
  uint64_t size = 0;
  uint64_t reclaimable_size = 0;
  std::vector<DuplicateFile> files;
};

nlohmann::ordered_json to_json(const FileItem& r);
nlohmann::ordered_json to_json(const DirectoryListing& r);
nlohmann::ordered_json to_json(const LargeFileItem& r);
nlohmann::ordered_json to_json(const LargeFolderItem& r);
nlohmann::ordered_json to_json(const TreemapNode& r);
nlohmann::ordered_json to_json(const DuplicateFile& r);
nlohmann::ordered_json to_json(const DuplicateGroup& r);

}  // namespace velmora::storage
