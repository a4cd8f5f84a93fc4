// The record-by-record writer: the bytes of its tables, what the table engine and an
// independent dBase reader read back from them, continuing a table, and its errors.
#include "dbase/dbf_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "dbase/dbf_table.hpp"
#include "faulty_file_system.hpp"
#include "memory_file_system.hpp"
#include "os/platform_file.hpp"
#include "test_support.hpp"
#include "workfolder/table_layouts.hpp"

namespace thq::data {
namespace {

using test::disk;
using test::errorOf;
using test::readFile;
using test::runPython;
using test::TempDir;
using test::writeFile;

// Reads one byte as 0 to 255, with no sign extension for bytes of 0x80 and above; at() throws past
// the end.
unsigned byteAt(const std::string& bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes.at(at));
}

unsigned u16At(const std::string& bytes, std::size_t at) {
    return byteAt(bytes, at) | (byteAt(bytes, at + 1) << 8);
}

// Reads 32 bits little-endian from two 16-bit halves. For example, bytes 02 00 00 00 at offset 4
// give a record count of 2.
unsigned u32At(const std::string& bytes, std::size_t at) {
    return u16At(bytes, at) | (u16At(bytes, at + 2) << 16);
}

// ---------------------------------------------------------------------------------------
// Round trips: written here, read by the table engine

// "T0", "T1"...: appended rather than `"T" + std::to_string(i)`, which GCC 12 warns about
// (a false -Wrestrict positive when optimising).
std::string textField(std::size_t i) {
    std::string name = "T";
    name += std::to_string(i);
    return name;
}

TEST(DbfRoundTrip, TextsAreCutToTheWidthAndLoseOnlyTrailingBlanks) {
    struct Case {
        int width;
        std::string written;
        std::string readBack;
    };
    // Each case gets its own field of the given width, so all seven values share one record. In
    // the second case, "ABC DEFG" cut to 4 bytes is "ABC ", and reading drops that trailing blank.
    const std::vector<Case> cases = {
        {8, "ABCDEFGHIJ", "ABCDEFGH"},        // cut to the width
        {4, "ABC DEFG", "ABC"},               // the cut leaves a trailing blank
        {6, "  AB", "  AB"},                  // leading blanks stay
        {5, "", ""},                          // empty
        {5, "A B  ", "A B"},                  // inner blank stays, trailing ones go
        {3, "\xD1\xE1\xFC", "\xD1\xE1\xFC"},  // Windows-1252 bytes pass untouched
        {1, "XY", "X"},
    };
    // Written and read back in memory: the format is what is tested, not the disk.
    test::MemoryFileSystem files;
    std::vector<FieldSpec> fields;
    // Adds field names T0 to T6, one per case, in case order.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        fields.push_back({textField(i), FieldType::Text, cases[i].width});
    }
    const std::filesystem::path file = "TEXTS.DBF";
    {
        DbfWriter table(files, file, fields);
        table.append();
        for (std::size_t i = 0; i < cases.size(); ++i) {
            table.setText(textField(i), cases[i].written);
        }
        table.post();
        table.close();
    }
    DbfTable table(files, file);
    table.open();
    ASSERT_EQ(table.recordCount(), 1u);
    table.first();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE("width " + std::to_string(cases[i].width) + " '" + cases[i].written + "'");
        EXPECT_EQ(table.text(textField(i)), cases[i].readBack);
        // The descriptor keeps the width that was asked for, with type 'C' for text.
        EXPECT_EQ(table.fields()[i].width, cases[i].width);
        EXPECT_EQ(table.fields()[i].type, 'C');
    }
}

