// The simulated DOS memory arena.
#include "platform/arena.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace nj::plat {
namespace {

class ArenaTest : public ::testing::Test {
  protected:
    void TearDown() override { arena_reset(); }
};

TEST_F(ArenaTest, LargestBlockAndAllocation) {
    arena_reset();
    uint16_t largest = 0;
    EXPECT_EQ(dos_alloc(65535, &largest), 0);
    EXPECT_EQ(largest, kDefaultArenaParagraphs);

    // Each block costs its size plus one control paragraph.
    uint16_t a = dos_alloc(3275, &largest);
    ASSERT_NE(a, 0);
    EXPECT_EQ(arena_largest(), kDefaultArenaParagraphs - 3275 - 1);
    uint16_t b = dos_alloc(100, nullptr);
    ASSERT_NE(b, 0);
    EXPECT_EQ(b, a + 3275 + 1);
    EXPECT_EQ(arena_largest(), kDefaultArenaParagraphs - 3275 - 100 - 2);

    // Freeing the first leaves a hole that is found first; freeing both joins everything again.
    EXPECT_EQ(dos_free(a), 1);
    EXPECT_EQ(dos_free(a), 0);
    EXPECT_EQ(dos_alloc(10, nullptr), a);
    EXPECT_EQ(dos_free(a), 1);
    EXPECT_EQ(dos_free(b), 1);
    EXPECT_EQ(arena_largest(), kDefaultArenaParagraphs);
}

TEST_F(ArenaTest, SmallMachine) {
    // 3275 paragraphs or less: only the minimum block fits.
    arena_reset(3275);
    uint16_t largest = 0;
    EXPECT_EQ(dos_alloc(65535, &largest), 0);
    EXPECT_EQ(largest, 3275);
    EXPECT_EQ(dos_alloc(3276, &largest), 0);
    uint16_t seg = dos_alloc(275, nullptr);
    EXPECT_NE(seg, 0);
    EXPECT_EQ(arena_largest(), 3275 - 276);
    // An exact fit takes the whole block without a new control block.
    arena_reset(275);
    EXPECT_NE(dos_alloc(275, nullptr), 0);
    EXPECT_EQ(arena_largest(), 0);
    EXPECT_EQ(dos_alloc(1, &largest), 0);
    EXPECT_EQ(largest, 0);
}

TEST_F(ArenaTest, MemoryAccessStaysInsideBlocks) {
    arena_reset(1000);
    uint16_t a = dos_alloc(10, nullptr);
    uint16_t b = dos_alloc(10, nullptr);
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    unsigned char* p = arena_ptr(a, 0, 160);
    ASSERT_NE(p, nullptr);
    std::memset(p, 0xAB, 160);
    EXPECT_EQ(arena_ptr(a, 1, 2), p + 1);
    EXPECT_EQ(arena_ptr(static_cast<uint16_t>(a + 1), 0, 144), p + 16);  // other segment, same byte
    EXPECT_EQ(arena_ptr(a, 0, 161), nullptr);                            // runs past the block
    EXPECT_EQ(arena_ptr(a, 160, 1), nullptr);
    EXPECT_EQ(arena_ptr(a, 150, 0), p + 150);
    EXPECT_EQ(arena_ptr(static_cast<uint16_t>(b + 10), 0, 1), nullptr);  // free memory
    EXPECT_EQ(arena_ptr(0, 0, 1), nullptr);
    EXPECT_EQ(arena_ptr(0xFFFF, 0xFFFF, 1), nullptr);
    EXPECT_EQ(arena_ptr(b, 0, 160)[0], 0);  // the neighbour was not touched
    dos_free(a);
    EXPECT_EQ(arena_ptr(a, 0, 1), nullptr);
}

TEST_F(ArenaTest, SizeFromTheEnvironment) {
    struct Case {
        const char* value;
        bool ok;
        uint16_t largest;
    } cases[] = {
        {nullptr, true, 500}, {"4000", true, 4000}, {"40959", true, 40959}, {"40960", false, 500},
        {"0", false, 500},    {"", false, 500},     {"12k", false, 500},    {"9999999", false, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value == nullptr ? "(unset)" : c.value);
        arena_reset(500);
        static const char* value;
        value = c.value;
        EXPECT_EQ(arena_configure_from_env([](const char* n) -> const char* {
                      return std::strcmp(n, "NJ91_MEMORY") == 0 ? value : nullptr;
                  }),
                  c.ok);
        EXPECT_EQ(arena_largest(), c.largest);
    }
}

}  // namespace
}  // namespace nj::plat
