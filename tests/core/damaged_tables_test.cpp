// Damaged tables: a solution or work table cut short, with a record count or a header length
// that the file cannot hold, with a field of no width or of a width the records do not have,
// or without a field the import reads. The import ends with an error naming the file and the
// problem, leaves the earlier result as it was and every table free; it never reads outside a
// file (the sanitizers of the test build would stop it).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "dbase/dbf_table.hpp"
#include "demo_soluc/demo_solution.hpp"
#include "export/export_run.hpp"
#include "import/import_run.hpp"
#include "test_support.hpp"
#include "workfolder/table_layouts.hpp"

namespace thq::test {
namespace {

namespace fs = std::filesystem;
using data::WorkTable;

// Reads four bytes at `at` as a little-endian unsigned value, taking the highest byte first and
// shifting each lower byte in; bytes 01 02 00 00 give 0x0201 = 513. The string must hold `at + 4`
// bytes, since `operator[]` checks nothing.
std::uint32_t u32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}
// Little-endian 16-bit read, with the low byte at `at` and the high byte at `at + 1`. Each byte
// goes through `uint8_t` first, so a negative `char` cannot spread sign bits into the result.
std::uint16_t u16(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                      static_cast<std::uint8_t>(bytes[at + 1]) << 8);
}
// Writes `value` in place, least significant byte first, as `u32` reads it back. The string's size
// never changes, so it must already hold `at + 4` bytes.
void put32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
}
// Writes the 16-bit counterpart of `put32`, low byte first and in place, without growing the
// string.
void put16(std::string& bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
}

// These are the dBase header fields: a 32-bit record count at offset 4, then the 16-bit header and
// record lengths at offsets 8 and 10. Every damage below reads them from the bytes it is working
// on, which may already be changed.
std::uint32_t recordCount(const std::string& t) { return u32(t, 4); }
std::uint16_t headerLength(const std::string& t) { return u16(t, 8); }
std::uint16_t recordLength(const std::string& t) { return u16(t, 10); }

// The offset of the descriptor of a field, by name.
std::size_t descriptorOf(const std::string& table, const std::string& field) {
    // Descriptors are 32 bytes each and follow the 32-byte file header. The walk stops at the 0x0D
    // end mark or before a descriptor that would pass the header length. The name is read up to
    // its first NUL byte.
    for (std::size_t at = 32; at + 32 <= headerLength(table) && table[at] != 0x0D; at += 32) {
        if (std::string(table.c_str() + at) == field) return at;
    }
    // A `std::runtime_error` rather than `Error`, so a target field that is not in the table fails
    // the test as an unexpected exception instead of passing as an import message.
    throw std::runtime_error("no field " + field);
}

// One kind of damage. `what` labels the trace and `problem` is a part of the message that the
// import must contain.
struct Damage {
    const char* what;
    // Damages the table's bytes; `field` is a field the import reads from that table.
    std::function<void(std::string& table, const std::string& field)> apply;
    const char* problem;  // what the message says
};

// Built once on first call and shared by every target table. Each lambda changes only the copy it
// is given, so one damage never carries into the next.
const std::vector<Damage>& damages() {
    static const std::vector<Damage> list = {
        {"cut in the middle of the records",
         [](std::string& t, const std::string&) {
             // Keeps the header and half of the record bytes; the multiplication happens before
             // the halving. With a header of 161, records of 20 bytes and 4 records, the file is
             // cut to 161 + 40 = 201 bytes.
             t.resize(headerLength(t) + recordLength(t) * recordCount(t) / 2);
         },
         "no cabe en el archivo"},
        {"cut in the field descriptors", [](std::string& t, const std::string&) { t.resize(40); },
         "no cabe en el archivo"},
        {"cut in the first 32 bytes", [](std::string& t, const std::string&) { t.resize(20); },
         "la cabecera está incompleta"},
        {"empty file", [](std::string& t, const std::string&) { t.clear(); },
         "la cabecera está incompleta"},
        {"record count beyond the file",
         [](std::string& t, const std::string&) { put32(t, 4, recordCount(t) + 1); },
         "el número de registros"},
        {"record count 2^32-1",
         [](std::string& t, const std::string&) { put32(t, 4, 0xFFFFFFFFu); },
         "el número de registros (4294967295) no cabe"},
        {"header length past the end of the file",
         [](std::string& t, const std::string&) {
             // Claims one byte more than the file holds, capped at 0xFFFF so it fits the 16-bit
             // field; a 500-byte file gets 501.
             put16(t, 8, static_cast<std::uint16_t>(std::min<std::size_t>(t.size() + 1, 0xFFFF)));
         },
         "la longitud de la cabecera"},
        {"header length 65535", [](std::string& t, const std::string&) { put16(t, 8, 0xFFFF); },
         "la longitud de la cabecera (65535) no cabe"},
        {"header length shorter than the file header",
         [](std::string& t, const std::string&) { put16(t, 8, 20); },
         "no deja sitio para los campos"},
        {"header length shorter than one field",
         [](std::string& t, const std::string&) { put16(t, 8, 40); },
         "falta el final de la lista de campos"},
        {"header length into the records",
         [](std::string& t, const std::string&) {
             // Moves the end of the header 64 bytes further, so the header covers bytes that
             // belong to the records.
             put16(t, 8, static_cast<std::uint16_t>(headerLength(t) + 64));
         },
         "archivo dañado"},
        {"no end of the field list",
         [](std::string& t, const std::string&) { t[headerLength(t) - 1] = 'X'; },
         "archivo dañado"},
        {"field of width zero",
         [](std::string& t, const std::string& field) { t[descriptorOf(t, field) + 16] = 0; },
         "tiene ancho cero"},
        {"field wider than the records",
         [](std::string& t, const std::string& field) {
             // Offset 16 of a descriptor is the field's width. Setting it to 255 without touching
             // the record length leaves the widths and the record length in disagreement.
             t[descriptorOf(t, field) + 16] = static_cast<char>(255);
         },
         "no coincide con la de los campos"},
        {"field and record widened together past the file",
         [](std::string& t, const std::string& field) {
             // Widens the field and the record length by the same amount, so the two still agree
             // but the records no longer fit the file; a width of 4 grows by 251, and a record
             // length of 30 becomes 281.
             const std::size_t at = descriptorOf(t, field);
             const int grow = 255 - static_cast<std::uint8_t>(t[at + 16]);
             t[at + 16] = static_cast<char>(255);
             put16(t, 10, static_cast<std::uint16_t>(recordLength(t) + grow));
         },
         "no cabe en el archivo"},
        {"record length zero", [](std::string& t, const std::string&) { put16(t, 10, 0); },
         "la longitud de registro (0) no es válida"},
        {"a field the import reads is missing",
         [](std::string& t, const std::string& field) {
             // Clears the 11-byte name and then writes "ZZZZ" at its start, so the name reads
             // "ZZZZ". The rest of the descriptor keeps its type and width, and only the field's
             // name is lost.
             const std::size_t at = descriptorOf(t, field);
             std::fill(t.begin() + static_cast<std::ptrdiff_t>(at),
                       t.begin() + static_cast<std::ptrdiff_t>(at + 11), '\0');
             t.replace(at, 4, "ZZZZ");
         },
         "no tiene el campo"},
        {"not a dBase file", [](std::string& t, const std::string&) { t[0] = 0x7F; },
         "no es una tabla dBase"},
    };
    return list;
}

