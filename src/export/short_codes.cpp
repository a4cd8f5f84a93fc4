/*
 * Keeps two registries. The short-code registry stores codes by their stored, case-folded form
 * with their first holder, plus a counter per stem and band so that repeated fallbacks resume
 * where they stopped. AllocateShortCode gives the base's stored form when it is free, else the
 * first free stem-and-counter candidate in widening bands, and records it. The long-code registry
 * admits each case-folded long code once and remembers its first holder.
 */
#include "export/short_codes.hpp"

#include "base/error.hpp"
#include "base/text.hpp"

namespace thq::exporter {

std::string storedCodeForm(std::string_view code) {
    // The four-character form a table keeps, e.g. "MATEMATICAS" gives "MATE" and "AB  " gives
    // "AB".
    return std::string(text::trimTrailingBlanks(text::firstChars(code, kShortCodeWidth)));
}

bool ShortCodeRegistry::contains(std::string_view code) const {
    return codes_.count(text::foldCase1252(storedCodeForm(code))) != 0;
}

void ShortCodeRegistry::add(std::string_view code, CodeHolder holder) {
    // A code already present keeps its first holder.
    codes_.try_emplace(text::foldCase1252(storedCodeForm(code)), holder);
}

std::optional<CodeHolder> ShortCodeRegistry::holder(std::string_view code) const {
    const auto it = codes_.find(text::foldCase1252(storedCodeForm(code)));
    if (it == codes_.end()) return std::nullopt;
    return it->second;
}

std::size_t& ShortCodeRegistry::fallbackHint(std::string_view stem, std::size_t digits) {
    // The digit count leads the key: a short stem is the same for several bands.
    std::string key(1, static_cast<char>('0' + digits));
    key += text::foldCase1252(stem);
    auto [it, inserted] = hints_.try_emplace(std::move(key), 0);
    // A reference is returned so the allocator's advance persists; a new stem starts at 0.
    return it->second;
}

std::string AllocateShortCode(std::string_view base, ShortCodeRegistry& registry,
                              std::size_t prefixLength, CodeHolder holder) {
    // Example: base "MATE" taken, prefixLength 3. Band 1 tries "MAT1" to "MAT9"; once all are
    // held, band 2 shortens the stem to "MA" and tries "MA10" to "MA99".
    std::string code = storedCodeForm(base);
    if (registry.contains(code)) {
        const std::string_view prefix = text::firstChars(base, prefixLength);
        code.clear();
        // Counters 1-9, 10-99, 100-999, 1000-9999: each band's candidates are its stem (the
        // prefix shortened so that the candidate keeps to four characters) and the counter.
        std::size_t bandStart = 1;
        for (std::size_t digits = 1; digits <= kShortCodeWidth && code.empty(); ++digits) {
            const std::size_t bandEnd = bandStart * 10;
            const std::string_view stem = text::firstChars(prefix, kShortCodeWidth - digits);
            std::size_t& counter = registry.fallbackHint(stem, digits);
            // A fresh counter is raised to the band's first value, e.g. 10 for two digits.
            if (counter < bandStart) counter = bandStart;
            for (; counter < bandEnd; ++counter) {
                std::string candidate = std::string(stem) + std::to_string(counter);
                if (!registry.contains(candidate)) {
                    code = std::move(candidate);
                    // The counter moves past the given candidate, so the next fallback for this
                    // stem starts after it.
                    ++counter;
                    break;
                }
            }
            bandStart = bandEnd;
        }
        // Reached only when every band from one to four digits is full.
        if (code.empty()) {
            throw Error(ErrorKind::Document,
                        "No queda ningún código corto libre para " +
                            text::quoted(text::cp1252ToUtf8(base)) +
                            ": todos los códigos de cuatro caracteres de su prefijo están en uso");
        }
    }
    registry.add(code, holder);
    return code;
}

bool LongCodeRegistry::admit(std::string_view longCode, CodeHolder holder) {
    // True only the first time a case-folded long code is seen; the first holder stays.
    return codes_.try_emplace(text::foldCase1252(longCode), holder).second;
}

std::optional<CodeHolder> LongCodeRegistry::holder(std::string_view longCode) const {
    const auto it = codes_.find(text::foldCase1252(longCode));
    if (it == codes_.end()) return std::nullopt;
    return it->second;
}

}  // namespace thq::exporter
