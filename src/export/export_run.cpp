#include "export/export_run.hpp"

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "export/export_state.hpp"
#include "export/kept_codes.hpp"
#include "os/platform_file.hpp"
#include "workfolder/code_changes.hpp"
#include "workfolder/code_note.hpp"
#include "workfolder/staged_replace.hpp"
#include "workfolder/table_fields.hpp"
#include "workfolder/work_folder_lock.hpp"
#include "workfolder/work_folder_repair.hpp"
#include "xml/xml_document.hpp"

namespace thq::exporter {

namespace {

using data::WorkTable;
using Step = void (*)(ExportState&);
struct StepEntry {
    std::string_view name;
    Step step;
    // The tables it writes: one, or two where one step builds both.
    std::array<WorkTable, 2> tables;
    std::size_t tableCount = 1;

    constexpr std::span<const WorkTable> writes() const {
        return std::span(tables).first(tableCount);
    }
};
constexpr StepEntry kSteps[] = {
    {"BuildSubjectCatalogue", BuildSubjectCatalogue, {WorkTable::Asignomt}},
    {"AppendTaskCatalogue", AppendTaskCatalogue, {WorkTable::Asignomt}},
    {"BuildSubjectCourseTable", BuildSubjectCourseTable, {WorkTable::Asignomt2}},
    {"BuildTeacherTable", BuildTeacherTable, {WorkTable::Proft}},
    {"BuildRoomTable", BuildRoomTable, {WorkTable::Aulat}},
    {"BuildCourseAndGroupTables",
     BuildCourseAndGroupTables,
     {WorkTable::Cursost, WorkTable::Grupost},
     2},
    {"BuildAssignmentTable", BuildAssignmentTable, {WorkTable::Asigt}},
    {"BuildSlotTable", BuildSlotTable, {WorkTable::Diashorast}},
};

// Every table the export rebuilds has a step that writes it, and the steps write no other.
consteval bool stepsWriteTheExportedTables() {
    for (const WorkTable table : data::kExportTables) {
        bool written = false;
        for (const auto& entry : kSteps) {
            for (const WorkTable each : entry.writes()) written = written || each == table;
        }
        if (!written) return false;
    }
    for (const auto& entry : kSteps) {
        if (entry.tableCount < 1 || entry.tableCount > entry.tables.size()) return false;
        for (const WorkTable each : entry.writes()) {
            if (!data::workTable(each).exported) return false;
        }
    }
    return true;
}
static_assert(stepsWriteTheExportedTables(),
              "each table of kWorkTables that the export rebuilds needs a step in kSteps");

// "la tabla ASIGT", "las tablas CURSOST y GRUPOST": what a step builds, for messages.
std::string whatItBuilds(const StepEntry& entry) {
    const auto tables = entry.writes();
    std::string text = tables.size() == 1 ? "la tabla " : "las tablas ";
    for (std::size_t i = 0; i < tables.size(); ++i) {
        if (i > 0) text += i + 1 == tables.size() ? " y " : ", ";
        text += data::workTable(tables[i]).name;
    }
    return text;
}

SchoolDocument loadSchoolDocument(const std::filesystem::path& path,
                                  const data::XmlLimits& limits) {
    auto xml = namingMemoryUse("leer el documento " + platform::displayPath(path),
                               [&] { return SchoolDocument::read(path, limits); });
    xml.requireSchool(platform::displayPath(path));
    return xml;
}

void runSteps(ExportState& state, const ExportOptions* options) {
    for (const auto& entry : kSteps) {
        namingMemoryUse("construir " + whatItBuilds(entry), [&] {
            if (options != nullptr && options->beforeStep) options->beforeStep(entry.name);
            entry.step(state);
        });
    }
}

// The fingerprint of the folder's SOLUC; empty when there is none or it cannot be read now
// (held by the timetable program): the note then stands for the tables alone.
std::string currentSolucFingerprint(platform::FileSystem& files,
                                    const std::filesystem::path& workFolder) {
    try {
        return solucFingerprint(files, workFolder);
    } catch (const Error& error) {
        if (error.kind() == ErrorKind::OutOfMemory) throw;
        return {};
    }
}

// The note of the last export, if it can be read: a damaged one is replaced by this run's.
std::optional<CodeNote> previousCodeNote(platform::FileSystem& files,
                                         const std::filesystem::path& workFolder) {
    try {
        return readCodeNote(files, workFolder);
    } catch (const Error& error) {
        if (error.kind() == ErrorKind::OutOfMemory) throw;
        return std::nullopt;
    }
}

// Leaves in the staging folder, to take its place with the tables, the note that tells the
// import which codes a solution already in the folder uses that mean something else now, and,
// when codes were kept, which codes stay reserved for keys that left. Nothing is left when nothing
// moved and nothing is reserved. `comparison` compares `newCodes` with `oldCodes` (those of
// `kept` renamed, when codes were kept).
void stageCodeNote(platform::FileSystem& files, const std::filesystem::path& workFolder,
                   const std::filesystem::path& staging, const std::optional<CodeNote>& previous,
                   const CodeSet& oldCodes, const CodeSet& newCodes, const KeptCodes* kept,
                   const CodeComparison& comparison) {
    CodeNote note;
    note.exportedAt = noteTimeNow();
    note.solucFingerprint = currentSolucFingerprint(files, workFolder);
    // The solution an earlier note described is still there: it was made with the codes that
    // note kept, not with the tables this export replaces.
    const bool sameSolution = previous && !note.solucFingerprint.empty() &&
                              previous->solucFingerprint == note.solucFingerprint;
    note.base = sameSolution ? previous->base : oldCodes;
    // A subject whose long code was renamed while codes were kept is the same subject.
    if (kept != nullptr) note.base = kept->withRenamedSubjects(note.base);
    for (auto& keys : note.base.byKind) {
        for (auto& entry : keys) entry.second.name.clear();  // the note keeps codes only
    }
    // Against the replaced tables' codes the comparison is made already: what moved does not
    // depend on the names the note leaves out.
    if (sameSolution) {
        auto againstBase = compareCodes(note.base, newCodes);
        note.unrelated = againstBase.unrelated;
        note.moved = std::move(againstBase.movedOldCodes);
    } else {
        note.unrelated = comparison.unrelated;
        note.moved = comparison.movedOldCodes;
    }
    if (kept != nullptr) note.reserved = kept->unclaimed(newCodes);
    if (note.anyMoved() || !note.reserved.empty()) writeCodeNote(files, staging, note);
}

// The tables of one pass over the steps, in their staging folder.
struct Build {
    Build(platform::FileSystem& files, const SchoolDocument& xml,
          const std::filesystem::path& workFolder)
        : staging(files, workFolder, "export"), state(files, xml, staging.path()) {}
    ScratchFolder staging;
    ExportState state;
};

std::unique_ptr<Build> buildTables(platform::FileSystem& files, const SchoolDocument& xml,
                                   const std::filesystem::path& workFolder, KeptCodes* kept,
                                   const ExportOptions& options) {
    auto built = std::make_unique<Build>(files, xml, workFolder);
    built->state.keptCodes = kept;
    runSteps(built->state, &options);
    return built;
}

// The keys a plain export moves, by kind, for the question whether to keep their codes.
MovedCodes movedKeys(const CodeComparison& comparison) {
    MovedCodes moved;
    std::array<bool, kCodeKindCount> kinds{};
    bool tasks = false;
    for (const auto& change : comparison.changes) {
        if (change.kind == CodeKind::Slot) continue;  // not kept: slots follow the intervals
        ++moved.count;
        kinds[static_cast<std::size_t>(change.kind)] = true;
        if (change.kind == CodeKind::Subject && change.now.task) tasks = true;
    }
    const auto add = [&](std::string_view word) {
        if (!moved.kinds.empty()) moved.kinds += ", ";
        moved.kinds += word;
    };
    if (kinds[static_cast<std::size_t>(CodeKind::Teacher)]) add("profesores");
    if (kinds[static_cast<std::size_t>(CodeKind::Room)]) add("aulas");
    if (kinds[static_cast<std::size_t>(CodeKind::Group)]) add("grupos");
    if (kinds[static_cast<std::size_t>(CodeKind::Subject)])
        add(tasks ? "materias y tareas" : "materias");
    return moved;
}

std::string keepingRefused(const CodeComparison& comparison) {
    return "no se conservan los códigos anteriores: las tablas que había en la carpeta de "
           "trabajo comparten solo " +
           std::to_string(comparison.sharedKeys) + " de sus " + std::to_string(comparison.oldKeys) +
           " claves con este documento (son de otro centro o de otro curso); los códigos se dan "
           "como en una exportación sin conservarlos";
}

constexpr std::string_view kCodesSection = "códigos";

// What a check says of the work folder's codes: each code a plain export would move, then
// that keeping codes keeps them. Nothing for tables of another school.
void findCodeMoves(platform::FileSystem& files, const std::filesystem::path& workFolder,
                   const std::filesystem::path& built, Findings& findings) {
    const CodeSet tables = readCodeSet(files, workFolder);
    if (tables.empty()) return;
    const auto note = previousCodeNote(files, workFolder);
    const auto comparison = compareCodes(withReserved(tables, note ? note->reserved : CodeSet{}),
                                         readCodeSet(files, built));
    // Another school's tables (or another year's) are not the ones a user would keep: the
    // export says so when it replaces them.
    if (comparison.unrelated) return;
    const std::string section(kCodesSection);
    std::size_t kept = 0;
    for (const auto& change : comparison.changes) {
        if (change.kind != CodeKind::Slot) ++kept;
    }
    auto lines = describeCodeChanges(comparison);
    if (lines.empty()) return;
    lines.pop_back();  // the count, said below with the choice
    for (const auto& line : lines) findings.add(Severity::Warning, section, 0, line);
    std::string choice = std::to_string(lines.size()) +
                         (lines.size() == 1 ? " código cambiaría" : " códigos cambiarían") +
                         " respecto a las tablas de la carpeta de trabajo";
    if (kept == lines.size()) {
        choice += "; export --keep-codes los conserva";
    } else if (kept > 0) {
        choice += "; export --keep-codes conserva los " + std::to_string(kept) +
                  " de profesores, aulas, grupos, materias y tareas (los de los tramos siguen "
                  "a los intervalos)";
    }
    findings.add(Severity::Warning, section, 0, choice);
}

}  // namespace

ExportOutcome runExport(const std::filesystem::path& document,
                        const std::filesystem::path& workFolder, const ExportOptions& options) {
    platform::FileSystem& files =
        options.files != nullptr ? *options.files : platform::systemFileSystem();
    if (!files.fileExists(document)) return ExportOutcome::MissingDocument;
    WorkFolderLock lock(files, workFolder);
    for (const auto& notice : repairLockedWorkFolder(files, workFolder)) {
        if (options.notice) options.notice(notice);
    }
    std::optional<SchoolDocument> xml = loadSchoolDocument(document, options.limits);

    CodeSet oldCodes;
    std::optional<CodeNote> previous;
    namingMemoryUse("leer los códigos de las tablas anteriores", [&] {
        oldCodes = readCodeSet(files, workFolder);
        previous = previousCodeNote(files, workFolder);
    });
    // Codes are kept only from tables: a folder without them gives a plain export's tables.
    std::optional<KeptCodes> kept;
    const auto keep = [&] {
        kept.emplace(oldCodes, previous ? previous->reserved : CodeSet{});
        namingMemoryUse("leer los códigos de las tablas anteriores",
                        [&] { kept->setSubjectRows(readSubjectRows(files, workFolder)); });
    };
    if (options.keepCodes == KeepCodes::Yes && !oldCodes.empty()) keep();
    auto built = buildTables(files, *xml, workFolder, kept ? &*kept : nullptr, options);
    // Only a run that may keep codes builds the tables again; any other is done with the
    // document, whose values would otherwise stay in memory while the codes are compared.
    const bool mayBuildAgain = options.keepCodes == KeepCodes::Yes ||
                               (options.keepCodes == KeepCodes::Ask && options.askKeepCodes);
    if (!mayBuildAgain) xml.reset();
    CodeSet newCodes;
    CodeComparison comparison;
    const auto compare = [&] {
        namingMemoryUse("comparar los códigos con los de las tablas anteriores", [&] {
            newCodes = readCodeSet(files, built->staging.path());
            // (Not one conditional expression: that would copy the old codes.)
            if (kept) {
                comparison = compareCodes(kept->withRenamedSubjects(oldCodes), newCodes);
            } else {
                comparison = compareCodes(oldCodes, newCodes);
            }
        });
    };
    compare();
    std::vector<std::string> keepNotices;
    if (kept && comparison.unrelated) {
        keepNotices.push_back(keepingRefused(comparison));
        kept.reset();
        built.reset();
        built = buildTables(files, *xml, workFolder, nullptr, options);
        compare();
    } else if (options.keepCodes == KeepCodes::Ask && options.askKeepCodes &&
               !comparison.unrelated && !oldCodes.empty()) {
        // A code reserved for a key that left moves too when a new key takes it.
        const MovedCodes moved = movedKeys(compareCodes(
            withReserved(oldCodes, previous ? previous->reserved : CodeSet{}), newCodes));
        if (moved.count > 0 && options.askKeepCodes(moved)) {
            keep();
            built.reset();
            built = buildTables(files, *xml, workFolder, &*kept, options);
            compare();
        }
    }
    std::vector<std::string> moved;
    namingMemoryUse("comparar los códigos con los de las tablas anteriores", [&] {
        moved = describeCodeChanges(comparison);
        stageCodeNote(files, workFolder, built->staging.path(), previous, oldCodes, newCodes,
                      kept ? &*kept : nullptr, comparison);
    });
    namingMemoryUse("sustituir las tablas", [&] {
        if (options.beforeStep) options.beforeStep("ReplaceWorkTables");
        replaceWorkTables(files, built->staging, workFolder, data::exportTables());
    });
    if (options.notice) {
        for (const auto& notice : built->state.notices()) options.notice(notice);
        for (const auto& notice : keepNotices) options.notice(notice);
        for (const auto& notice : moved) options.notice(notice);
    }
    return ExportOutcome::Completed;
}

ExportOutcome checkDocument(const std::filesystem::path& document, Findings& findings,
                            const data::XmlLimits& limits, const std::filesystem::path* workFolder,
                            platform::FileSystem& files) {
    if (!files.fileExists(document)) return ExportOutcome::MissingDocument;
    // Where the tables are built aside; not the document's problem when it is missing.
    const std::filesystem::path scratchParent = platform::temporaryFolder();
    bool aside = false;  // the document is loaded: what is written now is the check's own
    try {
        const auto xml = loadSchoolDocument(document, limits);
        aside = true;
        ScratchFolder staging(files, scratchParent, "check");
        ExportState state(files, xml, staging.path(), findings);
        runSteps(state, nullptr);
        if (workFolder != nullptr) findCodeMoves(files, *workFolder, staging.path(), findings);
    } catch (const Error& error) {
        if (error.kind() == ErrorKind::OutOfMemory) throw;  // not a problem of the document
        // A temporary folder that is full, read-only or gone is the machine's problem: it
        // ends the check alone.
        if (aside && (error.kind() == ErrorKind::InputOutput || error.kind() == ErrorKind::InUse))
            throw;
        // What cannot be checked past (a document that does not load, no code left, a
        // temporary table that cannot be written) ends the check as one error.
        std::string text = error.what();
        if (!error.detail().empty()) text += " (" + error.detail() + ")";
        findings.add(Severity::Error, "documento", 0, text);
    }
    findings.sortByPlace({"documento", "MATERIAS", "TAREAS", "PROFESORES", "AULAS", "CURSOS",
                          "GRUPOS", "INTERVALOS", kCodesSection});
    return ExportOutcome::Completed;
}

}  // namespace thq::exporter
