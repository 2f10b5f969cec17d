#pragma once
// The outputs a target has already checked, so that a check of an output many inputs share (a
// driver written back, a settings file saved) is made once rather than for every input that
// gives it. Each output is remembered by a 64-bit hash in a direct-mapped table of fixed size,
// allocated once with the process: the table never allocates while an input runs (libFuzzer
// reruns an input that ends with more allocations than frees), and an output pushed out of its
// slot by another is only checked again when it comes back. Two outputs share a remembered hash
// with a chance of about one in 2^64 per look-up.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace nj::fuzz {

class CheckedOnce {
  public:
    // True the first time `bytes` is offered (or again after its slot was taken by another);
    // false when it was offered before and is still remembered.
    bool first_time(std::string_view bytes) {
        std::uint64_t h = std::hash<std::string_view>{}(bytes);
        h |= 1;  // 0 marks an empty slot
        std::uint64_t& slot = slots_[(h >> 1) & (slot_count - 1)];
        if (slot == h) return false;
        slot = h;
        return true;
    }

  private:
    static constexpr std::size_t slot_count = std::size_t{1} << 21;  // 16 MB of hashes
    std::unique_ptr<std::uint64_t[]> slots_ = std::make_unique<std::uint64_t[]>(slot_count);
};

}  // namespace nj::fuzz