TEST(DbfRoundTrip, NumbersIntegersAndLogicals) {
    struct Case {
        std::optional<double> number;
        std::optional<double> integer;
        std::optional<bool> logical;
        std::string numberText;
        std::int32_t numberAsInteger;
        std::string integerText;
        std::string logicalText;
        std::string numberBytes;  // as the file holds it, 18 wide
    };
    // Numbers are written 18 wide with 4 decimals and read as text without trailing zeros.
    // integer() rounds halves to even (2.5 to 2, 3.5 to 4, -2.5 to -2). 1234.56789 is stored as
    // 1234.5679. -0.00001 becomes 0.0000 with no minus sign. An unset number is 18 blanks, which
    // reads as empty text and as 0.
    const std::vector<Case> cases = {
        {3, 42, true, "3", 3, "42", "T", "            3.0000"},
        {2.5, -7, false, "2.5", 2, "-7", "F", "            2.5000"},
        {3.5, 0, {}, "3.5", 4, "0", "", "            3.5000"},
        {-2.5, -2147483648.0, true, "-2.5", -2, "-2147483648", "T", "           -2.5000"},
        {-60, 2147483647, {}, "-60", -60, "2147483647", "", "          -60.0000"},
        {1234.56789, {}, {}, "1234.5679", 1235, "", "", "         1234.5679"},
        {-0.00001, {}, {}, "0", 0, "", "", "            0.0000"},
        {{}, {}, {}, "", 0, "", "", "                  "},
    };
    // Written and read back in memory: the format is what is tested, not the disk.
    test::MemoryFileSystem files;
    const std::filesystem::path file = "NUMS.DBF";
    {
        DbfWriter table(files, file,
                        {{"NUM", FieldType::Number, 0},
                         {"INT", FieldType::Integer, 0},
                         {"LOG", FieldType::Logical, 0}});
        for (const auto& c : cases) {
            table.append();
            if (c.number) table.setNumber("NUM", *c.number);
            if (c.integer) table.setNumber("INT", *c.integer);
            if (c.logical) table.setLogical("LOG", *c.logical);
            // pendingNumber() reads the value set on the record not yet posted, or 0 when NUM was
            // left unset.
            EXPECT_EQ(table.pendingNumber("NUM"), c.number.value_or(0.0));
            table.post();
        }
        table.close();
    }
    const std::string bytes = files.read(file);
    const std::size_t headerLength = u16At(bytes, 8);
    const std::size_t recordLength = u16At(bytes, 10);
    // The record is the flag, NUM 18, INT 11 and LOG 1, which is 31 bytes.
    ASSERT_EQ(recordLength, 1u + 18 + 11 + 1);

    DbfTable table(files, file);
    table.open();
    ASSERT_EQ(table.recordCount(), cases.size());
    std::size_t i = 0;
    for (table.first(); !table.eof(); table.next(), ++i) {
        const Case& c = cases.at(i);
        SCOPED_TRACE("case " + std::to_string(i));
        EXPECT_EQ(table.text("NUM"), c.numberText);
        EXPECT_EQ(table.integer("NUM"), c.numberAsInteger);
        EXPECT_EQ(table.text("INT"), c.integerText);
        EXPECT_EQ(table.integer("INT"), c.integer ? static_cast<std::int32_t>(*c.integer) : 0);
        EXPECT_EQ(table.text("LOG"), c.logicalText);
        // The +1 skips the record's deletion flag byte to reach NUM.
        EXPECT_EQ(bytes.substr(headerLength + i * recordLength + 1, 18), c.numberBytes);
    }
    // Confirms that the scan saw exactly eight records.
    EXPECT_EQ(i, cases.size());
}

TEST(DbfRoundTrip, ValuesTooWideForANumericFieldNameTheFileAndField) {
    TempDir dir;
    const auto file = dir / "PROFT.DBF";
    // DNI in this layout is numeric and 11 wide, with no decimals.
    DbfWriter writer(disk(), file, layoutOf(WorkTable::Proft).fields);
    writer.append();
    // 1e11 and -1e10 each need 12 characters, and NaN and infinity have no digits to write. Each
    // is refused with the path and the field named.
    for (double value : {1e11, -1e10, std::nan(""), HUGE_VAL}) {
        std::string message = errorOf([&] { writer.setNumber("DNI", value); });
        EXPECT_EQ(message.rfind(file.string() + ": ", 0), 0u) << message;
        EXPECT_NE(message.find("«DNI»"), std::string::npos) << message;
    }
    // A refused setNumber leaves the record in progress usable, so this value still posts.
    writer.setNumber("DNI", -9999999999.0);  // 11 characters: fits
    writer.post();
    writer.close();
    DbfTable table(disk(), file);
    table.open();
    table.first();
    EXPECT_EQ(table.text("DNI"), "-9999999999");
}

