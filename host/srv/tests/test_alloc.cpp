// The allocator: zero-filled blocks, null on exhaustion (test hook), and
// SrvRealloc zeroing what it adds while a failed resize keeps the block.
#include <srv.h>

#include <gtest/gtest.h>

#include <cstring>

TEST(SrvAlloc, BlocksAreZeroFilledAndCounted) {
  // Counts are compared with this starting value, so blocks already live elsewhere don't disturb
  // the test.
  size_t before = SrvAllocatedBlocks();
  auto *p = static_cast<unsigned char *>(SrvAlloc(1000));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(p[i], 0);
  void *empty = SrvAlloc(0);
  EXPECT_NE(empty, nullptr);
  // The zero-size block counts too, hence two; the later free of null must leave the count alone.
  EXPECT_EQ(SrvAllocatedBlocks(), before + 2);
  SrvFree(p);
  SrvFree(empty);
  SrvFree(nullptr);
  EXPECT_EQ(SrvAllocatedBlocks(), before);
}

TEST(SrvAlloc, FailHookMakesTheNextAllocationsFail) {
  // Both allocators draw on this one budget: SrvAlloc and the first SrvStrDup use up the 2
  // failures, so the third call succeeds.
  SrvTestFailAllocations(2);
  EXPECT_EQ(SrvAlloc(10), nullptr);
  EXPECT_EQ(SrvStrDup("abc"), nullptr);
  char *s = SrvStrDup("abc");
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s, "abc");
  SrvFree(s);
  EXPECT_EQ(SrvStrDup(nullptr), nullptr);
}

TEST(SrvAlloc, ReallocZeroesGrowthAndKeepsTheBlockOnFailure) {
  auto *p = static_cast<unsigned char *>(SrvAlloc(4));
  std::memcpy(p, "abcd", 4);
  // Fails just the next resize; p still owns its block and can be resized again below.
  SrvTestFailAllocations(1);
  EXPECT_EQ(SrvRealloc(p, 100), nullptr);
  EXPECT_EQ(std::memcmp(p, "abcd", 4), 0) << "old block stays valid";
  auto *q = static_cast<unsigned char *>(SrvRealloc(p, 100));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(std::memcmp(q, "abcd", 4), 0);
  for (int i = 4; i < 100; ++i) ASSERT_EQ(q[i], 0);
  // Shrinking to 2 gives up the 'c' at index 2, so growing to 8 must not bring it back.
  q = static_cast<unsigned char *>(SrvRealloc(q, 2));
  ASSERT_NE(q, nullptr);
  q = static_cast<unsigned char *>(SrvRealloc(q, 8));
  EXPECT_EQ(q[2], 0) << "bytes given up and taken again are zero";
  SrvFree(q);
  void *fresh = SrvRealloc(nullptr, 16);
  ASSERT_NE(fresh, nullptr);
  SrvFree(fresh);
}
