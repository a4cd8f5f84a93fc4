#pragma once
// The export run: a school-management document in, the eight work tables out.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "base/findings.hpp"
#include "os/file_system.hpp"
#include "xml/xml_document.hpp"

namespace thq::exporter {

enum class ExportOutcome {
    Completed,        // all eight tables rebuilt from the document
    MissingDocument,  // no file at the document path: nothing was touched
};

// Whether an export keeps the codes of the tables it replaces (kept_codes.hpp).
enum class KeepCodes {
    No,   // codes as the document gives them
    Yes,  // every key already in the tables keeps its code; a key that left keeps it reserved
    Ask,  // asked through ExportOptions::askKeepCodes when the export would move codes
};

// The codes a plain export would move: what the question about keeping them says.
struct MovedCodes {
    std::size_t count = 0;  // keys that would get another code or another key's code
    std::string kinds;      // "profesores, aulas, grupos", in that order
};

struct ExportOptions {
    // Called with each step's name before the step runs.
    std::function<void(std::string_view step)> beforeStep;
    // The largest document the run loads.
    data::XmlLimits limits;
    // Called with what the user should know about the work folder as the run found it: an
    // interrupted replacement that it finished or undid first, a leftover it left alone.
    std::function<void(const std::string& notice)> notice;
    // Keeping the codes of the tables in the folder. Kept codes need tables of the same
    // school: when the tables share fewer than half their keys with the document, keeping is
    // refused with a notice and codes are given as usual. A folder without tables gives the
    // tables of a plain export.
    KeepCodes keepCodes = KeepCodes::No;
    // With KeepCodes::Ask: called before anything is replaced, only when the export would move
    // codes of the same school's tables; true keeps them.
    std::function<bool(const MovedCodes& moved)> askKeepCodes;
    // The files the run works on; none: the operating system's (systemFileSystem()).
    platform::FileSystem* files = nullptr;
};

// Rebuilds the work tables from the document. The tables are built aside and replace the
// old ones only when every step has succeeded: on any error (thrown as thq::Error, its detail
// naming the place in the document) the work folder is left exactly as it was. Before
// anything else the run puts the work folder in order after an interrupted run (see
// work_folder_repair.hpp).
ExportOutcome runExport(const std::filesystem::path& document,
                        const std::filesystem::path& workFolder, const ExportOptions& options = {});

// Runs the whole export aside, in a temporary folder, without touching any work folder, and
// records every problem it meets instead of stopping at the first: the errors that would stop
// the export and the warnings where data would change or be lost without a word. What stops
// the check itself rather than the export (no temporary folder, memory or disk running out)
// is thrown as thq::Error.
// With a work folder, the check also lists, as warnings, the codes of its tables that a plain
// export would move, and says that keeping codes keeps them.
ExportOutcome checkDocument(const std::filesystem::path& document, Findings& findings,
                            const data::XmlLimits& limits = {},
                            const std::filesystem::path* workFolder = nullptr,
                            platform::FileSystem& files = platform::systemFileSystem());

}  // namespace thq::exporter