TEST(DbfWrite, HeaderAndRecordsHaveTheDbase3Layout) {
    TempDir dir;
    // Puts 5000 bytes of other data under the same name. The size check below shows the new table
    // replaced them rather than keeping their tail.
    writeFile(dir / "PROFT.DBF", std::string(5000, 'x'));  // replaced by the new table
    const auto& layout = layoutOf(WorkTable::Proft);
    const auto file = tableFile(dir.path(), WorkTable::Proft);
    {
        DbfWriter table(disk(), file, layout.fields);
        for (const char* abbreviation : {"AB", "CD"}) {
            table.append();
            table.setText("ABREV", abbreviation);
            table.setNumber("DNI", 12);
            table.post();
        }
        table.close();
    }
    const std::string bytes = readFile(file);
    const std::size_t fieldCount = layout.fields.size();
    // The header is 32 bytes, plus 32 per descriptor, plus the 0x0D terminator. The record is the
    // flag plus the listed widths, 116 bytes in all.
    const std::size_t headerLength = 32 + 32 * fieldCount + 1;
    const std::size_t recordLength = 1 + 4 + 40 + 40 + 11 + 10 + 10;

    // Bytes 1 to 3 hold the day of writing as years since 1900, month and day, so they are
    // compared with today's local date.
    const platform::CalendarDate today = platform::localToday();
    EXPECT_EQ(byteAt(bytes, 0), 0x03u);
    EXPECT_EQ(byteAt(bytes, 1), static_cast<unsigned>(today.year - 1900));
    EXPECT_EQ(byteAt(bytes, 2), static_cast<unsigned>(today.month));
    EXPECT_EQ(byteAt(bytes, 3), static_cast<unsigned>(today.day));
    // The record count is 2, stored little-endian at offset 4.
    EXPECT_EQ(u32At(bytes, 4), 2u);
    EXPECT_EQ(u16At(bytes, 8), headerLength);
    EXPECT_EQ(u16At(bytes, 10), recordLength);
    EXPECT_EQ(byteAt(bytes, 28), 0u);
    EXPECT_EQ(byteAt(bytes, 29), 0x57u);
    // DNI, the fourth field: "DNI" NUL-padded to 11, 'N', width 11, no decimals.
    const std::string dni = bytes.substr(32 + 32 * 3, 32);
    // Names are padded with NULs to 11 bytes. The explicit length of 11 keeps the embedded NULs
    // inside the std::string.
    EXPECT_EQ(dni.substr(0, 11), std::string("DNI\0\0\0\0\0\0\0\0", 11));
    EXPECT_EQ(dni[11], 'N');
    // Each 32-byte descriptor holds the width at byte 16 and the decimals at byte 17.
    EXPECT_EQ(byteAt(dni, 16), 11u);
    EXPECT_EQ(byteAt(dni, 17), 0u);
    EXPECT_EQ(byteAt(bytes, headerLength - 1), 0x0Du);
    // The one byte after the records is the 0x1A end marker checked below.
    ASSERT_EQ(bytes.size(), headerLength + 2 * recordLength + 1);
    // A blank flag marks a live record, followed by "AB" padded with blanks to ABREV's width of 4.
    EXPECT_EQ(bytes.substr(headerLength, 5), " AB  ");
    // DNI follows the flag, ABREV and two 40-wide fields, and sits right-aligned in its 11 bytes.
    EXPECT_EQ(bytes.substr(headerLength + 1 + 4 + 80, 11), "         12");
    EXPECT_EQ(bytes[headerLength + recordLength], ' ');
    EXPECT_EQ(byteAt(bytes, bytes.size() - 1), 0x1Au);

    // The name is used exactly as given.
    std::vector<std::string> names;
    // After close the folder holds only the table, under exactly the given name.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"PROFT.DBF"});
}

TEST(DbfWrite, FailedWriteReportsTheFile) {
    TempDir dir;
    const auto file = dir / "CURSOST.DBF";
    // Writes go through FaultyFileSystem, so a failure can be armed for chosen calls.
    test::FaultyFileSystem files;
    DbfWriter table(files, file, layoutOf(WorkTable::Cursost).fields);
    table.append();
    table.setText("ABREV", "1A");
    table.post();

    // The records' write fails as on a full disk.
    std::string message;
    {
        // The fault is armed only inside this block, with ENOSPC as its error. close() is where
        // the failed write of the posted record must be reported.
        test::ArmedFault fault(files, 1, ENOSPC);
        message = errorOf([&] { table.close(); });
    }
    // Only the start of the message is checked: the path, then "no se puede escribir: ". The text
    // after that is left open.
    EXPECT_EQ(message.rfind(test::utf8(file) + ": no se puede escribir: ", 0), 0u) << message;
}

