#pragma once
// One level of a directory, as the explorer shows it, and the path rules it relies on.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/records.hpp"
#include "platform/result.hpp"

namespace velmora::storage::listing {

// The entries of `path` (one level), directories first, then larger entries first (stable).
// Fails with "Directory '<path>' does not exist" or "Permission denied or read error: <reason>".
Result<storage::DirectoryListing> list_directory_contents(const std::string& path);

// The text after the name's last dot when that dot is not its first character ("notes." gives
// ""); none for ".bashrc", for names without a dot and for extensions that are not valid UTF-8.
std::optional<std::string> extension_of(std::string_view name);

// Directories first; within each group larger `size` first; equal keys keep their order.
void sort_listing_items(std::vector<storage::FileItem>& items);

}  // namespace velmora::storage::listing
