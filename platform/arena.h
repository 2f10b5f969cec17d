#pragma once
// The simulated DOS memory arena: what is left of conventional memory once DOS and the program are
// loaded, handed out in 16-byte paragraphs and addressed by segment, as DOS's allocate-memory
// service does. Its size is configurable (NJ91_MEMORY, in paragraphs, or a test's call) so that
// small machines, where the program gets only the minimum block, stay reachable.
#include <cstddef>
#include <cstdint>

namespace nj::plat {

// Free paragraphs of a 640 KB machine with DOS and this program loaded (about 400 KB).
constexpr uint16_t kDefaultArenaParagraphs = 25600;
// The segment of the arena's first paragraph (never 0, so 0 can mean "no block").
constexpr uint16_t kArenaBaseSegment = 0x1000;

// Resets the arena to `paragraphs` free paragraphs, forgetting every block (tests; start-up).
void arena_reset(uint16_t paragraphs = kDefaultArenaParagraphs);
// Applies NJ91_MEMORY from the environment when set (a number of paragraphs, 1-40959); answers
// false for a malformed value and leaves the arena as it was.
bool arena_configure_from_env(const char* (*getenv_fn)(const char*));

// DOS allocate: a block of `paragraphs` paragraphs, first fit. Answers its segment, or 0 when no
// free block is that large; then *largest (when given) receives the largest free block in
// paragraphs. Asking for 65535 paragraphs is the usual way to learn the largest block.
uint16_t dos_alloc(uint16_t paragraphs, uint16_t* largest);
// DOS free: 1 when `segment` starts a block (which is released), 0 otherwise.
int dos_free(uint16_t segment);
// The largest free block in paragraphs.
uint16_t arena_largest();

// Memory at segment:offset for `length` bytes, or nullptr unless the whole range lies inside
// one allocated block. Every access to arena memory goes through this check.
unsigned char* arena_ptr(uint16_t segment, uint32_t offset, std::size_t length);

}  // namespace nj::plat