TEST(DbfWrite, UnknownFieldsAndMissingFoldersAreNamed) {
    TempDir dir;
    const auto file = dir / "PROFT.DBF";
    DbfWriter table(disk(), file, layoutOf(WorkTable::Proft).fields);
    table.append();
    EXPECT_EQ(errorOf([&] { table.setText("XYZ", "1"); }),
              file.string() + ": la tabla no tiene el campo «XYZ»");
    EXPECT_EQ(errorOf([&] {
                  // Constructing a writer in a folder that does not exist throws at once, naming
                  // the full path.
                  DbfWriter(disk(), dir / "NOFOLDER" / "PROFT.DBF",
                            layoutOf(WorkTable::Proft).fields);
              }),
              (dir / "NOFOLDER" / "PROFT.DBF").string() + ": la carpeta no existe");
}

// ---------------------------------------------------------------------------------------
// Read by an independent dBase reader

// A text value for field `index` of record `row`, exercising blanks and accented bytes.
std::string sampleText(int row, std::size_t index, int width) {
    // Row 0 gives a leading blank, the byte 0xD1 and an inner double blank (" \xD1a3  z" for field
    // 3). Row 1 ends in a blank ("Q21 " for field 3). The literal is split so the hex escape stops
    // at D1. The value is then cut to the field's width.
    std::string value = row == 0 ? " \xD1"
                                   "a" +
                                       std::to_string(index) + "  z"
                                 : "Q" + std::to_string(index * 7) + " ";
    return value.substr(0, static_cast<std::size_t>(width));
}

TEST(DbfInterop, DbfreadReadsEveryWorkTableWeWrite) {
    TH_REQUIRE_PYTHON_READERS();
    // The reader prints one name:type:length:decimals line, then each record's values through
    // ascii(). After cp1252 decoding, ascii() shows 0xD1 as \xd1 and quotes texts with single
    // quotes.
    static const char* kReader = R"(
import sys, dbfread
t = dbfread.DBF(sys.argv[1], encoding='cp1252', char_decode_errors='strict')
print(' '.join('%s:%s:%d:%d' % (f.name, f.type, f.length, f.decimal_count) for f in t.fields))
for r in t:
    print('|'.join(ascii(v) for v in r.values()))
)";
    TempDir dir;
    // Checks every exported table plus Soluc.
    std::vector<WorkTable> tables(exportTables().begin(), exportTables().end());
    tables.push_back(WorkTable::Soluc);
    for (WorkTable which : tables) {
        const auto& layout = layoutOf(which);
        SCOPED_TRACE(std::string(layout.name));
        const auto file = tableFile(dir.path(), which);
        std::string expectedFields;
        std::vector<std::string> expectedRows;
        {
            DbfWriter table(disk(), file, layout.fields);
            for (int row = 0; row < 2; ++row) {
                table.append();
                std::string line;
                for (std::size_t i = 0; i < layout.fields.size(); ++i) {
                    const FieldSpec& definition = layout.fields[i];
                    if (i > 0) line += "|";
                    switch (definition.type) {
                        case FieldType::Text: {
                            std::string value = sampleText(row, i, definition.width);
                            table.setText(definition.name, value);
                            // The expected text drops trailing blanks, so an all-blank value is
                            // shown as ''.
                            auto end = value.find_last_not_of(' ');
                            value = end == std::string::npos ? "" : value.substr(0, end + 1);
                            std::string shown;
                            for (unsigned char c : value) {
                                char hex[8];
                                // Bytes below 0x80 appear as themselves and others as \x plus two
                                // lowercase hex digits, the form ascii() prints for 0xD1.
                                std::snprintf(hex, sizeof hex, c < 0x80 ? "%c" : "\\x%02x", c);
                                shown += hex;
                            }
                            line += "'" + shown + "'";
                            break;
                        }
                        case FieldType::Integer:
                            table.setNumber(definition.name, row == 0 ? -123 : 45);
                            line += row == 0 ? "-123" : "45";
                            break;
                        case FieldType::Number:
                            // Row 1 leaves the number unset, and the reader is expected to show
                            // that as None.
                            if (row == 0) table.setNumber(definition.name, 2.5);
                            line += row == 0 ? "2.5" : "None";
                            break;
                        case FieldType::Logical:
                            table.setLogical(definition.name, row == 0);
                            line += row == 0 ? "True" : "False";
                            break;
                    }
                }
                table.post();
                expectedRows.push_back(line);
            }
            table.close();
            // fields() is read after close() and gives the descriptors the writer put in the
            // header.
            for (const auto& field : table.fields()) {
                if (!expectedFields.empty()) expectedFields += " ";
                expectedFields += field.name + ":" + field.type + ":" +
                                  std::to_string(field.width) + ":" +
                                  std::to_string(field.decimals);
            }
        }
        std::string expectedOutput = expectedFields + "\n";
        for (const auto& line : expectedRows) expectedOutput += line + "\n";

        std::string layoutFields;
        for (const auto& definition : layout.fields) {
            if (!layoutFields.empty()) layoutFields += " ";
            // Rebuilds the expected descriptors from the layout alone. Text keeps its width,
            // integers become N of width 11, numbers N 18 with 4 decimals, and logicals L 1. A
            // writer whose header disagrees fails here before the reader runs.
            int width = definition.type == FieldType::Text      ? definition.width
                        : definition.type == FieldType::Integer ? 11
                        : definition.type == FieldType::Number  ? 18
                                                                : 1;
            layoutFields += definition.name + ":" +
                            (definition.type == FieldType::Text      ? "C"
                             : definition.type == FieldType::Logical ? "L"
                                                                     : "N") +
                            ":" + std::to_string(width) + ":" +
                            (definition.type == FieldType::Number ? "4" : "0");
        }
        EXPECT_EQ(expectedFields, layoutFields);

        auto result = runPython(kReader, {file.string()});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, expectedOutput);
    }
}

