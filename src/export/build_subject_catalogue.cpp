// ASIGNOMT, first half: one record per distinct subject long code, under a unique short code.
#include <optional>
#include <set>

#include "base/text.hpp"
#include "export/export_state.hpp"

namespace thq::exporter {

// Writes one ASIGNOMT record for each usable row of `section` whose long code `admitLongCode`
// accepts, and records the chosen code in the state, where the subject-course table later reads it
// back through `catalogueCode`.
void appendCatalogueRecords(ExportState& state, TableWriter<data::WorkTable::Asignomt>& table,
                            Section section) {
    const bool tasks = section == Section::Tareas;
    for (const auto& row : state.rows(section)) {
        if (!state.usable(row)) continue;
        const std::string name = row.value(1);
        const std::string longCode = row.value(2);
        if (!state.admitLongCode(longCode, row)) continue;
        std::optional<std::string> kept;
        if (state.keptCodes != nullptr) {
            kept = state.keptCodes->take(CodeKind::Subject,
                                         storedKey(longCode, data::ASIGNOMT::CODLARGO.width));
            // A long code renamed: the code its row had.
            if (!kept) {
                kept = state.keptCodes->takeForSubjectRow(
                    storedKey(row.value(0), data::ASIGNOMT2::MATERIA.width),
                    storedKey(longCode, data::ASIGNOMT::CODLARGO.width));
            }
        }
        // A kept code wins: first the one kept for this long code, then the one kept for the row's
        // subject key under an earlier long code; only without either is a new code allocated from
        // the first `kShortCodeWidth` characters of the long code.
        const std::string code =
            kept
                ? std::move(*kept)
                : state.allocateCode(state.usedShortCodes,
                                     text::firstChars(longCode, kShortCodeWidth), 3, row, longCode);
        state.setCatalogueCode(longCode, code);
        table.append();
        table.setDerivedValue(data::ASIGNOMT::COD, code);
        table.setDocumentValue(row, data::ASIGNOMT::CODLARGO, longCode);
        table.setDocumentValue(row, data::ASIGNOMT::NOMBRE, name);
        if (tasks) table.setDocumentValue(row, data::ASIGNOMT::CODTAREA, row.value(0));
        table.setLogical(data::ASIGNOMT::ESTAREA, tasks);
        table.post();
    }
}

void BuildSubjectCatalogue(ExportState& state) {
    // When codes are kept, the long codes of every row of both sections with enough values are
    // collected before any code is taken, unusable rows included.
    if (state.keptCodes != nullptr) {
        std::set<std::string> longCodes;
        for (const Section section : {Section::Materias, Section::Tareas}) {
            for (const auto& row : state.rows(section)) {
                if (row.hasEnoughValues()) {
                    longCodes.insert(storedKey(row.value(2), data::ASIGNOMT::CODLARGO.width));
                }
            }
        }
        state.keptCodes->setDocumentLongCodes(longCodes);
    }
    // Kept subject codes go into the shared `usedShortCodes` first, so codes allocated here or by
    // the task step that follows cannot take them.
    state.reserveKeptCodes(CodeKind::Subject, state.usedShortCodes);
    TableWriter<data::WorkTable::Asignomt> table(state);
    appendCatalogueRecords(state, table, Section::Materias);
    table.close();
}

}  // namespace thq::exporter
