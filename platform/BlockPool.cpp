#include "platform/BlockPool.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <new>
#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#define TOME_PLAIN_BLOCKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOME_PLAIN_BLOCKS 1
#endif
#endif

namespace platform::blockpool {
namespace {

constexpr std::size_t kAlign = alignof(std::max_align_t);
constexpr std::size_t kChunk = std::size_t{2} << 20;
constexpr std::size_t kClasses = kMaxPooledSize / kAlign;

std::size_t ClassOf(std::size_t size) { return (size + kAlign - 1) / kAlign - 1; }

struct FreeBlock {
    FreeBlock* next;
};

// One free list a size class; new blocks come from the end of the chunk
// being carved.
class Pool {
public:
    void* Take(std::size_t size)
    {
        const std::size_t c = ClassOf(size);
        const std::size_t bytes = (c + 1) * kAlign;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (FreeBlock* b = m_free[c]) {
            m_free[c] = b->next;
            return b;
        }
        if (m_left < bytes)
            NewChunk();
        void* p = m_next;
        m_next += bytes;
        m_left -= bytes;
        return p;
    }

    void Give(void* block, std::size_t size) noexcept
    {
        const std::size_t c = ClassOf(size);
        std::lock_guard<std::mutex> lock(m_mutex);
        auto* b = static_cast<FreeBlock*>(block);
        b->next = m_free[c];
        m_free[c] = b;
    }

private:
    // A chunk aligned to its size, so that the system can map it with one
    // large page. The tail of the previous chunk is left unused.
    void NewChunk()
    {
        void* raw = ::mmap(nullptr, 2 * kChunk, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED)
            throw std::bad_alloc();
        const auto start = reinterpret_cast<std::uintptr_t>(raw);
        const std::uintptr_t aligned = (start + kChunk - 1) & ~(kChunk - 1);
        if (aligned > start)
            ::munmap(raw, aligned - start);
        if (const std::uintptr_t end = aligned + kChunk; end < start + 2 * kChunk)
            ::munmap(reinterpret_cast<void*>(end), start + 2 * kChunk - end);
#ifdef MADV_HUGEPAGE
        ::madvise(reinterpret_cast<void*>(aligned), kChunk, MADV_HUGEPAGE);
#endif
        m_next = reinterpret_cast<char*>(aligned);
        m_left = kChunk;
    }

    std::mutex m_mutex;
    std::array<FreeBlock*, kClasses> m_free{};
    char* m_next = nullptr;
    std::size_t m_left = 0;
};

// Never destroyed: blocks may be released by objects that outlive the
// static destructors.
Pool& ThePool()
{
    static Pool* pool = new Pool;
    return *pool;
}

} // namespace

void* Allocate(std::size_t size)
{
#ifdef TOME_PLAIN_BLOCKS
    return ::operator new(size);
#else
    if (size == 0 || size > kMaxPooledSize)
        return ::operator new(size);
    return ThePool().Take(size);
#endif
}

void Release(void* block, std::size_t size) noexcept
{
    if (!block)
        return;
#ifdef TOME_PLAIN_BLOCKS
    (void)size;
    ::operator delete(block);
#else
    if (size == 0 || size > kMaxPooledSize)
        ::operator delete(block);
    else
        ThePool().Give(block, size);
#endif
}

} // namespace platform::blockpool
