// The chunked sequence behind an order's entries, side by side with a plain
// vector as the reference model: random inserts, erases and reads at random
// positions (fixed seeds), across chunk splits and emptied chunks, and the
// standard searches on its iterators.
#include "order_entries.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using kavro::ChunkedSequence;
constexpr size_t kChunk = ChunkedSequence<int>::kChunk;

TEST(ChunkedSequence, FollowsAVectorThroughRandomEdits) {
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    ChunkedSequence<int> seq;
    std::vector<int> model;
    // Grow past several splits, then shrink until chunks empty out.
    for (int step = 0; step < 12 * int(kChunk); ++step) {
      bool grow = step < 8 * int(kChunk) ? rng() % 4 != 0 : rng() % 4 == 0;
      if (grow || model.empty()) {
        size_t at = rng() % (model.size() + 1);
        if (rng() % 3 == 0) at = rng() % 2 ? 0 : model.size(); // the ends, as appends and front inserts
        model.insert(model.begin() + std::ptrdiff_t(at), step);
        seq.insert(seq.begin() + std::ptrdiff_t(at), int(step));
      } else {
        size_t at = rng() % model.size();
        model.erase(model.begin() + std::ptrdiff_t(at));
        seq.erase(seq.begin() + std::ptrdiff_t(at));
      }
      ASSERT_EQ(seq.size(), model.size());
      if (!model.empty()) {
        size_t probe = rng() % model.size();
        ASSERT_EQ(seq[probe], model[probe]) << "step " << step;
      }
    }
    ASSERT_EQ(std::vector<int>(seq.begin(), seq.end()), model);
  }
}

TEST(ChunkedSequence, AssignedWholeAndSearchedByPosition) {
  std::vector<int> sorted;
  for (int i = 0; i < int(5 * kChunk + 7); ++i) sorted.push_back(2 * i);
  ChunkedSequence<int> seq;
  seq.assign(std::vector<int>(sorted));
  ASSERT_EQ(seq.size(), sorted.size());
  for (int want :
       {0, 1, 2, int(2 * kChunk) - 1, int(2 * kChunk), int(sorted.back()), int(sorted.back()) + 1}) {
    auto a = std::lower_bound(seq.begin(), seq.end(), want);
    auto b = std::lower_bound(sorted.begin(), sorted.end(), want);
    EXPECT_EQ(a - seq.begin(), b - sorted.begin()) << want;
  }
  seq.push_back(1 << 20);
  EXPECT_EQ(seq[seq.size() - 1], 1 << 20);
  seq.clear();
  EXPECT_TRUE(seq.empty());
  EXPECT_EQ(seq.begin(), seq.end());
}

} // namespace
