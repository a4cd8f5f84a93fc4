/*
 * Builds the school documents that the export tests feed in, and reads back the work tables the
 * export writes. schoolXml turns sections of rows into a SERVICIO/SALIDAS document with its text
 * escaped. readTable opens a DBF table in shared mode and maps each record's fields to text
 * converted from Windows-1252 to UTF-8. ExportFixture keeps a temporary folder holding the work
 * folder HTEMP and the document path; exportXml writes the document and then runs the export, and
 * table and column read a work table back from that folder afterwards.
 */
#include "export_fixture.hpp"

#include "base/text.hpp"
#include "dbase/dbf_table.hpp"
#include "export/export_run.hpp"

namespace thq::test {

// The name becomes the value's dato attribute, so schoolXml writes `<salida
// dato="name">text</salida>` instead of a bare `<salida>`.
Value dato(std::string name, std::string text) {
    Value value(std::move(text));
    value.dato = std::move(name);
    return value;
}

namespace {
// Single quotes pass unchanged, which holds up because every attribute schoolXml writes is
// double-quoted; for example `a<"b"` becomes `a&lt;&quot;b&quot;`.
std::string escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}
}  // namespace

std::string schoolXml(const std::vector<SectionRows>& sections) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SERVICIO><SALIDAS>\n";
    for (const auto& section : sections) {
        // A section and each of its rows are both `listasal` elements, the row nested inside the
        // section; only the section carries seq.
        xml += "<listasal seq=\"" + escape(section.seq) + "\">\n";
        for (const auto& row : section.rows) {
            xml += "<listasal>";
            for (const auto& value : row) {
                xml += value.dato ? "<salida dato=\"" + escape(*value.dato) + "\">" : "<salida>";
                xml += escape(value.text) + "</salida>";
            }
            xml += "</listasal>\n";
        }
        xml += "</listasal>\n";
    }
    return xml + "</SALIDAS></SERVICIO>\n";
}

std::vector<Record> readTable(const std::filesystem::path& file) {
    data::DbfTable table(disk(), file);
    table.open(data::OpenMode::Shared);
    std::vector<Record> records;
    // Records come back in table order, which column passes on as record order.
    for (table.first(); !table.eof(); table.next()) {
        Record record;
        for (const auto& field : table.fields())
            record[field.name] = text::cp1252ToUtf8(table.text(field.name));
        records.push_back(std::move(record));
    }
    return records;
}

// dir_ is declared before work_ and document_, so it exists when they are built from it. The work
// folder is created here because the export names a missing work folder as an error.
ExportFixture::ExportFixture() : work_(dir_ / "HTEMP"), document_(dir_ / "school.xml") {
    std::filesystem::create_directory(work_);
}

void ExportFixture::exportXml(const std::string& xml) {
    writeFile(document_, xml);
    exporter::runExport(document_, work_);
}

std::vector<Record> ExportFixture::table(data::WorkTable which) const {
    return readTable(data::tableFile(work_, which));
}

std::vector<std::string> ExportFixture::column(data::WorkTable which,
                                               const std::string& field) const {
    std::vector<std::string> values;
    // at throws when a table has no such field, so a misspelt field fails the test instead of
    // giving empty text.
    for (const auto& record : table(which)) values.push_back(record.at(field));
    return values;
}

}  // namespace thq::test
