/*
 * Keeps the codes of a re-export in one map per code kind, from the key as it is matched to its
 * key, code, name and a taken flag. The maps are filled once from the folder's current codes, then
 * from the reserved ones. Steps reserve every entry's code in a registry before allocating, and
 * then take each key's code at most once. A subject row whose long code changed can take the code
 * of its earlier long code, and the renaming is remembered so that set comparisons see the same
 * subject. readSubjectRows supplies the row-to-long-code map, and unclaimed gives what remains
 * reserved after the export.
 */
#include "export/kept_codes.hpp"

#include "base/error.hpp"
#include "base/text.hpp"
#include "dbase/dbf_table.hpp"
#include "os/platform_file.hpp"
#include "workfolder/table_layouts.hpp"
#include "workfolder/work_table_reader.hpp"

namespace thq::exporter {
namespace {

// Subject keys are matched case-folded; keys of every other kind must match exactly.
std::string matchedKey(CodeKind kind, std::string_view key) {
    return kind == CodeKind::Subject ? text::foldCase1252(key) : std::string(key);
}

// Codes are compared as the short-code registry compares them: cut to the stored width, trailing
// blanks removed, case folded, so "ab" and "AB  " are one claim.
std::string claimForm(std::string_view code) { return text::foldCase1252(storedCodeForm(code)); }

}  // namespace

std::string storedKey(std::string_view value, int width) {
    // For example, width 3 turns "ABCD" into "ABC" and "AB  " into "AB".
    return std::string(
        text::trimTrailingBlanks(text::firstChars(value, static_cast<std::size_t>(width))));
}

CodeSet withReserved(const CodeSet& current, const CodeSet& reserved) {
    CodeSet all = current;
    for (const CodeKind kind : kCodeKinds) {
        // try_emplace lets a key of the current tables keep its own entry; a reserved entry only
        // fills in keys the tables lack.
        for (const auto& [key, held] : reserved.of(kind)) all.of(kind).try_emplace(key, held);
    }
    return all;
}

KeptCodes::KeptCodes(const CodeSet& current, const CodeSet& reserved) {
    for (const CodeKind kind : kCodeKinds) {
        // Slot maps stay empty, so for slots take finds nothing, reserveIn adds nothing and
        // unclaimed leaves nothing.
        if (kind == CodeKind::Slot) continue;
        auto& entries = entries_[static_cast<std::size_t>(kind)];
        std::set<std::string> claimed;
        // The current tables are read before the reserved codes, so their keys win any clash over
        // one code.
        for (const CodeSet* source : {&current, &reserved}) {
            for (const auto& [key, held] : source->of(kind)) {
                // An empty code, or a code an earlier key already claimed, gives no entry.
                if (held.code.empty() || claimed.count(claimForm(held.code)) != 0) continue;
                if (!entries.try_emplace(matchedKey(kind, key), Entry{key, held.code, held.name})
                         .second) {
                    continue;  // the key is in the tables: their code counts
                }
                // A claim is recorded only when its entry was inserted, so a refused duplicate key
                // does not block its code for others.
                claimed.insert(claimForm(held.code));
            }
        }
    }
}

void KeptCodes::reserveIn(CodeKind kind, ShortCodeRegistry& registry) const {
    for (const auto& [matched, entry] : entries_[static_cast<std::size_t>(kind)]) {
        // Every entry is reserved, taken or not, so a new key can never get a kept code.
        registry.add(entry.code);
    }
}

std::optional<std::string> KeptCodes::take(CodeKind kind, std::string_view storedKey) {
    auto& entries = entries_[static_cast<std::size_t>(kind)];
    const auto it = entries.find(matchedKey(kind, storedKey));
    // An unknown key, or one a previous row already took, gets no kept code.
    if (it == entries.end() || it->second.taken) return std::nullopt;
    it->second.taken = true;
    return it->second.code;
}

void KeptCodes::setSubjectRows(std::map<std::string, std::string> longCodeOfRow) {
    longCodeOfRow_ = std::move(longCodeOfRow);
}

void KeptCodes::setDocumentLongCodes(const std::set<std::string>& storedLongCodes) {
    // Each call replaces the set rather than adding to it.
    documentLongCodes_.clear();
    for (const auto& longCode : storedLongCodes) {
        documentLongCodes_.insert(matchedKey(CodeKind::Subject, longCode));
    }
}

std::optional<std::string> KeptCodes::takeForSubjectRow(std::string_view storedRowKey,
                                                        std::string_view storedLongCode) {
    // The row key is looked up exactly as stored, without case folding.
    const auto row = longCodeOfRow_.find(std::string(storedRowKey));
    if (row == longCodeOfRow_.end()) return std::nullopt;
    // The earlier long code is still the document's: its code stays with it.
    if (documentLongCodes_.count(matchedKey(CodeKind::Subject, row->second)) != 0) {
        return std::nullopt;
    }
    // The code is taken by the row's earlier long code, so it cannot be taken again under that
    // long code.
    auto code = take(CodeKind::Subject, row->second);
    // The rename is recorded only when a code was actually given; the first rename of an earlier
    // long code stays.
    if (code) renamed_.try_emplace(row->second, storedLongCode);
    return code;
}

CodeSet KeptCodes::withRenamedSubjects(const CodeSet& set) const {
    CodeSet renamed = set;
    auto& subjects = renamed.of(CodeKind::Subject);
    for (const auto& [earlier, now] : renamed_) {
        const auto entry = subjects.find(earlier);
        // An entry is moved only when the earlier long code is in the set and the new one is not,
        // so an existing entry under the new name is never overwritten.
        if (entry == subjects.end() || subjects.count(now) != 0) continue;
        KeyedCode code = entry->second;
        subjects.erase(entry);
        subjects.try_emplace(now, std::move(code));
    }
    return renamed;
}

std::map<std::string, std::string> readSubjectRows(platform::FileSystem& files,
                                                   const std::filesystem::path& folder) {
    const auto file = data::tableFile(folder, data::WorkTable::Asignomt2);
    // No table in the folder gives an empty map and no error.
    if (!files.fileExists(file)) return {};
    std::map<std::string, std::string> rows;
    try {
        data::DbfTable table(files, file);
        table.open(data::OpenMode::ReadOnly);
        const data::WorkTableReader<data::WorkTable::Asignomt2> reader(table);
        reader.require({data::ASIGNOMT2::MATERIA, data::ASIGNOMT2::CODLARGO});
        for (table.first(); !table.eof(); table.next()) {
            // try_emplace keeps the first record's long code when MATERIA repeats.
            rows.try_emplace(reader.text(data::ASIGNOMT2::MATERIA),
                             reader.text(data::ASIGNOMT2::CODLARGO));
        }
        table.close();
    } catch (const Error& error) {
        // Running out of memory still ends the run; any other failure reading the table gives an
        // empty map.
        if (error.kind() == ErrorKind::OutOfMemory) throw;
        return {};  // not a table of ours
    }
    return rows;
}

CodeSet KeptCodes::unclaimed(const CodeSet& written) const {
    CodeSet left;
    for (const CodeKind kind : kCodeKinds) {
        std::set<std::string> held;
        // The claim forms of every code written by this export, to exclude entries whose code is
        // now held.
        for (const auto& [key, code] : written.of(kind)) held.insert(claimForm(code.code));
        for (const auto& [matched, entry] : entries_[static_cast<std::size_t>(kind)]) {
            // Skipped: codes a key of this export took, and codes another key now holds.
            if (entry.taken || held.count(claimForm(entry.code)) != 0) continue;
            // Skipped as well: a key that is still written, even under a different code.
            if (written.of(kind).count(entry.key) != 0) continue;
            left.of(kind).try_emplace(entry.key, KeyedCode{entry.code, entry.name, false});
        }
    }
    return left;
}

}  // namespace thq::exporter
