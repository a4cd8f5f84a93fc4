/*
 * Checks, before any result is written, that the import's inputs belong together. The constructor
 * reads the export's code note and keeps it only when the folder's SOLUC is the very file the
 * export saw, or was written before the note. checkSolution later counts the SOLUC lessons that
 * use codes the note lists as moved. checkTeachers compares the document's teacher keys with
 * PROFT's X_EMPLEADO values. A failed check goes through refuse, which throws unless going on was
 * asked for; then it becomes a warning.
 */
#include "import/import_guards.hpp"

#include <algorithm>
#include <set>
#include <system_error>

#include "base/error.hpp"
#include "base/text.hpp"
#include "os/platform_file.hpp"
#include "workfolder/table_layouts.hpp"
#include "xml/document_reader.hpp"

namespace thq::importer {
namespace {

namespace fs = std::filesystem;

// True when `earlier` was last written before `later`, as the file system's own clock says
// (the same clock for both, whatever the computer's).
bool writtenBefore(const fs::path& earlier, const fs::path& later) {
    std::error_code error;
    const auto first = fs::last_write_time(earlier, error);
    // A time that cannot be read gives false: on that ground alone the solution is not taken as
    // older.
    if (error) return false;
    const auto second = fs::last_write_time(later, error);
    if (error) return false;
    return first < second;
}

bool usesMovedCode(const ImportTables& tables, const exporter::CodeNote& note) {
    using exporter::CodeKind;
    // A note from an export that replaced unrelated tables counts every lesson it is asked about,
    // whatever its codes.
    if (note.unrelated) return true;
    // The slot as the lesson's lookup makes it: the day's text, then the hour.
    const auto& slots = note.moved[static_cast<std::size_t>(CodeKind::Slot)];
    if (!slots.empty()) {
        // A day or hour that does not read only skips the slot test; the field tests below still
        // run, and only running out of memory ends the check.
        try {
            const std::string slot = tables.soluc.text(data::SOLUC::DIA) +
                                     std::to_string(tables.soluc.integer(data::SOLUC::HORA));
            if (slots.count(slot) != 0) return true;
        } catch (const Error& error) {
            if (error.kind() == ErrorKind::OutOfMemory) throw;
        }
    }
    const auto moved = [&](CodeKind kind, data::TableField<data::WorkTable::Soluc> field) {
        const std::string code = tables.soluc.text(field);
        // An empty code never counts as moved. Subject codes are looked up for both ASIG and
        // TAREA.
        return !code.empty() && note.moved[static_cast<std::size_t>(kind)].count(code) != 0;
    };
    return moved(CodeKind::Teacher, data::SOLUC::PROF) ||
           moved(CodeKind::Room, data::SOLUC::AULA) ||
           moved(CodeKind::Group, data::SOLUC::CODGRUPO) ||
           moved(CodeKind::Subject, data::SOLUC::ASIG) ||
           moved(CodeKind::Subject, data::SOLUC::TAREA);
}

// The key as the table's field holds it: cut to the field, trailing blanks removed.
std::string asStored(const std::string& key, int width) {
    // For example, key "ABC DEF" with width 4 is cut to "ABC " and stored as "ABC".
    return std::string(
        text::trimTrailingBlanks(text::firstChars(key, static_cast<std::size_t>(width))));
}

}  // namespace

InputGuards::InputGuards(platform::FileSystem& files, const fs::path& workFolder, bool goOn,
                         Diagnostics& report)
    : workFolder_(workFolder), goOn_(goOn), report_(report) {
    std::optional<exporter::CodeNote> note;
    try {
        note = exporter::readCodeNote(files, workFolder);
    } catch (const Error& error) {
        // Only a note of kind Mismatch is refused or noted; any other error ends the run. Going on
        // leaves staleAgainst_ empty, so checkSolution then checks nothing.
        if (error.kind() != ErrorKind::Mismatch) throw;
        refuse(error, "documento");
        return;
    }
    // With no note, or a note that moved no codes, no lesson can point at the wrong holder.
    if (!note || !note->anyMoved()) return;
    const fs::path soluc = data::tableFile(workFolder, data::WorkTable::Soluc);
    // The solution the export saw in the folder, wherever the folder has been copied since;
    // or one written before the note (put back from a copy, say).
    const bool older = (!note->solucFingerprint.empty() &&
                        exporter::solucFingerprint(files, workFolder) == note->solucFingerprint) ||
                       writtenBefore(soluc, exporter::codeNotePath(workFolder));
    if (older) staleAgainst_ = std::move(note);
}

void InputGuards::refuse(const Error& error, std::string_view section) const {
    // Without going on, a copy of the error ends the run; with it, the error's text is added as a
    // warning, with no record number.
    if (!goOn_) throw error;
    report_.add(Severity::Warning, section, 0,
                std::string(error.what()) + "; se importa de todos modos, como se ha pedido");
}

void InputGuards::checkTeachers(const exporter::SchoolDocument& document,
                                const ImportTables& tables) const {
    std::set<std::string> inProft;
    data::DbfTable& proft = tables.proft.table();
    for (proft.first(); !proft.eof(); proft.next()) {
        inProft.insert(tables.proft.text(data::PROFT::X_EMPLEADO));
    }
    // An empty PROFT gives nothing to compare.
    if (inProft.empty()) return;
    std::set<std::string> inDocument;
    // Problems met while reading the section are not reported by this check.
    NoDiagnostics quiet;
    for (const auto& row : exporter::readSection(document, exporter::Section::Profesores, quiet)) {
        if (!row.hasEnoughValues()) continue;
        inDocument.insert(asStored(row.value(0), data::PROFT::X_EMPLEADO.width));
    }
    // A document without teachers says nothing about the tables.
    if (inDocument.empty()) return;
    const auto shared = static_cast<std::size_t>(
        std::count_if(inDocument.begin(), inDocument.end(),
                      [&](const std::string& key) { return inProft.count(key) != 0; }));
    // Passes when the shared keys are at least half of the larger set. With 10 document teachers
    // and 30 in PROFT, 15 shared gives 30 >= 30 and passes, while 14 shared gives 28 < 30 and is
    // refused.
    if (shared * 2 >= std::max(inDocument.size(), inProft.size())) return;
    refuse(Error(ErrorKind::Mismatch,
                 fileMessage(
                     platform::displayPath(data::tableFile(workFolder_, data::WorkTable::Proft)),
                     "solo " + std::to_string(shared) + " de los " +
                         std::to_string(inDocument.size()) +
                         " profesores del documento están en la tabla, que tiene " +
                         std::to_string(inProft.size()) +
                         ": las tablas de trabajo son de otro centro o de otro curso"),
                 "Exporte este documento, ejecute el programa de horarios con las tablas "
                 "nuevas y después importe."),
           "PROFT");
}

void InputGuards::checkSolution(const ImportTables& tables) const {
    if (!staleAgainst_) return;
    std::size_t lessons = 0;
    data::DbfTable& soluc = tables.soluc.table();
    for (soluc.first(); !soluc.eof(); soluc.next()) {
        try {
            // A record with day 0 is no lesson and is not counted.
            if (tables.soluc.integer(data::SOLUC::DIA) == 0) continue;
        } catch (const Error& error) {
            if (error.kind() == ErrorKind::OutOfMemory) throw;
            continue;  // no day that reads: no lesson
        }
        if (usesMovedCode(tables, *staleAgainst_)) ++lessons;
    }
    // Only lessons that use moved codes make the solution unusable; an older solution without them
    // passes.
    if (lessons == 0) return;
    const std::string lessonsText =
        std::to_string(lessons) + (lessons == 1 ? " lección usa" : " lecciones usan");
    const std::string what =
        staleAgainst_->unrelated
            ? "la solución es anterior a la exportación del " + staleAgainst_->exportedAt +
                  ", que sustituyó tablas de otro centro o de otro curso: " + lessonsText +
                  " códigos de aquellas tablas, que ahora son de otros o de nadie"
            : "la solución es anterior a la exportación del " + staleAgainst_->exportedAt +
                  ", que cambió códigos: " + lessonsText +
                  " códigos que ahora son de otro profesor, aula, grupo, materia o tramo, o de "
                  "nadie";
    refuse(Error(ErrorKind::Mismatch,
                 fileMessage(
                     platform::displayPath(data::tableFile(workFolder_, data::WorkTable::Soluc)),
                     what),
                 "Ejecute de nuevo el programa de horarios con las tablas nuevas (o vuelva a "
                 "exportar el documento anterior) y después importe."),
           "SOLUC");
}

}  // namespace thq::importer
