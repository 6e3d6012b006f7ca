#include "storage/hashing.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/fd.hpp"

namespace velmora::storage::hashing {
namespace {

// Reads of the full hash: large enough that the system-call cost disappears next to SHA-256,
// small enough to stay in the L2 cache of the hashing thread.
constexpr size_t kFullReadSize = 256 * 1024;

std::string io_error(const char* what, const std::string& path, int err) {
  return std::string(what) + " '" + path + "': " + std::strerror(err);
}

// Fetched once: an implicit fetch inside every EVP_DigestInit costs a lock and a lookup.
const EVP_MD* sha256() {
  static EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  return md;
}

struct DigestCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

class Sha256 {
  explicit Sha256(EVP_MD_CTX* ctx) : ctx_(ctx) {}

 public:
  Sha256() : ctx_(EVP_MD_CTX_new()) {
    if (!ctx_ || !sha256() || EVP_DigestInit_ex(ctx_.get(), sha256(), nullptr) != 1) ok_ = false;
  }
  // A copy in the same state: the bytes fed so far count for both.
  Sha256 clone() const {
    Sha256 copy(ctx_ ? EVP_MD_CTX_new() : nullptr);
    copy.ok_ = ok_ && copy.ctx_ && EVP_MD_CTX_copy_ex(copy.ctx_.get(), ctx_.get()) == 1;
    return copy;
  }
  bool ok() const { return ok_; }
  void update(const void* data, size_t n) {
    if (ok_ && n > 0 && EVP_DigestUpdate(ctx_.get(), data, n) != 1) ok_ = false;
  }
  // 64 lower-case hexadecimal digits; empty when the digest could not be made.
  std::string hex() {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (!ok_ || EVP_DigestFinal_ex(ctx_.get(), md, &len) != 1) return {};
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(static_cast<size_t>(len) * 2, '0');
    for (unsigned int i = 0; i < len; ++i) {
      out[2 * i] = kDigits[md[i] >> 4];
      out[2 * i + 1] = kDigits[md[i] & 0x0f];
    }
    return out;
  }