// ---------------------------------------------------------------------------------------
// Continuing a table, refusals

const std::vector<FieldSpec> kFields = {
    {"CODIGO", FieldType::Text, 4},     {"NOMBRE", FieldType::Text, 12},
    {"HORAS", FieldType::Number, 0},    {"DNI", FieldType::Integer, 0},
    {"ESTAREA", FieldType::Logical, 0},
};

// One record's values, set through either engine's setters.
struct Values {
    std::string code;
    std::string name;
    std::optional<double> hours;  // set as a number
    std::string dni;              // set as text (blank, digits)
    // Leaving task unset keeps the logical blank, which reads back as empty.
    std::optional<bool> task;
};

// In the second record, "LENGUA" is cut to CODIGO's 4 bytes and the long name to NOMBRE's 12. In
// the third, a DNI of two blanks is accepted and reads as empty.
const std::vector<Values> kRecords = {
    {"MAT", "Matemáticas I", 4, "12345678", false},
    {"LENGUA", "Lengua castellana y literatura", 2.5, "", true},  // both texts cut
    {"", "", std::nullopt, "  ", std::nullopt},                   // all empty
    {"A'B", "O'Neill", -3, "-7", true},
};

// Works with any table type that has these setters. An unset optional skips its setter, so that
// field stays blank.
template <typename Table>
void fill(Table& table, const Values& values) {
    table.append();
    table.setText("CODIGO", values.code);
    table.setText("NOMBRE", values.name);
    if (values.hours) table.setNumber("HORAS", *values.hours);
    table.setText("DNI", values.dni);
    if (values.task) table.setLogical("ESTAREA", *values.task);
    table.post();
}

