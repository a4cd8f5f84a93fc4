#pragma once
// The import's checks that its inputs belong together, made before any result is written:
// - the timetable solution is not older than an export that moved codes it uses (the
//   export's note, code_note.hpp): its lessons would go to whoever holds those codes now;
// - the work tables are those of the document: most of the document's teachers are in PROFT.
// A check that fails ends the run with an Error of kind Mismatch. When the user chooses to go
// on, its text is noted as a warning in the report instead, and the run goes on.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "base/findings.hpp"
#include "import/lookup_indexes.hpp"
#include "workfolder/code_note.hpp"
#include "xml/document_reader.hpp"

namespace thq::importer {

class InputGuards {
public:
    // Before the tables are opened: what the export's note says, and whether the folder's
    // SOLUC is older than that export (the very file that was in the folder then, or a file
    // written before the note). A damaged note is refused, or noted when going on.
    InputGuards(platform::FileSystem& files, const std::filesystem::path& workFolder, bool goOn,
                Diagnostics& report);

    // With the tables open and their fields checked; `document` holds the document's
    // PROFESORES section at least.
    void checkTeachers(const exporter::SchoolDocument& document, const ImportTables& tables) const;
    void checkSolution(const ImportTables& tables) const;

private:
    void refuse(const Error& error, std::string_view section) const;

    std::filesystem::path workFolder_;
    bool goOn_;
    Diagnostics& report_;
    std::optional<exporter::CodeNote> staleAgainst_;  // the note, when SOLUC is older
};

}  // namespace thq::importer