 private:
  std::unique_ptr<EVP_MD_CTX, DigestCtxFree> ctx_;
  bool ok_ = true;
};

// O_NONBLOCK so that opening a FIFO put in the file's place cannot hang the search; the
// regular-file check after fstat then refuses it.
Result<uint64_t> open_regular(const std::string& path, platform::UniqueFd& fd_out) {
  platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!fd) return fail(io_error("Cannot open", path, errno));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return fail(io_error("Cannot read metadata of", path, errno));
  if (!S_ISREG(st.st_mode)) return fail("Not a regular file: '" + path + "'");
  fd_out = std::move(fd);
  return static_cast<uint64_t>(st.st_size);
}

ssize_t pread_retry(int fd, void* buf, size_t n, off_t offset) {
  ssize_t r;
  do r = ::pread(fd, buf, n, offset);
  while (r < 0 && errno == EINTR);
  return r;
}

ssize_t read_retry(int fd, void* buf, size_t n) {
  ssize_t r;
  do r = ::read(fd, buf, n);
  while (r < 0 && errno == EINTR);
  return r;
}

// Fills `n` bytes unless the file ends first; a regular file returns less only at its end.
ssize_t read_full(int fd, char* buf, size_t n) {
  size_t got = 0;
  while (got < n) {
    ssize_t r = read_retry(fd, buf + got, n - got);
    if (r < 0) return -1;
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return static_cast<ssize_t>(got);
}

// One per thread, reused across files and grown on demand: a fresh buffer of this size would
// be a fresh mmap (and its page faults) for every file.
char* thread_buffer(size_t bytes) {
  thread_local std::unique_ptr<char[]> buf;
  thread_local size_t capacity = 0;
  if (capacity < bytes) {
    buf.reset(new char[bytes]);
    capacity = bytes;
  }
  return buf.get();
}

// Side-by-side reading: at most this many files at once, and this much buffer per thread
// (each file gets between 64 KiB and kFullReadSize of it).
constexpr size_t kMaxTogether = 32;
constexpr size_t kTogetherBudget = 2 * 1024 * 1024;
constexpr size_t kMinTogetherChunk = 64 * 1024;

// One batch of full_hashes_together, writing into out[slot[i]].
void hash_batch(const std::vector<const std::string*>& paths, const std::vector<size_t>& slots,
                bool only_shared, std::vector<std::string>& out) {
  std::vector<platform::UniqueFd> fds(slots.size());
  // Bytes still to read of each file: its size when opened, so that a growing file ends too.
  std::vector<uint64_t> left(slots.size(), 0);
  // Files whose bytes agree so far, with the digest of those bytes.
  struct Cluster {
    Sha256 sha;
    std::vector<size_t> members;  // indices into `slots`
  };
  std::vector<Cluster> clusters(1);
  for (size_t i = 0; i < slots.size(); ++i) {
    if (auto size = open_regular(*paths[slots[i]], fds[i])) {
      left[i] = *size;
      ::posix_fadvise(fds[i].get(), 0, 0, POSIX_FADV_SEQUENTIAL);
      clusters[0].members.push_back(i);
    }
  }
  if (clusters[0].members.empty()) return;

  size_t chunk = std::clamp(kTogetherBudget / slots.size(), kMinTogetherChunk, kFullReadSize);
  char* buffers = thread_buffer(chunk * slots.size());
  auto buf = [&](size_t member) { return buffers + member * chunk; };
  std::vector<ssize_t> len(slots.size(), 0);

  while (!clusters.empty()) {
    std::vector<Cluster> next;
    for (Cluster& c : clusters) {
      std::vector<size_t> alive;
      for (size_t m : c.members) {
        len[m] = read_full(fds[m].get(), buf(m), static_cast<size_t>(std::min<uint64_t>(chunk, left[m])));
        if (len[m] < 0) {
          fds[m].reset();  // unreadable: drops out silently
        } else {
          left[m] -= static_cast<uint64_t>(len[m]);
          alive.push_back(m);
        }
      }
      // Split by the chunk just read: same length and same bytes stay together.
      std::vector<std::vector<size_t>> parts;
      for (size_t m : alive) {
        auto same = std::find_if(parts.begin(), parts.end(), [&](const std::vector<size_t>& p) {
          size_t lead = p.front();
          return len[lead] == len[m] && std::memcmp(buf(lead), buf(m), static_cast<size_t>(len[m])) == 0;
        });
        if (same == parts.end()) parts.push_back({m});
        else same->push_back(m);
      }
      // Every part continues from the digest of the bytes its members shared until now.
      std::vector<Sha256> digests;
      for (size_t p = 1; p < parts.size(); ++p) digests.push_back(c.sha.clone());
      for (size_t p = 0; p < parts.size(); ++p) {
        Sha256 sha = p == 0 ? std::move(c.sha) : std::move(digests[p - 1]);
        std::vector<size_t>& members = parts[p];
        bool alone = members.size() == 1;
        if (only_shared && alone) {
          fds[members.front()].reset();  // no other file has this content
          continue;
        }
        size_t lead = members.front();
        if (len[lead] == 0) {
          std::string hex = sha.hex();
          for (size_t m : members) {
            out[slots[m]] = hex;
            fds[m].reset();
          }
          continue;
        }
        sha.update(buf(lead), static_cast<size_t>(len[lead]));
        next.push_back(Cluster{std::move(sha), std::move(members)});
      }
    }
    clusters = std::move(next);
  }
}

}  // namespace

Result<PartialHash> partial_hash(const std::string& path) {
  platform::UniqueFd fd;
  auto size = open_regular(path, fd);
  if (!size) return fail(size.error());

  char buf[kPartialWindow];
  Sha256 sha;
  // Each window is one read request; only what it returns is hashed.
  ssize_t head = pread_retry(fd.get(), buf, sizeof buf, 0);
  if (head < 0) return fail(io_error("Cannot read", path, errno));
  sha.update(buf, static_cast<size_t>(head));
  if (*size > kTailThreshold) {
    ssize_t tail = pread_retry(fd.get(), buf, sizeof buf, static_cast<off_t>(*size - kPartialWindow));
    if (tail < 0) return fail(io_error("Cannot read", path, errno));
    sha.update(buf, static_cast<size_t>(tail));
  }
  std::string hex = sha.hex();
  if (hex.empty()) return fail("SHA-256 is not available");
  bool whole = *size <= kPartialWindow && static_cast<uint64_t>(head) == *size;
  return PartialHash{std::move(hex), whole};
}

Result<std::string> calculate_partial_hash(const std::string& path) {
  auto r = partial_hash(path);
  if (!r) return fail(r.error());
  return std::move(r->hex);
}

Result<std::string> calculate_full_hash(const std::string& path) {
  platform::UniqueFd fd;
  auto size = open_regular(path, fd);
  if (!size) return fail(size.error());
  ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

  char* buf = thread_buffer(kFullReadSize);
  Sha256 sha;
  // Only the bytes the file had when it was opened: one that keeps growing (a download, a log,
  // a disk image in use) would otherwise keep the reader going for as long as it grows.
  uint64_t left = *size;
  while (left > 0) {
    ssize_t n = read_retry(fd.get(), buf, static_cast<size_t>(std::min<uint64_t>(kFullReadSize, left)));
    if (n < 0) return fail(io_error("Cannot read", path, errno));
    if (n == 0) break;
    sha.update(buf, static_cast<size_t>(n));
    left -= static_cast<uint64_t>(n);
  }
  std::string hex = sha.hex();
  if (hex.empty()) return fail("SHA-256 is not available");
  return hex;
}

std::vector<std::string> full_hashes_together(const std::vector<const std::string*>& paths,
                                              bool only_shared) {
  std::vector<std::string> out(paths.size());
  // A longer list is read in batches; a content may then recur in another batch, so every
  // file's hash is needed.
  bool batched = paths.size() > kMaxTogether;
  for (size_t start = 0; start < paths.size(); start += kMaxTogether) {
    std::vector<size_t> slots;
    for (size_t i = start; i < std::min(paths.size(), start + kMaxTogether); ++i) slots.push_back(i);
    hash_batch(paths, slots, only_shared && !batched, out);
  }
  return out;
}

}  // namespace velmora::storage::hashing
