// The simulated DOS memory arena: a chain of blocks, each preceded by a one-paragraph control
// block as in DOS, so that allocating n paragraphs out of a free block of f leaves f - n - 1.
#include "platform/arena.h"

#include <cstdlib>
#include <new>
#include <vector>

#include "platform/ascii.h"

namespace nj::plat {

namespace {

constexpr uint32_t kMaxParagraphs = 40959;  // the most that fits below 640 KB

struct Block {
    uint16_t seg;    // first paragraph of the block (its control block is seg - 1)
    uint16_t paras;  // size in paragraphs
    bool used;
};

// The arena's bytes, all zero at first. They come from calloc, which takes a block this large
// straight from the system as pages that are zero already: a page is made resident only when the
// program first touches it, so the reserved memory costs only what is used.
struct Memory {
    unsigned char* bytes = nullptr;
    void assign(std::size_t n) {
        std::free(bytes);
        bytes = static_cast<unsigned char*>(std::calloc(n, 1));
        if (bytes == nullptr) throw std::bad_alloc();
    }
    unsigned char* data() const { return bytes; }
};

struct Arena {
    Memory mem;                 // paragraph 0 is the first control block
    std::vector<Block> blocks;  // in address order
    bool ready = false;
};

Arena& arena() {
    static Arena& a = *new Arena;  // never destroyed: memory blocks stay valid until exit
    if (!a.ready) {
        a.ready = true;
        a.mem.assign((static_cast<std::size_t>(kDefaultArenaParagraphs) + 1) * 16);
        a.blocks = {
            Block{static_cast<uint16_t>(kArenaBaseSegment + 1), kDefaultArenaParagraphs, false}};
    }
    return a;
}

void coalesce(Arena& a) {
    for (std::size_t i = 0; i + 1 < a.blocks.size();) {
        if (!a.blocks[i].used && !a.blocks[i + 1].used) {
            a.blocks[i].paras =
                static_cast<uint16_t>(a.blocks[i].paras + a.blocks[i + 1].paras + 1);
            a.blocks.erase(a.blocks.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        } else {
            ++i;
        }
    }
}

}  // namespace

void arena_reset(uint16_t paragraphs) {
    Arena& a = arena();
    uint16_t p = static_cast<uint16_t>(paragraphs > kMaxParagraphs ? kMaxParagraphs : paragraphs);
    a.mem.assign((static_cast<std::size_t>(p) + 1) * 16);
    a.blocks = {Block{static_cast<uint16_t>(kArenaBaseSegment + 1), p, false}};
}

bool arena_configure_from_env(const char* (*getenv_fn)(const char*)) {
    const char* v = getenv_fn("NJ91_MEMORY");
    if (v == nullptr) return true;
    uint32_t n = 0;
    int digits = 0;
    for (const char* p = v; *p != '\0'; ++p) {
        if (!ascii_digit(static_cast<unsigned char>(*p)) || ++digits > 6) return false;
        n = n * 10 + static_cast<uint32_t>(*p - '0');
    }
    if (digits == 0 || n < 1 || n > kMaxParagraphs) return false;
    arena_reset(static_cast<uint16_t>(n));
    return true;
}

uint16_t dos_alloc(uint16_t paragraphs, uint16_t* largest) {
    Arena& a = arena();
    coalesce(a);
    for (std::size_t i = 0; i < a.blocks.size(); ++i) {
        Block& b = a.blocks[i];
        if (b.used || b.paras < paragraphs) continue;
        uint16_t seg = b.seg;
        if (b.paras > paragraphs) {
            // The rest keeps a control block of its own.
            Block rest{static_cast<uint16_t>(b.seg + paragraphs + 1),
                       static_cast<uint16_t>(b.paras - paragraphs - 1), false};
            b.paras = paragraphs;
            b.used = true;
            a.blocks.insert(a.blocks.begin() + static_cast<std::ptrdiff_t>(i) + 1, rest);
        } else {
            b.used = true;
        }
        return seg;
    }
    if (largest != nullptr) *largest = arena_largest();
    return 0;
}

int dos_free(uint16_t segment) {
    Arena& a = arena();
    for (Block& b : a.blocks) {
        if (b.seg == segment && b.used) {
            b.used = false;
            coalesce(a);
            return 1;
        }
    }
    return 0;
}

uint16_t arena_largest() {
    Arena& a = arena();
    coalesce(a);
    uint16_t best = 0;
    for (const Block& b : a.blocks) {
        if (!b.used && b.paras > best) best = b.paras;
    }
    return best;
}

unsigned char* arena_ptr(uint16_t segment, uint32_t offset, std::size_t length) {
    Arena& a = arena();
    uint64_t start = static_cast<uint64_t>(segment) * 16 + offset;
    for (const Block& b : a.blocks) {
        if (!b.used) continue;
        uint64_t lo = static_cast<uint64_t>(b.seg) * 16;
        uint64_t hi = lo + static_cast<uint64_t>(b.paras) * 16;
        if (start >= lo && start <= hi && length <= hi - start) {
            if (length == 0 && start == hi) return nullptr;
            return a.mem.data() + (start - static_cast<uint64_t>(kArenaBaseSegment) * 16);
        }
    }
    return nullptr;
}

}  // namespace nj::plat
