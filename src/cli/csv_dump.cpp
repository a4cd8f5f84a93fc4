#include "cli/csv_dump.hpp"

#include <ostream>
#include <string>
#include <vector>

#include "base/text.hpp"
#include "dbase/dbf_table.hpp"

namespace thq::cli {

void writeCsv(data::DbfTable& table, std::ostream& out,
              const std::function<void(const std::string&)>& notice) {
    // The fields a user sees: not the bookkeeping fields of Visual FoxPro. A field of a type
    // that cannot be shown stops the dump before anything is written. Fields are read by
    // their place, so two fields of one name each show their own value.
    std::vector<std::size_t> shown;
    std::string header;
    const auto& fields = table.fields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].system) continue;
        table.requireReadable(fields[i].name);
        if (!shown.empty()) header += ',';
        header += text::csvField(text::escapeControls(text::cp1252ToUtf8(fields[i].name)));
        shown.push_back(i);
    }
    if (notice) {
        if (auto problem = data::uncountedRecordsProblem(table)) notice(*problem);
        if (fields.empty()) {
            notice("la tabla no tiene campos; tiene " + std::to_string(table.recordCount()) +
                   " registros");
        }
        // A few records by number; a table full of them is said in one more line.
        constexpr std::size_t kListed = 10;
        const auto unusual = table.unusualDeletionFlags();
        for (std::size_t i = 0; i < unusual.size() && i < kListed; ++i) {
            notice("registro " + std::to_string(unusual[i].first + 1) + ": " +
                   data::unusualDeletionFlagProblem(unusual[i].second));
        }
        if (unusual.size() > kListed) {
            notice("y " + std::to_string(unusual.size() - kListed) +
                   " registros más con una marca de borrado que no es ni un blanco ni '*'");
        }
    }
    out << header << "\r\n";
    if (shown.empty()) return;  // rows of nothing: the notice has said how many
    // Texts as the table holds them, in its own code page, converted to UTF-8 directly; their
    // control characters escaped as in messages ("\x1B", "\n"), so that nothing in a table
    // can move or clear the terminal, and one record is one line. A row goes out only once
    // every field of it has been read: a record that fails leaves the rows before it and no
    // part of its own.
    std::string row;
    for (table.first(); !table.eof(); table.next()) {
        row.clear();
        for (std::size_t i = 0; i < shown.size(); ++i) {
            if (i > 0) row += ',';
            row += text::csvField(text::escapeControls(table.textUtf8At(shown[i])));
        }
        row += "\r\n";
        out << row;
        if (!out) return;  // the output failed: the rest would go nowhere
    }
}

}  // namespace thq::cli