// Continued after its last record, as the task step continues the subjects' catalogue: the
// same file as one written whole.
TEST(DbfWriter, AContinuedTableIsTheTableWrittenWhole) {
    TempDir dir;
    DbfWriter whole(disk(), dir / "WHOLE.DBF", kFields);
    for (const auto& values : kRecords) fill(whole, values);
    // The whole table has five records: the four, then the first one again.
    fill(whole, kRecords[0]);
    whole.close();

    DbfWriter writer(disk(), dir / "WRITER.DBF", kFields);
    for (const auto& values : kRecords) fill(writer, values);
    // recordCount() counts the records posted so far.
    EXPECT_EQ(writer.recordCount(), kRecords.size());
    writer.close();
    auto more = DbfWriter::appendTo(disk(), dir / "WRITER.DBF");
    // appendTo reports the four records already in the file before anything is added.
    EXPECT_EQ(more.recordCount(), kRecords.size());
    fill(more, kRecords[0]);
    more.close();
    // The comparison is byte for byte, so it covers the header too, record count of 5 included.
    EXPECT_EQ(readFile(dir / "WRITER.DBF"), readFile(dir / "WHOLE.DBF"));

    DbfTable table(disk(), dir / "WRITER.DBF");
    table.open(OpenMode::ReadOnly);
    std::vector<std::string> read;
    for (table.first(); !table.eof(); table.next()) {
        read.push_back(table.text("CODIGO") + "|" + table.text("NOMBRE") + "|" +
                       table.text("HORAS") + "|" + table.text("DNI") + "|" + table.text("ESTAREA"));
    }
    // NOMBRE's 12 bytes end the first name at "Matemáticas" and the second at "Lengua caste".
    // Blank fields read as empty, so the all-empty record shows only the four bars.
    EXPECT_EQ(read, (std::vector<std::string>{
                        "MAT|Matemáticas|4|12345678|F", "LENG|Lengua caste|2.5||T", "||||",
                        "A'B|O'Neill|-3|-7|T", "MAT|Matemáticas|4|12345678|F"}));
}

TEST(DbfWriter, RefusesWhatItCannotWriteNamingTheFile) {
    TempDir dir;
    DbfWriter writer(disk(), dir / "T.DBF", kFields);
    const std::string file = (dir / "T.DBF").string() + ": ";
    // The cases run in order on one writer. The first finds no record in progress, the second
    // starts one with append(), and the rest act on that record. Field indexes are zero-based but
    // messages count from 1, so index 5, one past the fifth field, is "número 6". 50,000,000
    // records of 47 bytes make 2,350,000,000 bytes, shown as 2242 MB, which is over 2048.
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[&] { writer.setText("CODIGO", "x"); }, "no hay ningún registro nuevo en curso"},
        {[&] {
             writer.append();
             writer.setText("FALTA", "x");
         },
         "la tabla no tiene el campo «FALTA»"},
        {[&] { writer.setText("DNI", "12a"); },
         "el valor '12a' no es un número para el campo «DNI»"},
        {[&] { writer.setText("ESTAREA", "si"); },
         "el valor 'si' no es lógico para el campo «ESTAREA»"},
        {[&] { writer.setNumber("DNI", 1e12); },
         "el valor 1e+12 no cabe en el campo «DNI» (ancho 11)"},
        {[&] { writer.setNumber("NOMBRE", 1); }, "el campo «NOMBRE» no es numérico"},
        {[&] { writer.setTextAt(5, "x"); }, "la tabla no tiene el campo número 6"},
        {[&] { writer.expectRecords(50'000'000); },
         "la tabla tendría 50000000 registros de 47 bytes (2242 MB), más de los 2048 MB que "
         "admite un archivo dBase"},
    };
    // Each message is compared whole, path prefix included.
    for (const auto& [action, problem] : cases) {
        EXPECT_EQ(errorOf(action), file + problem);
    }
    // Index 2 is HORAS, the third field.
    writer.setNumberAt(2, 2.5);
    EXPECT_EQ(writer.pendingNumber("HORAS"), 2.5);
    // 1,000,000 records of 47 bytes, about 45 MB, stay under the limit and are accepted.
    writer.expectRecords(1'000'000);
    writer.post();
    writer.close();
    // Reading by index is bounded the same way.
    DbfTable table(disk(), dir / "T.DBF");
    table.open(OpenMode::ReadOnly);
    table.first();
    // fieldIndex() finds HORAS from "horas", so the lookup ignores case.
    EXPECT_EQ(table.textAt(table.fieldIndex("horas")), "2.5");
    EXPECT_EQ(errorOf([&] { (void)table.textAt(5); }),
              file + "la tabla no tiene el campo número 6");
    EXPECT_EQ(errorOf([&] { (void)table.integerAt(5); }),
              file + "la tabla no tiene el campo número 6");
    // appendTo on a file that does not exist throws instead of creating it.
    EXPECT_EQ(errorOf([&] { (void)DbfWriter::appendTo(disk(), dir / "NO.DBF"); }),
              (dir / "NO.DBF").string() + ": la tabla no existe");
}

}  // namespace
}  // namespace thq::data
