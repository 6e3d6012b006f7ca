#pragma once
// SHA-256 digests of file contents for the duplicate finder: a cheap partial digest that tells
// most same-size files apart after reading at most 32 KiB, and the digest of the whole content.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/result.hpp"

namespace velmora::storage::hashing {

// Bytes read at the start of a file, and again at its end when the file is larger than twice
// that (so the two windows never overlap).
inline constexpr uint64_t kPartialWindow = 16384;
inline constexpr uint64_t kTailThreshold = 2 * kPartialWindow;

struct PartialHash {
  std::string hex;  // 64 lower-case hexadecimal digits
  // True when the digest covers every byte of the file (a file of at most one window read in
  // one go): it is then also the file's full hash and the file need not be read again.
  bool whole_file = false;
};

// Files are opened without following a final symbolic link and must be regular files once open
// (a FIFO or device swapped in after the walk is refused, never read).
Result<PartialHash> partial_hash(const std::string& path);

// The partial digest alone.
Result<std::string> calculate_partial_hash(const std::string& path);

// SHA-256 of the whole content.
Result<std::string> calculate_full_hash(const std::string& path);

// Full hashes of files expected to be identical (same size, same partial hash), read side by
// side on the calling thread: while their bytes agree they share one running digest, so a set of
// identical files costs one SHA-256 pass, not one per file. Same answers as calculate_full_hash.
// The result has one entry per path, empty for a file that could not be read and, when
// `only_shared` is set, for a file whose content no other file of the list has.
std::vector<std::string> full_hashes_together(const std::vector<const std::string*>& paths,
                                              bool only_shared);

}  // namespace velmora::storage::hashing
