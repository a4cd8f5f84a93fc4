#pragma once
// The codes a re-export keeps: every key already in the work folder's tables keeps the code
// it has there, and a key that left keeps its code reserved, so that the code is never given
// to another key and comes back to the same key if it returns.
//
// The timetable program keeps its own data by code (a teacher's constraints, a room's
// placements): a code that stays with its key keeps that data, and a solution made with the
// earlier tables, right for every key that stayed.
#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "export/short_codes.hpp"
#include "workfolder/code_changes.hpp"

namespace thq::exporter {

class KeptCodes {
public:
    // The codes of the tables now in the folder and the codes reserved for keys that left
    // (the note of the last export that kept codes). Slots are not kept: their codes follow
    // the day and the interval. A code claimed twice (compared as a short-code registry
    // compares codes) stays with its first claimant, the tables' keys before reserved ones;
    // an empty code is not kept.
    KeptCodes(const CodeSet& current, const CodeSet& reserved);

    // Marks every kept or reserved code of a kind as taken in the registry, so that a new key
    // gets a code that none of them holds.
    void reserveIn(CodeKind kind, ShortCodeRegistry& registry) const;

    // The code kept for a key, as its table stores it; the first row with the key takes it,
    // a second row with the same key gets a code of its own.
    std::optional<std::string> take(CodeKind kind, std::string_view storedKey);

    // Subject rows (ASIGNOMT2's MATERIA, a subject's or task's own key) with the long code
    // each had in the tables (readSubjectRows), and the long codes of the document: a subject
    // whose long code changed keeps the code of its row's earlier long code, when the document
    // no longer has that long code.
    void setSubjectRows(std::map<std::string, std::string> longCodeOfRow);
    void setDocumentLongCodes(const std::set<std::string>& storedLongCodes);
    // The code kept for a subject row's key (as ASIGNOMT2 stores it) whose long code is now
    // `storedLongCode`, as above.
    std::optional<std::string> takeForSubjectRow(std::string_view storedRowKey,
                                                 std::string_view storedLongCode);
    // A set of codes with every long code renamed this way under its new name: the same
    // subject, so a comparison sees it keep its code.
    CodeSet withRenamedSubjects(const CodeSet& set) const;

    // The codes no key of this export took and `written` does not hold: what stays reserved
    // for the keys that left.
    CodeSet unclaimed(const CodeSet& written) const;

private:
    struct Entry {
        std::string key;  // as the table holds it
        std::string code;
        std::string name;  // for messages
        bool taken = false;
    };
    // By the key as it is matched: subjects' long codes without regard to letter case, as the
    // catalogue admits them.
    std::array<std::map<std::string, Entry>, kCodeKindCount> entries_;
    std::map<std::string, std::string> longCodeOfRow_;
    std::map<std::string, std::string> renamed_;  // earlier long code -> new one
    std::set<std::string> documentLongCodes_;     // case-folded, as tables store them
};

// ASIGNOMT2's subject rows in `folder`: MATERIA -> CODLARGO, first record first. Nothing when
// the table is missing or not ours.
std::map<std::string, std::string> readSubjectRows(platform::FileSystem& files,
                                                   const std::filesystem::path& folder);

// The codes of the tables with the codes reserved for keys that left (as if those keys were
// still in them): what a plain export would take from keys that may return.
CodeSet withReserved(const CodeSet& current, const CodeSet& reserved);

// How a key of `width` characters is stored in its table (cut, trailing blanks removed): the
// form in which the tables read back give it.
std::string storedKey(std::string_view value, int width);

}  // namespace thq::exporter
