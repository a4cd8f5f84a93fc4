#include "export/kept_codes.hpp"

#include "data/text.hpp"

namespace thq::exporter {
namespace {

std::string matchedKey(CodeKind kind, std::string_view key) {
    return kind == CodeKind::Subject ? text::foldCase1252(key) : std::string(key);
}

std::string claimForm(std::string_view code) { return text::foldCase1252(storedCodeForm(code)); }

}  // namespace

std::string storedKey(std::string_view value, int width) {
    return std::string(
        text::trimTrailingBlanks(text::firstChars(value, static_cast<std::size_t>(width))));
}

CodeSet withReserved(const CodeSet& current, const CodeSet& reserved) {
    CodeSet all = current;
    for (const CodeKind kind : kCodeKinds) {
        for (const auto& [key, held] : reserved.of(kind)) all.of(kind).try_emplace(key, held);
    }
    return all;
}

KeptCodes::KeptCodes(const CodeSet& current, const CodeSet& reserved) {
    for (const CodeKind kind : kCodeKinds) {
        if (kind == CodeKind::Slot) continue;
        auto& entries = entries_[static_cast<std::size_t>(kind)];
        std::set<std::string> claimed;
        for (const CodeSet* source : {&current, &reserved}) {
            for (const auto& [key, held] : source->of(kind)) {
                if (held.code.empty() || claimed.count(claimForm(held.code)) != 0) continue;
                if (!entries.try_emplace(matchedKey(kind, key), Entry{key, held.code, held.name})
                         .second) {
                    continue;  // the key is in the tables: their code counts
                }
                claimed.insert(claimForm(held.code));
            }
        }
    }
}

void KeptCodes::reserveIn(CodeKind kind, ShortCodeRegistry& registry) const {
    for (const auto& [matched, entry] : entries_[static_cast<std::size_t>(kind)]) {
        registry.add(entry.code);
    }
}

std::optional<std::string> KeptCodes::take(CodeKind kind, std::string_view storedKey) {
    auto& entries = entries_[static_cast<std::size_t>(kind)];
    const auto it = entries.find(matchedKey(kind, storedKey));
    if (it == entries.end() || it->second.taken) return std::nullopt;
    it->second.taken = true;
    return it->second.code;
}

CodeSet KeptCodes::unclaimed(const CodeSet& written) const {
    CodeSet left;
    for (const CodeKind kind : kCodeKinds) {
        std::set<std::string> held;
        for (const auto& [key, code] : written.of(kind)) held.insert(claimForm(code.code));
        for (const auto& [matched, entry] : entries_[static_cast<std::size_t>(kind)]) {
            if (entry.taken || held.count(claimForm(entry.code)) != 0) continue;
            if (written.of(kind).count(entry.key) != 0) continue;
            left.of(kind).try_emplace(entry.key, KeyedCode{entry.code, entry.name, false});
        }
    }
    return left;
}

}  // namespace thq::exporter
