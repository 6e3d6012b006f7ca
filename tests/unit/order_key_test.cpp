// Walk-order keys against the plain lexicographic order of their index lists, on both sides of
// the depth a key keeps in place.
#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "storage/order_key.hpp"

using velmora::storage::walker::OrderKey;

namespace {

// Copies the indices out, so the vector stays valid whatever happens to the key.
std::vector<uint32_t> parts_of(const OrderKey& k) { return {k.data(), k.data() + k.size()}; }

// Builds the key one level at a time from the empty key, so a long list also passes through each
// shorter length.
OrderKey key_of(const std::vector<uint32_t>& parts) {
  OrderKey k;
  for (uint32_t p : parts) k = child_key(k, p);
  return k;
}

}  // namespace

TEST(OrderKey, OrdersAsTheIndexListsDo) {
  // A fixed seed gives the same lists on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  std::vector<std::vector<uint32_t>> lists = {{}, {0}, {0, 0}, {1}, {UINT32_MAX}};
  for (int n = 0; n < 400; ++n) {
    // Short indices over many lengths, so that long keys share long prefixes.
    std::vector<uint32_t> parts(rng() % 30);
    for (auto& p : parts) p = rng() % 3;
    lists.push_back(std::move(parts));
    if (rng() % 2) {
      // A copy and not a reference, since the push_back below may move the vector's storage. A
      // list cut to half its length must sort before the one it came from, unless both are empty.
      auto prefix = lists.back();
      prefix.resize(prefix.size() / 2);
      lists.push_back(std::move(prefix));
    }
  }
  std::vector<OrderKey> keys;
  for (const auto& parts : lists) keys.push_back(key_of(parts));
  for (size_t a = 0; a < lists.size(); ++a) {
    ASSERT_EQ(parts_of(keys[a]), lists[a]);
    // Compares each pair in both directions and each key with itself, so a wrong tie shows up too.
    for (size_t b = 0; b < lists.size(); ++b) {
      ASSERT_EQ(keys[a] < keys[b], lists[a] < lists[b]) << a << " " << b;
      ASSERT_EQ(keys[a] == keys[b], lists[a] == lists[b]) << a << " " << b;
    }
  }
}

TEST(OrderKey, CopiesAndMovesKeepTheIndices) {
  // Each length is assigned over each other length, so a short key replaces a long one and the
  // reverse.
  const std::vector<std::vector<uint32_t>> lists = {{}, {4, 5}, std::vector<uint32_t>(13, 9), std::vector<uint32_t>(14, 8),
                                                    std::vector<uint32_t>(40, 7)};
  for (const auto& from : lists) {
    for (const auto& to : lists) {
      OrderKey source = key_of(from);
      OrderKey copy = key_of(to);
      copy = source;
      EXPECT_EQ(parts_of(copy), from);
      // Copying must leave the source intact; the objects moved from are not read again.
      EXPECT_EQ(parts_of(source), from);
      OrderKey moved = key_of(to);
      moved = std::move(copy);
      EXPECT_EQ(parts_of(moved), from);
      OrderKey built(std::move(moved));
      EXPECT_EQ(parts_of(built), from);
      EXPECT_EQ(parts_of(child_key(built, 3)).back(), 3u);
    }
  }
  EXPECT_EQ(parts_of(OrderKey{1, 2, 3}), (std::vector<uint32_t>{1, 2, 3}));
}