// `SetUp` creates both folders, copies the sample document and exports it into `work_`, then
// writes the demo solution into `work_`. Last it writes a placeholder result that every damaged
// import must leave as it is.
class DamagedTables : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(work_);
        fs::create_directory(docs_);
        writeFile(document_, readFile(sourceDir() / "samples" / "ies-sierra-de-la-vega.xml"));
        exporter::runExport(document_, work_);
        demo::writeDemoSolution(disk(), work_);
        writeFile(result_, "earlier result");
    }

    // Declared first because members are initialised in declaration order: `work_` and `docs_` are
    // built on `dir_`, `document_` on `docs_`, and `result_` on `document_`.
    TempDir dir_;
    fs::path work_ = dir_ / "HTEMP";
    fs::path docs_ = dir_ / "quelva";
    fs::path document_ = docs_ / "sierra.xml";
    fs::path result_ = importer::resultPathFor(document_);
};

TEST_F(DamagedTables, TheImportNamesTheFileAndTheProblem) {
    struct Target {
        WorkTable table;
        const char* field;  // one that the import reads
    };
    // One table the import reads per entry, each paired with a field it reads from that table, so
    // the damages that need a field have one to work on.
    const Target targets[] = {{WorkTable::Soluc, "PROF"},
                              {WorkTable::Proft, "X_EMPLEADO"},
                              {WorkTable::Grupost, "ABREV"},
                              {WorkTable::Asigt, "CASIG"},
                              {WorkTable::Diashorast, "DIHO"}};
    for (const auto& target : targets) {
        const fs::path file = data::tableFile(work_, target.table);
        const std::string intact = readFile(file);
        // Every table needs more than one record, or damages such as the cut through the records
        // could leave the bytes unchanged.
        ASSERT_GT(recordCount(intact), 1u) << file << " needs records for every damage";
        for (const auto& damage : damages()) {
            SCOPED_TRACE(file.filename().string() + ", " + damage.what);
            // Each damage starts from a fresh copy of the intact bytes.
            std::string damaged = intact;
            damage.apply(damaged, target.field);
            // A damage that changed nothing would let the import succeed on an intact table, and
            // the failure would then point at the wrong cause.
            ASSERT_NE(damaged, intact);
            writeFile(file, damaged);
            // Taken before the import, so the comparison below shows that a failed import leaves
            // every work table byte for byte as it was.
            const auto tables = snapshotFolder(work_);
            // Stays as it is when `runImport` returns normally, so the expectations below fail and
            // show that no error was raised.
            std::string message = "(no error)";
            try {
                importer::runImport(document_, work_);
            } catch (const Error& e) {
                message = e.what();
            }
            // `rfind` with position 0 matches only at the start, so the message must begin with
            // the damaged file's path and ": ".
            EXPECT_EQ(message.rfind(file.string() + ": ", 0), 0u) << message;
            EXPECT_NE(message.find(damage.problem), std::string::npos) << message;
            EXPECT_EQ(readFile(result_), "earlier result");
            EXPECT_EQ(snapshotFolder(work_), tables);
            // A leftover name containing ".tmp-" in the document folder counts as a failure.
            for (const auto& entry : fs::directory_iterator(docs_)) {
                EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos);
            }
        }
        // Restores the table before the next target, so each round damages exactly one table.
        writeFile(file, intact);
    }
    // With every table intact again the import must complete, which ties each failure above to its
    // damage rather than to the folder.
    EXPECT_EQ(importer::runImport(document_, work_).outcome, importer::ImportOutcome::Completed);
}

}  // namespace
}  // namespace thq::test
