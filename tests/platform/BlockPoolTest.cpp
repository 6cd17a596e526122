/*
 * Fills pool blocks with known bytes and looks for changes, which would betray two blocks that
 * overlap. One test walks through the sizes in a single thread, gives half of the blocks back and
 * counts how many addresses return; the other lets four threads allocate, check and release at
 * once. Release needs the size as well as the address, so both tests keep the two together in a
 * Block.
 */
#include "platform/BlockPool.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <thread>
#include <vector>

namespace blockPoolTest {

namespace bp = platform::blockpool;

namespace {

// Built with the address sanitizer, the pool hands out plain allocations,
// which the sanitizer holds back for a while once released.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPlainBlocks = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The check sits in an #if of its own because a compiler without __has_feature could not parse the
// call in the same condition as the defined test.
constexpr bool kPlainBlocks = true;
#else
constexpr bool kPlainBlocks = false;
#endif
#else
constexpr bool kPlainBlocks = false;
#endif

struct Block {
    unsigned char* p;
    size_t size;
    unsigned char fill;
};

// Every block still holds the byte it was filled with, all through.
void ExpectIntact(const std::vector<Block>& blocks)
{
    for (const Block& b : blocks)
        for (size_t i = 0; i < b.size; ++i)
            if (b.p[i] != b.fill) {
                // Stops at the first changed byte, so one overrun gives one message and not
                // thousands.
                ADD_FAILURE() << "block of " << b.size << " bytes changed at " << i;
                return;
            }
}

} // namespace

TEST(BlockPool, BlocksOfEverySizeAreAlignedAndApartAndReused)
{
    // The fixed seed gives the same size steps, of 1 to 7 bytes, and the same fills on every run,
    // so a failure can be repeated.
    std::mt19937 rng(3);
    std::vector<Block> blocks;
    // Sizes over many chunks: all of the pooled range, and past it.
    for (int round = 0; round < 3; ++round)
        for (size_t size = 1; size <= bp::kMaxPooledSize + 64; size += 1 + rng() % 7) {
            auto* p = static_cast<unsigned char*>(bp::Allocate(size));
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignof(std::max_align_t), 0u) << size;
            const auto fill = static_cast<unsigned char>(rng());
            std::memset(p, fill, size);
            blocks.push_back({p, size, fill});
        }
    ExpectIntact(blocks);

    // Every other block goes back; new blocks of those sizes take their
    // places and the blocks kept are untouched.
    std::vector<Block> kept;
    std::vector<Block> released;
    for (size_t i = 0; i < blocks.size(); ++i)
        (i % 2 ? released : kept).push_back(blocks[i]);
    for (const Block& b : released)
        bp::Release(b.p, b.size);
    size_t reused = 0;
    for (const Block& b : released) {
        auto* p = static_cast<unsigned char*>(bp::Allocate(b.size));
        // Larger blocks are left out of the count, as reuse is expected of pooled sizes only. An
        // address counts whichever released block it belonged to.
        if (b.size <= bp::kMaxPooledSize) {
            for (const Block& r : released)
                if (r.p == p)
                    ++reused;
        }
        // Written over the full size, so a new block that reached into a kept one would spoil that
        // one's fill.
        std::memset(p, 0x5A, b.size);
        kept.push_back({p, b.size, 0x5A});
    }
    if (kPlainBlocks)
        EXPECT_EQ(reused, 0u) << "a released block came back at once: it was not a plain allocation";
    else
        EXPECT_GT(reused, released.size() / 2);
    ExpectIntact(kept);
    for (const Block& b : kept)
        bp::Release(b.p, b.size);
}

TEST(BlockPool, ThreadsTakeAndGiveBlocksAtOnce)
{
    std::vector<std::thread> threads;
    // Each thread writes only the element of its own number, and the vector is read after the
    // join, so no lock is needed.
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &failures] {
            std::vector<Block> mine;
            for (int i = 0; i < 20000; ++i) {
                // Gives sizes from 16 to 1115. With t = 1 and i = 30, 1111 % 1100 is 11 and the
                // size 27.
                const size_t size = 16 + static_cast<size_t>((i * 37 + t) % 1100);
                auto* p = static_cast<unsigned char*>(bp::Allocate(size));
                // Only the low eight bits stay: t = 3 and i = 200 make 350, which becomes 94.
                const auto fill = static_cast<unsigned char>(t * 50 + i);
                std::memset(p, fill, size);
                mine.push_back({p, size, fill});
                if (i % 3 == 0) {
                    // A copy, because the element is erased below. Taking from the middle returns
                    // blocks in another order than they were handed out.
                    const Block b = mine[mine.size() / 2];
                    for (size_t k = 0; k < b.size; ++k)
                        if (b.p[k] != b.fill) {
                            ++failures[static_cast<size_t>(t)];
                            break;
                        }
                    bp::Release(b.p, b.size);
                    mine.erase(mine.begin() + static_cast<long>(mine.size() / 2));
                }
            }
            for (const Block& b : mine)
                bp::Release(b.p, b.size);
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}

} // namespace blockPoolTest
