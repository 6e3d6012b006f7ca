#pragma once
// Sequential reference engines for the walks that run on the parallel engine: the plain
// depth-first walk, one entry after another, giving the answers the parallel walks must match
// (same entries, same order among equal sizes).
#include <cstdint>
#include <string>
#include <vector>

#include "storage/records.hpp"
#include "storage/duplicates.hpp"

namespace velmora::test {

std::vector<storage::LargeFileItem> sequential_large_files(const std::string& target, uint64_t min_size,
                                                                uint64_t limit);
std::vector<storage::LargeFolderItem> sequential_large_folders(const std::string& target, uint64_t limit);
std::vector<storage::duplicates::SizedFile> sequential_sized_files(const std::string& root, uint64_t min_size);

}  // namespace velmora::test
