#pragma once
// The codes one set of work tables gives teachers, rooms, groups and subjects, and what
// changes between two such sets.
//
// The timetable program knows a teacher, a room, a group or a subject only by its short code;
// the school-management system by its key. A timetable solution made with one set of tables
// and read with another gives a lesson to whoever holds its code in the second set. So an
// export compares the codes it is about to write with those of the tables it replaces, and
// says which keys changed code and which codes changed hands.
#include <array>
#include <cstddef>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "os/file_system.hpp"

namespace thq::exporter {

// What a short code stands for: a teacher (PROFT, by X_EMPLEADO), a room (AULAT, by
// DEPCENTRO), a group (GRUPOST, by CLAVE), a subject or task (ASIGNOMT, by CODLARGO), or a
// day's time slot (DIASHORAST's DIHO, the day and hour a solution names, by the interval's
// CODDIHO and the day).
enum class CodeKind { Teacher, Room, Group, Subject, Slot };
inline constexpr std::array<CodeKind, 5> kCodeKinds = {
    CodeKind::Teacher, CodeKind::Room, CodeKind::Group, CodeKind::Subject, CodeKind::Slot};
inline constexpr std::size_t kCodeKindCount = kCodeKinds.size();

// "teacher", "room", "group", "subject", "slot": the kind as a word for files of ours.
std::string_view codeKindWord(CodeKind kind);

struct KeyedCode {
    std::string code;   // as the table holds it (Windows-1252, trailing blanks removed)
    std::string name;   // the record's name, for messages (Windows-1252)
    bool task = false;  // a task rather than a subject (ASIGNOMT's ESTAREA)
};

// The key -> code maps of one set of tables, one per kind. A key the table holds twice
// counts with its first record, as the import's lookups find it.
struct CodeSet {
    std::array<std::map<std::string, KeyedCode>, kCodeKindCount> byKind;

    std::map<std::string, KeyedCode>& of(CodeKind kind) {
        return byKind[static_cast<std::size_t>(kind)];
    }
    const std::map<std::string, KeyedCode>& of(CodeKind kind) const {
        return byKind[static_cast<std::size_t>(kind)];
    }
    // Keys of every kind but slots: the same intervals serve any school, so slots say
    // nothing of whose tables these are.
    std::size_t keyCount() const;
    bool empty() const { return keyCount() == 0; }
};

// Codes by kind, as a timetable solution uses them.
using CodesByKind = std::array<std::set<std::string>, kCodeKindCount>;

// Reads the codes of the tables in `folder`. A table that is missing, or that cannot be read
// as ours (damaged, another program's, without the fields), gives no codes: there is then
// nothing to compare with. Memory running out is thrown.
CodeSet readCodeSet(platform::FileSystem& files, const std::filesystem::path& folder);

// One key whose code means something else now.
struct CodeChange {
    CodeKind kind;
    std::string key;
    KeyedCode now;           // its code and name in the new tables
    std::string oldCode;     // its code in the old tables; empty for a key that is new
    std::string formerKey;   // the old key that held the new code, if another one did
    std::string formerName;  // that key's name
};

struct CodeComparison {
    // One entry per key of the new tables that has another code than before or a code that
    // belonged to another key, by kind and key.
    std::vector<CodeChange> changes;
    std::size_t oldKeys = 0;
    std::size_t newKeys = 0;
    std::size_t sharedKeys = 0;
    // The old tables share fewer than half the keys of the smaller set with the new ones:
    // tables of another school or another year, not worth comparing code by code.
    bool unrelated = false;
    // The codes of the old tables that now stand for another key or for none: what a
    // timetable solution made with the old tables uses and the new tables read otherwise.
    // For unrelated tables, every old code.
    CodesByKind movedOldCodes;

    bool anyMoved() const;
};

// Compares the codes of old tables with the codes of new ones. Nothing is said for keys that
// keep their code, for old keys that are gone (their codes, held by no one now, are among the
// moved codes when another key took them), or when the old set is empty.
CodeComparison compareCodes(const CodeSet& before, const CodeSet& after);

// What the user is told, one line each (without the "Aviso: " the front ends add): each
// change, or one line for unrelated tables, then the count. Nothing when nothing moved.
std::vector<std::string> describeCodeChanges(const CodeComparison& comparison);

}  // namespace thq::exporter
