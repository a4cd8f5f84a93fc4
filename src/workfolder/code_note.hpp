#pragma once
// The note an export that moved codes leaves in the work folder, for the import.
//
// A timetable solution (SOLUC) is made by the timetable program from the tables it read.
// When an export then gives some key another code, or a code to another key, that solution
// reads wrong with the new tables: its lessons go to whoever holds their codes now. The note
// says when the export ran, which SOLUC was in the folder then (its fingerprint: a copied
// folder or a clock that is off do not change it), the codes that solution was made with and
// which of them mean something else now. The import refuses a solution that the note shows to
// be older than the export, when it uses a moved code.
//
// The note takes its place with the tables, in the same replacement (staged_replace.hpp):
// a kill or a power cut leaves the old tables with the old note or the new tables with the
// new one. An export that moves nothing leaves no note, unless it kept codes for keys that
// left: the note is also where those codes stay reserved, for as long as the folder lives.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "workfolder/code_changes.hpp"

namespace thq::exporter {

// The note's name in the work folder (and in the staging folder, before it takes its place).
inline constexpr std::string_view kCodeNoteName = ".transhoralis-codes";

struct CodeNote {
    std::string exportedAt;  // when the export ran (UTC), for people reading the note
    // The fingerprint of the SOLUC that was in the folder when the export ran; empty when
    // there was none.
    std::string solucFingerprint;
    // The codes a solution made before the export was made with: those of the tables then in
    // the folder, or, when that SOLUC is the one an earlier note already described, the codes
    // that note kept (a re-export does not make an old solution new).
    CodeSet base;
    bool unrelated = false;  // the base shares almost no keys with the new tables
    CodesByKind moved;       // the base's codes that mean something else (or nothing) now
    // The codes of keys that left the tables while codes were kept: given to no other key, and
    // back to the same key when it returns (kept_codes.hpp). With their names, for messages.
    CodeSet reserved;

    bool anyMoved() const;
};

// The note's path in a folder.
std::filesystem::path codeNotePath(const std::filesystem::path& folder);

// Writes the note into `folder` (a staging folder) and flushes it to disk.
void writeCodeNote(platform::FileSystem& files, const std::filesystem::path& folder,
                   const CodeNote& note);

// The note in `folder`, or nothing when there is none. Throws, naming the file, when it is not
// one that writeCodeNote wrote.
std::optional<CodeNote> readCodeNote(platform::FileSystem& files,
                                     const std::filesystem::path& folder);

// A fingerprint of the SOLUC table in `folder` (its size and a hash of its bytes); empty when
// there is no SOLUC.
std::string solucFingerprint(platform::FileSystem& files, const std::filesystem::path& folder);

// The current time as the note records it: "2026-12-13 10:40:00 UTC".
std::string noteTimeNow();

}  // namespace thq::exporter
