#pragma once
// A flat index of short texts, for the lookups and the checks made once per record of large
// tables.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace thq {

// Short texts -> numbers, in one flat table: the keys stand one after another in one block
// of text and the slots in one array probed in turn, so that a lookup reads a slot or two and
// one key instead of following a chain of nodes spread over the heap (a district's import
// makes millions of lookups). The first number given for a key stays. The keys take less
// than 4 GB together.
class TextIndex {
public:
    // Makes room for `keys` keys in all, so that the index does not grow while they come.
    void reserve(std::size_t keys);
    // Gives `key` the number `value` unless it has one; returns the number it has.
    std::uint32_t insert(std::string_view key, std::uint32_t value);
    // The key's number, or nullptr.
    const std::uint32_t* find(std::string_view key) const;
    // Asks for the memory that find(key) will look at first, without waiting for it.
    void prefetch(std::string_view key) const;
    bool contains(std::string_view key) const { return find(key) != nullptr; }
    std::size_t size() const { return count_; }

private:
    // 16 bytes: four slots to a cache line.
    struct Slot {
        std::uint32_t hash = 0;  // 0 for a free slot (a key's hash is never 0)
        std::uint32_t value = 0;
        std::uint32_t keyAt = 0;
        std::uint32_t keyLength = 0;
    };
    static std::uint32_t hashOf(std::string_view key);
    std::size_t slotOf(std::uint32_t hash) const;
    std::string_view keyOf(const Slot& slot) const {
        return {keys_.data() + slot.keyAt, slot.keyLength};
    }
    void grow();
    // Puts the keys into a table of `slots` slots (a power of two, more than twice the keys).
    void rehash(std::size_t slots);

    std::vector<Slot> slots_;
    std::string keys_;
    std::size_t count_ = 0;
    unsigned shift_ = 32;  // 32 - log2(slots)
};

}  // namespace thq
