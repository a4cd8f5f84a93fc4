/*
 * Hashes short texts into an open-addressing table whose slots hold the hash, the number and the
 * place of the key in one appended block of text. Lookups and inserts probe linearly from the slot
 * picked by the hash's top bits. The table stays at most half full, so a free slot always ends a
 * probe. Rehashing moves slots only, and the stored key offsets stay valid.
 */
#include "base/text_index.hpp"

#include <bit>

namespace thq {

std::uint32_t TextIndex::hashOf(std::string_view key) {
    // FNV-1a; slotOf() spreads it over the high bits it takes.
    std::uint32_t hash = 0x811c9dc5U;
    for (const char c : key) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x01000193U;
    }
    // A hash of 0 marks a free slot, so 0 becomes 1.
    return hash == 0 ? 1 : hash;
}

std::size_t TextIndex::slotOf(std::uint32_t hash) const {
    // The multiply mixes low bits upward, and the shift keeps the top log2(slots) bits: 16 slots
    // give a shift of 28 and slots 0-15.
    return static_cast<std::size_t>(static_cast<std::uint32_t>(hash * 0x9e3779b9U) >> shift_);
}

const std::uint32_t* TextIndex::find(std::string_view key) const {
    if (count_ == 0) return nullptr;
    const std::uint32_t hash = hashOf(key);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = slotOf(hash);; at = (at + 1) & mask) {
        const Slot& slot = slots_[at];
        if (slot.hash == 0) return nullptr;
        if (slot.hash == hash && keyOf(slot) == key) return &slot.value;
    }
}

void TextIndex::prefetch(std::string_view key) const {
    if (count_ != 0) __builtin_prefetch(&slots_[slotOf(hashOf(key))]);
}

std::uint32_t TextIndex::insert(std::string_view key, std::uint32_t value) {
    if ((count_ + 1) * 2 > slots_.size()) grow();
    const std::uint32_t hash = hashOf(key);
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = slotOf(hash);
    for (;; at = (at + 1) & mask) {
        const Slot& slot = slots_[at];
        if (slot.hash == 0) break;
        if (slot.hash == hash && keyOf(slot) == key) return slot.value;
    }
    slots_[at] = {hash, value, static_cast<std::uint32_t>(keys_.size()),
                  static_cast<std::uint32_t>(key.size())};
    keys_.append(key);
    ++count_;
    return value;
}

void TextIndex::reserve(std::size_t keys) {
    std::size_t slots = slots_.empty() ? 16 : slots_.size();
    while (keys * 2 > slots) slots *= 2;
    if (slots > slots_.size()) rehash(slots);
}

void TextIndex::grow() { rehash(slots_.empty() ? 16 : slots_.size() * 2); }

void TextIndex::rehash(std::size_t slots) {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(slots, Slot{});
    shift_ = static_cast<unsigned>(32 - std::countr_zero(slots_.size()));
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
        if (slot.hash == 0) continue;
        std::size_t at = slotOf(slot.hash);
        while (slots_[at].hash != 0) at = (at + 1) & mask;
        slots_[at] = slot;
    }
}

}  // namespace thq
