#pragma once
// Position of an entry in the walk order, for work done out of order (see parallel_walk.hpp):
// its directory's key plus its index in that directory's read order. Keys compare
// lexicographically in the order the depth-first walk reports the entries.
//
// Walks build a key for every directory and for every file that may make a list, so a key
// keeps the indices of the first levels in place; only an entry deeper than that holds its
// indices on the heap.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>

namespace velmora::storage::walker {

class OrderKey {
 public:
  OrderKey() = default;
  OrderKey(std::initializer_list<uint32_t> parts) {
    std::copy(parts.begin(), parts.end(), make_room(static_cast<uint32_t>(parts.size())));
  }
  OrderKey(const OrderKey& other) { copy(other); }
  OrderKey& operator=(const OrderKey& other) {
    if (this != &other) copy(other);
    return *this;
  }
  OrderKey(OrderKey&& other) noexcept { take(other); }
  OrderKey& operator=(OrderKey&& other) noexcept {
    if (this != &other) take(other);
    return *this;
  }
  ~OrderKey() = default;

  uint32_t size() const { return size_; }
  const uint32_t* data() const { return heap_ ? heap_.get() : inline_; }

  // The key of entry `index` of the directory whose key is `parent`.
  friend OrderKey child_key(const OrderKey& parent, uint32_t index) {
    OrderKey k;
    uint32_t* out = k.make_room(parent.size_ + 1);
    std::memcpy(out, parent.data(), parent.size_ * sizeof(uint32_t));
    out[parent.size_] = index;
    return k;
  }

  friend bool operator<(const OrderKey& a, const OrderKey& b) {
    return std::lexicographical_compare(a.data(), a.data() + a.size_, b.data(), b.data() + b.size_);
  }
  friend bool operator==(const OrderKey& a, const OrderKey& b) {
    return a.size_ == b.size_ && std::equal(a.data(), a.data() + a.size_, b.data());
  }

 private:
  // 64 bytes in all: thirteen levels in place cover the depths of nearly every tree.
  static constexpr uint32_t kInline = 13;

  // Sets the size to `n` and returns where its indices go (their old values are not kept).
  uint32_t* make_room(uint32_t n) {
    if (n > kInline) {
      if (!heap_ || n > size_) heap_.reset(new uint32_t[n]);
    } else {
      heap_.reset();
    }
    size_ = n;
    return heap_ ? heap_.get() : inline_;
  }
  void copy(const OrderKey& other) {
    std::memcpy(make_room(other.size_), other.data(), other.size_ * sizeof(uint32_t));
  }
  void take(OrderKey& other) {
    heap_ = std::move(other.heap_);
    if (!heap_) std::memcpy(inline_, other.inline_, other.size_ * sizeof(uint32_t));
    size_ = other.size_;
    other.size_ = 0;
  }

  uint32_t size_ = 0;
  uint32_t inline_[kInline];
  std::unique_ptr<uint32_t[]> heap_;  // set only for a key longer than kInline
};

}  // namespace velmora::storage::walker
