// The dBase table engine: tables written by independent dBase tools, navigation, share
// modes, malformed files, large tables. (Tables written by our writer: dbf_writer_test.)
#include "dbase/dbf_table.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "dbase/dbf_writer.hpp"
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

// Reads one byte as a value from 0 to 255. Going through unsigned char keeps bytes such as 0xD1
// from turning negative, and at() throws std::out_of_range rather than reading past the string.
unsigned byteAt(const std::string& bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes.at(at));
}

// Reads 16 bits little-endian, the order dBase header fields use. For example, bytes 0x61 0x00 at
// offset 8 give a header length of 97.
unsigned u16At(const std::string& bytes, std::size_t at) {
    return byteAt(bytes, at) | (byteAt(bytes, at + 1) << 8);
}

// Writes 16 bits little-endian, and only the low 16 bits of value reach the bytes. For example,
// putU16(b, 8, 5000) stores 0x88 and then 0x13.
void putU16(std::string& bytes, std::size_t at, unsigned value) {
    bytes.at(at) = static_cast<char>(value & 0xFF);
    bytes.at(at + 1) = static_cast<char>(value >> 8);
}

// Writes 32 bits as two little-endian halves, low half first. So 500 becomes 0xF4 0x01 0x00 0x00,
// and 0xFFFFFFFF becomes four 0xFF bytes.
void putU32(std::string& bytes, std::size_t at, unsigned value) {
    putU16(bytes, at, value & 0xFFFF);
    putU16(bytes, at + 2, value >> 16);
}

// Every live record of a table as field texts, in scan order.
std::vector<std::vector<std::string>> scan(DbfTable& table, const std::vector<std::string>& names) {
    // Starts again from first(), so any earlier position of the table is lost. Deleted records
    // never appear, because next() passes over them.
    std::vector<std::vector<std::string>> rows;
    for (table.first(); !table.eof(); table.next()) {
        std::vector<std::string> row;
        for (const auto& name : names) row.push_back(table.text(name));
        rows.push_back(row);
    }
    return rows;
}

// Writes a table with these fields, each of its records filled by `fill` (append, setters).
std::filesystem::path writeTable(const std::filesystem::path& file,
                                 const std::vector<FieldSpec>& fields,
                                 const std::vector<std::function<void(DbfWriter&)>>& fill = {}) {
    // Each fill function runs between append() and post(), so it only has to set fields. An empty
    // fill leaves a table with a header and no records. Returning the path lets a caller write and
    // name the table in one expression.
    DbfWriter writer(disk(), file, fields);
    for (const auto& record : fill) {
        writer.append();
        record(writer);
        writer.post();
    }
    writer.close();
    return file;
}

// ---------------------------------------------------------------------------------------
// Interoperability with independent dBase tools

// Writes a dBase III table with python's `dbf` package: fields NAME C(10), HORAS N(8,2),
// DNI N(11,0), ACTIVO L, FECHA D; five records, the second deleted.
void writeWithPythonDbf(const std::filesystem::path& file) {
    // The script gets the output path as sys.argv[1]. The dict append sets only NAME and leaves
    // the other four fields blank. Deleting t[1] marks GONE, which every reader must then skip.
    static const char* kWriter = R"(
import sys, dbf
t = dbf.Table(sys.argv[1], 'NAME C(10); HORAS N(8,2); DNI N(11,0); ACTIVO L; FECHA D',
              dbf_type='db3', codepage='cp1252')
t.open(dbf.READ_WRITE)
t.append(("O'NE", 3, 12, True, dbf.Date(2024, 5, 17)))
t.append(('GONE', 2.5, 1, False, None))
t.append({'name': 'EMPTY'})
t.append(('\xd1and\xfa', 2.5, -60, False, None))
t.append(('LAST', 3.5, 7, None, None))
dbf.delete(t[1])
t.close()
)";
    auto result = runPython(kWriter, {file.string()});
    // A non-zero exit status reports the script's stderr text.
    ASSERT_EQ(result.exitCode, 0) << result.err;
}

// These are the field names in the order the script declared them; scan() returns values in this
// order.
const std::vector<std::string> kPythonFields = {"NAME", "HORAS", "DNI", "ACTIVO", "FECHA"};
// These are the expected texts of the four live records. Numeric fields lose trailing zeros (3
// reads "3"), blank fields read as empty, logicals read T or F, and the date reads as YYYYMMDD.
// The first text is split after "\xD1" because a hex escape would otherwise swallow the "a" that
// follows as one more hex digit.
const std::vector<std::vector<std::string>> kPythonRows = {
    {"O'NE", "3", "12", "T", "20240517"},
    {"EMPTY", "", "", "", ""},
    {"\xD1"
     "and\xFA",
     "2.5", "-60", "F", ""},
    {"LAST", "3.5", "7", "", ""},
};

TEST(DbfInterop, ReadsDbase3TablesWrittenByPythonDbfWithTheIndexFlag) {
    TH_REQUIRE_PYTHON_READERS();
    TempDir dir;
    auto file = dir / "SOLUC.DBF";
    writeWithPythonDbf(file);
    std::string bytes = readFile(file);
    bytes[28] = 0x01;  // the production-index flag, as on the timetable program's tables
    writeFile(file, bytes);

    DbfTable table(disk(), file);
    table.open(OpenMode::Exclusive);
    // recordCount() counts only live records: five were appended and one was deleted.
    EXPECT_EQ(table.recordCount(), 4u);
    EXPECT_EQ(scan(table, kPythonFields), kPythonRows);
    std::vector<std::int32_t> hours;
    // integer() turns the numeric text into a whole number, with halves going to the even
    // neighbour. So 3 gives 3, the blank field gives 0, 2.5 gives 2 and 3.5 gives 4.
    for (table.first(); !table.eof(); table.next()) hours.push_back(table.integer("HORAS"));
    EXPECT_EQ(hours, (std::vector<std::int32_t>{3, 0, 2, 4}));
    const auto& fields = table.fields();
    ASSERT_EQ(fields.size(), 5u);
    // The descriptor comes back as stored: HORAS N(8,2) keeps type 'N', width 8 and 2 decimals.
    EXPECT_EQ(fields[1].type, 'N');
    EXPECT_EQ(fields[1].width, 8);
    EXPECT_EQ(fields[1].decimals, 2);
    EXPECT_EQ(fields[4].type, 'D');
}

TEST(DbfInterop, ReadsDbase4VersionBytes) {
    TH_REQUIRE_PYTHON_READERS();
    TempDir dir;
    auto file = dir / "D4.DBF";
    writeWithPythonDbf(file);
    const std::string original = readFile(file);
    // Each value replaces only byte 0 of a fresh copy of the script's file, so a failure can only
    // come from how that byte is checked. SCOPED_TRACE prints the byte as a number instead of a
    // raw char.
    for (unsigned char version : {0x8B, 0x83, 0x8E}) {
        SCOPED_TRACE(static_cast<int>(version));
        std::string bytes = original;
        bytes[0] = static_cast<char>(version);
        writeFile(file, bytes);
        DbfTable table(disk(), file);
        table.open();
        EXPECT_EQ(scan(table, kPythonFields), kPythonRows);
    }
}

TEST(DbfInterop, ReadsVisualFoxProTablesWithIntegerFieldsAndBacklink) {
    TH_REQUIRE_PYTHON_READERS();
    static const char* kWriter = R"(
import sys, dbf
t = dbf.Table(sys.argv[1], 'NAME C(6); CNT I; H N(8,2)', dbf_type='vfp', codepage='cp1252')
t.open(dbf.READ_WRITE)
t.append(('AB', -70000, 1.25))
t.append(('CD', -70000, None))
t.append(('EF', 2147483646, 10))
dbf.delete(t[0])
t.close()
)";
    TempDir dir;
    auto file = dir / "VFP.DBF";
    auto result = runPython(kWriter, {file.string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::string bytes = readFile(file);
    ASSERT_EQ(byteAt(bytes, 0), 0x30u);
    // The header length counts three 32-byte field descriptors plus 263 bytes beyond the
    // terminator. The rows below therefore read right only if records are located from the stored
    // length rather than from the field count.
    ASSERT_EQ(u16At(bytes, 8), 32u + 3 * 32 + 1 + 263);

    DbfTable table(disk(), file);
    table.open();
    // AB was deleted and CD's blank H reads as empty. CNT holds type-I integers that read back
    // signed, from -70000 up to 2147483646.
    EXPECT_EQ(
        scan(table, {"NAME", "CNT", "H"}),
        (std::vector<std::vector<std::string>>{{"CD", "-70000", ""}, {"EF", "2147483646", "10"}}));
    // first() lands on CD, the first live record, not on physical record 0.
    table.first();
    EXPECT_EQ(table.integer("CNT"), -70000);
}

// ---------------------------------------------------------------------------------------
// Navigation

class DbfScan : public ::testing::Test {
protected:
    // Builds six Soluc records whose DIA is the number of records already posted, 0 to 5, because
    // recordCount() leaves out the record still in progress. The PROF values vary in case, quotes
    // and trailing blanks.
    void SetUp() override {
        DbfWriter table(disk(), dir_ / "SOLUC.DBF", layoutOf(WorkTable::Soluc).fields);
        for (const char* prof : {"O'NE", "o'ne", "ONE", "TWO", "O'NE", "ONE "}) {
            table.append();
            table.setText("PROF", prof);
            table.setNumber("DIA", static_cast<double>(table.recordCount()));
            table.post();
        }
        table.close();
        file_ = dir_ / "SOLUC.DBF";
        // Mark the record with DIA 2 (ONE) deleted, as another program would.
        std::string bytes = readFile(file_);
        std::size_t headerLength = u16At(bytes, 8);
        std::size_t recordLength = u16At(bytes, 10);
        // Each record starts with its deletion flag byte. Writing '*' at the start of physical
        // record 2 deletes it without touching its data. The offsets come from header bytes 8 and
        // 10, so the layout's field widths need not be known here.
        bytes[headerLength + 2 * recordLength] = '*';
        writeFile(file_, bytes);
    }

    // Does not call first(), so it collects DIA from wherever the table stands up to eof.
    std::vector<std::string> visitedDays(DbfTable& table) {
        std::vector<std::string> days;
        for (; !table.eof(); table.next()) days.push_back(table.text("DIA"));
        return days;
    }

    TempDir dir_;
    std::filesystem::path file_;
};

TEST_F(DbfScan, DeletedRecordsAreInvisibleAndEofFollowsTheLastRecord) {
    DbfTable table(disk(), file_);
    table.open();
    EXPECT_EQ(table.recordCount(), 5u);
    table.first();
    // DIA 2 was deleted in SetUp, so the scan goes from 1 straight to 3.
    EXPECT_EQ(visitedDays(table), (std::vector<std::string>{"0", "1", "3", "4", "5"}));
    EXPECT_TRUE(table.eof());
    table.next();  // staying past the end
    EXPECT_TRUE(table.eof());
    table.first();
    EXPECT_FALSE(table.eof());
    // currentRecordNumber() is zero-based and counts physical records, deleted ones included.
    EXPECT_EQ(table.currentRecordNumber(), 0u);
    table.next();
    table.next();
    table.next();
    EXPECT_EQ(table.currentRecordNumber(), 4u);  // physical number, past the deleted one
}

TEST_F(DbfScan, EmptyTableIsAtEofAtOnce) {
    auto empty = writeTable(dir_ / "EMPTY.DBF", layoutOf(WorkTable::Soluc).fields);
    DbfTable table(disk(), empty);
    table.open();
    // A table with no records is at eof straight after open(), even before first() is called.
    EXPECT_TRUE(table.eof());
    table.first();
    EXPECT_TRUE(table.eof());
    EXPECT_EQ(table.recordCount(), 0u);
    // Reading a field when there is no current record throws. Only the message's path prefix is
    // checked.
    EXPECT_NE(errorOf([&] { (void)table.text("PROF"); }).find(empty.string() + ": "),
              std::string::npos);
}

// ---------------------------------------------------------------------------------------
// Share modes

TEST(DbfShare, TwoObjectsInOneProcessConflictLikeTwoPrograms) {
    // holder opens the file first and keeps it open, and opener tries second. conflicts says
    // whether the second open must be refused.
    struct Case {
        OpenMode holder;
        OpenMode opener;
        bool conflicts;
    };
    const std::vector<Case> cases = {
        {OpenMode::Exclusive, OpenMode::Exclusive, true},
        {OpenMode::Exclusive, OpenMode::Shared, true},
        {OpenMode::Shared, OpenMode::Exclusive, true},
        {OpenMode::Shared, OpenMode::Shared, false},
        // Readers keep writers out, and each other not.
        {OpenMode::ReadOnly, OpenMode::Exclusive, true},
        {OpenMode::Exclusive, OpenMode::ReadOnly, true},
        {OpenMode::ReadOnly, OpenMode::ReadOnly, false},
    };
    TempDir dir;
    auto file = writeTable(dir / "PROFT.DBF", layoutOf(WorkTable::Proft).fields);
    // holder and opener are destroyed at the end of each iteration, which closes them, so every
    // case starts with the file free.
    for (const auto& c : cases) {
        DbfTable holder(disk(), file);
        holder.open(c.holder);
        DbfTable opener(disk(), file);
        // errorOf returns the thrown message, or an empty string when nothing throws; the check
        // after the if relies on that.
        std::string message = errorOf([&] { opener.open(c.opener); });
        if (c.conflicts) {
            EXPECT_EQ(message, file.string() + ": está en uso por otro programa");
            EXPECT_FALSE(opener.isOpen());
            // Closing the holder must release its hold at once. The same opener object, after its
            // failed open, then succeeds in the same mode.
            holder.close();
            opener.open(c.opener);  // free again
        }
        EXPECT_EQ(message.empty(), !c.conflicts) << message;
        EXPECT_TRUE(opener.isOpen());
    }
}

// A table another user owns, on a read-only share or mount: reading needs read access alone.
TEST(DbfShare, ReadOnlyFilesOpenForReading) {
    TempDir dir;
    const auto folder = dir / "solo-lectura";
    std::filesystem::create_directory(folder);
    auto file = writeTable(folder / "SOLUC.DBF", layoutOf(WorkTable::Soluc).fields,
                           {[](DbfWriter& w) { w.setText("PROF", "ANA"); }});
    // The file is readable by everyone and writable by no one. The folder is writable only by its
    // owner, so another user can neither write the file nor replace it.
    std::filesystem::permissions(file, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
    std::filesystem::permissions(
        folder, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                    std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                    std::filesystem::perms::others_exec);
    // The lambda's findings come back as one string. It holds each PROF value followed by ';',
    // then either "may write" or the error from the exclusive open.
    const std::string answer = test::runWithoutPrivileges([&] {
        std::string seen;
        DbfTable reader(disk(), file);
        reader.open(OpenMode::ReadOnly);
        for (reader.first(); !reader.eof(); reader.next()) seen += reader.text("PROF") + ";";
        reader.close();  // so that only the file's permissions stand in a writer's way
        // A user whom permissions do not bind (the superuser of wine's Windows) may write.
        if (std::ofstream(file, std::ios::binary | std::ios::app)) return seen + "may write";
        DbfTable writer(disk(), file);
        seen += errorOf([&] { writer.open(OpenMode::Exclusive); });
        return seen;
    });
    // Only the text up to the first ';' is checked, which is the single record's PROF.
    EXPECT_EQ(answer.substr(0, answer.find(';') + 1), "ANA;");
    // When the probe could append, permissions did not bind that user, so no refusal is expected.
    if (!answer.ends_with("may write")) {
        EXPECT_NE(answer.find(file.string() + ": no se puede abrir"), std::string::npos) << answer;
    }
}

TEST(DbfShare, CreateFailsWithoutTouchingATableInUse) {
    TempDir dir;
    auto file = writeTable(dir / "AULAT.DBF", layoutOf(WorkTable::Aulat).fields,
                           {[](DbfWriter& w) { w.setText("ABREV", "A1"); }});
    DbfTable holder(disk(), file);
    holder.open(OpenMode::Shared);
    const std::string before = readFile(file);

    // The writer's constructor, run on a table another object holds Shared, throws the in-use
    // error. The byte comparison below shows it did not truncate or rewrite the file first.
    EXPECT_EQ(errorOf([&] { DbfWriter(disk(), file, layoutOf(WorkTable::Aulat).fields); }),
              file.string() + ": está en uso por otro programa");
    EXPECT_EQ(readFile(file), before);
}

TEST(DbfShare, ExclusiveHolderInAnotherProcessBlocksOpening) {
    TempDir dir;
    auto file = writeTable(dir / "GRUPOST.DBF", layoutOf(WorkTable::Grupost).fields);
    {
        // holds() confirms the other process really has the file, so the refusals below are not
        // passing against a free file.
        test::HeldByAnotherProcess holder(file, "table-exclusive");
        ASSERT_TRUE(holder.holds());
        for (OpenMode mode : {OpenMode::Exclusive, OpenMode::Shared}) {
            DbfTable table(disk(), file);
            // Both Exclusive and Shared are refused while another process holds the file
            // exclusively.
            std::string message = errorOf([&] { table.open(mode); });
            EXPECT_EQ(message, test::utf8(file) + ": está en uso por otro programa");
        }
    }

    // The other process's hold ended with holder's scope, so an exclusive open succeeds again.
    DbfTable table(disk(), file);
    table.open(OpenMode::Exclusive);
    EXPECT_TRUE(table.isOpen());
}

// ---------------------------------------------------------------------------------------
// Malformed files

TEST(DbfMalformed, DamagedFilesAreErrorsNamingTheFile) {
    TempDir dir;
    const auto x = [](DbfWriter& w) { w.setText("ABREV", "X"); };
    auto file = writeTable(dir / "BASE.DBF",
                           {{"ABREV", FieldType::Text, 4}, {"N", FieldType::Integer, 0}}, {x, x});
    // The header is 97 bytes: 32, plus two 32-byte descriptors, plus the 0x0D terminator. Each
    // record is 16 bytes: the flag, ABREV 4 and N 11. With the trailing end marker the file is 97
    // + 2 × 16 + 1 = 130 bytes. Descriptors start at 32 (ABREV) and 64 (N), with the type at
    // offset 11 and the width at offset 16.
    const std::string valid = readFile(file);  // header 97 bytes, records 16 bytes
    struct Case {
        const char* name;
        std::function<void(std::string&)> damage;
        const char* problem;
    };
    // Worked sizes: cutting the file to 60 bytes leaves a stored header length of 97 that no
    // longer fits. 500 records need 97 + 500 × 16 bytes, far beyond 130. Width 200 makes the
    // fields 1 + 200 + 11 = 212 against a stored length of 16. A header length of 70 ends before
    // the terminator at byte 96.
    const std::vector<Case> cases = {
        {"empty file", [](std::string& b) { b.clear(); }, "la cabecera está incompleta"},
        {"truncated header", [](std::string& b) { b.resize(20); }, "la cabecera está incompleta"},
        {"truncated descriptors", [](std::string& b) { b.resize(60); },
         "la longitud de la cabecera (97) no cabe en el archivo"},
        {"record count beyond the file", [](std::string& b) { putU32(b, 4, 500); },
         "el número de registros (500) no cabe en el archivo"},
        {"huge record count", [](std::string& b) { putU32(b, 4, 0xFFFFFFFF); },
         "el número de registros (4294967295) no cabe en el archivo"},
        {"header length outside", [](std::string& b) { putU16(b, 8, 5000); },
         "la longitud de la cabecera (5000) no cabe en el archivo"},
        {"header length smaller than descriptors", [](std::string& b) { putU16(b, 8, 70); },
         "falta el final de la lista de campos"},
        {"tiny header length", [](std::string& b) { putU16(b, 8, 10); },
         "la longitud de la cabecera (10) no deja sitio para los campos"},
        {"no terminator", [](std::string& b) { b[96] = ' '; },
         "falta el final de la lista de campos"},
        {"zero-width field", [](std::string& b) { b[32 + 16] = 0; },
         "el campo «ABREV» tiene ancho cero"},
        {"overlong field", [](std::string& b) { b[32 + 16] = static_cast<char>(200); },
         "la longitud de registro (16) no coincide con la de los campos (212)"},
        {"record length unlike the fields", [](std::string& b) { putU16(b, 10, 15); },
         "la longitud de registro (15) no coincide con la de los campos (16)"},
        {"zero record length", [](std::string& b) { putU16(b, 10, 0); },
         "la longitud de registro (0) no es válida"},
        {"integer field of width 3",
         [](std::string& b) {
             b[64 + 11] = 'I';
             b[64 + 16] = 3;
         },
         "el campo «N» de tipo I no tiene ancho 4"},
        {"not a table", [](std::string& b) { b[0] = '<'; }, "no es una tabla dBase"},
    };
    // Each case damages its own copy of the valid bytes and rewrites the same DAMAGED.DBF, so no
    // case builds on another.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = valid;
        c.damage(bytes);
        auto damaged = dir / "DAMAGED.DBF";
        writeFile(damaged, bytes);
        DbfTable table(disk(), damaged);
        std::string message = errorOf([&] { table.open(); });
        // rfind(prefix, 0) == 0 checks that the message starts with the path.
        EXPECT_EQ(message.rfind(damaged.string() + ": ", 0), 0u) << message;
        EXPECT_NE(message.find(c.problem), std::string::npos) << message;
        // A failed open must leave the table closed.
        EXPECT_FALSE(table.isOpen());
    }
}

TEST(DbfMalformed, MissingEndMarkerAndShortRecordCountAreTolerated) {
    TempDir dir;
    std::vector<std::function<void(DbfWriter&)>> records;
    for (const char* value : {"A", "B", "C"}) {
        records.emplace_back([value](DbfWriter& w) { w.setText("ABREV", value); });
    }
    auto file = writeTable(dir / "T.DBF", {{"ABREV", FieldType::Text, 4}}, records);
    std::string bytes = readFile(file);
    // Removing the last byte leaves the data ending exactly after record 3.
    bytes.pop_back();  // no 0x1A
    writeFile(file, bytes);
    {
        DbfTable table(disk(), file);
        table.open();
        EXPECT_EQ(scan(table, {"ABREV"}),
                  (std::vector<std::vector<std::string>>{{"A"}, {"B"}, {"C"}}));
    }
    putU32(bytes, 4, 2);  // the count wins over the data present
    writeFile(file, bytes);
    DbfTable table(disk(), file);
    table.open(OpenMode::Exclusive);
    EXPECT_EQ(scan(table, {"ABREV"}), (std::vector<std::vector<std::string>>{{"A"}, {"B"}}));
    table.close();
    // appendTo continues after record 2, as the header counts it, and writes over C's bytes. That
    // is why the final scan reads A, B, D.
    auto writer = DbfWriter::appendTo(disk(), file);  // appending goes after the counted records
    writer.append();
    writer.setText("ABREV", "D");
    writer.post();
    writer.close();
    // The same DbfTable object, closed above, opens again and sees the appended record.
    table.open();
    EXPECT_EQ(scan(table, {"ABREV"}), (std::vector<std::vector<std::string>>{{"A"}, {"B"}, {"D"}}));
}

// ---------------------------------------------------------------------------------------
// Tables larger than what the engine keeps of them in memory (a few megabytes): records are
// read from the file as they are asked for, in blocks.

// The text of record i of the large table.
std::string largeText(std::size_t i) {
    // Texts run from "REG0-" up to 98 bytes ("REG49999-" plus as many as 89 letters), all within
    // TEXTO's 100, so none is cut. For example, record 37 is "REG37-" followed by 37 'l'
    // characters.
    std::string text = "REG";
    text += std::to_string(i);
    text += "-";
    text.append(i % 90, static_cast<char>('a' + i % 26));  // texts of many lengths
    return text;
}

// A table of 50,000 records of 114 bytes (5.6 MB), some deleted by another program at and
// around the places where the engine's blocks of 16 KB and stretches of 1 MB end.
class DbfLarge : public ::testing::Test {
protected:
    static constexpr std::size_t kCount = 50000;

    void SetUp() override {
        file_ = dir_ / "GRANDE.DBF";
        {
            DbfWriter table(disk(), file_,
                            {{"TEXTO", FieldType::Text, 100},
                             {"N", FieldType::Integer, 0},
                             {"CLASE", FieldType::Text, 2}});
            for (std::size_t i = 0; i < kCount; ++i) {
                table.append();
                table.setText("TEXTO", largeText(i));
                table.setNumber("N", static_cast<double>(i));
                table.setText("CLASE", std::to_string(i % 7));
                table.post();
            }
            table.close();
        }
        std::string bytes = readFile(file_);
        const std::size_t headerLength = u16At(bytes, 8);
        const std::size_t recordLength = u16At(bytes, 10);
        // 114 bytes is the flag plus TEXTO 100, N 11 and CLASE 2. The boundary arithmetic below
        // depends on this value.
        ASSERT_EQ(recordLength, 114u);
        ASSERT_GT(bytes.size(), 5u * 1024 * 1024);
        // Whole records per 16 KB block: 16384 / 114 = 143. perStretch is the whole blocks in 1
        // MB, 1048576 / (143 × 114) = 64, times 143, giving 9152 records.
        const std::size_t perBlock = 16 * 1024 / recordLength;
        const std::size_t perStretch = 1024 * 1024 / (perBlock * recordLength) * perBlock;
        // With these numbers the deleted records are 0, 142, 143, 286, 9151, 9152, 9295, 27457 and
        // 49999. That covers the first and last records and both sides of block and stretch edges.
        deleted_ = {
            0,          perBlock - 1,          perBlock,           2 * perBlock, perStretch - 1,
            perStretch, perStretch + perBlock, 3 * perStretch + 1, kCount - 1};
        for (std::size_t record : deleted_) bytes[headerLength + record * recordLength] = '*';
        writeFile(file_, bytes);
    }

    bool isDeleted(std::size_t record) const {
        return std::find(deleted_.begin(), deleted_.end(), record) != deleted_.end();
    }

    TempDir dir_;
    std::filesystem::path file_;
    std::vector<std::size_t> deleted_;
};

TEST_F(DbfLarge, ScansAndCountsSeeEveryLiveRecord) {
    DbfTable table(disk(), file_);
    table.open(OpenMode::ReadOnly);
    // 50000 records written minus the nine deleted gives 49991.
    EXPECT_EQ(table.recordCount(), kCount - deleted_.size());
    std::size_t expected = 0;
    // The inner while skips the physical numbers of deleted records before comparing, mirroring
    // what next() has to skip.
    for (table.first(); !table.eof(); table.next(), ++expected) {
        while (isDeleted(expected)) ++expected;
        ASSERT_EQ(table.currentRecordNumber(), expected);
        ASSERT_EQ(table.text("TEXTO"), largeText(expected));
        ASSERT_EQ(table.integer("N"), static_cast<std::int32_t>(expected));
    }
    // After the last live record, 49998, the loop's ++expected gives 49999. That record is deleted
    // and eof ends the loop, so expected equals kCount - 1.
    EXPECT_EQ(expected, kCount - 1);  // the last record is deleted
}

TEST_F(DbfLarge, LookupsInAnyOrderReadTheRecordAskedFor) {
    DbfTable table(disk(), file_);
    table.open(OpenMode::ReadOnly);
    std::vector<std::size_t> order(kCount);
    for (std::size_t i = 0; i < kCount; ++i) order[i] = i;
    // The fixed seed 11 makes the order, and any failure, repeat from run to run.
    std::shuffle(order.begin(), order.end(), std::mt19937(11));
    // Single records in random order, then runs of neighbours from random starts, both ways.
    std::vector<std::size_t> visits(order.begin(), order.begin() + 20000);
    // Adds 200 runs of 300 neighbours, each read forward and then backward. start is at most
    // 49699, so start + 299 stays inside the table, for 140000 visits in all.
    for (std::size_t k = 0; k < 200; ++k) {
        const std::size_t start = order[k] % (kCount - 300);
        for (std::size_t i = start; i < start + 300; ++i) visits.push_back(i);
        // i-- > start yields start + 299 down to start and stops before the unsigned i could wrap.
        for (std::size_t i = start + 300; i-- > start;) visits.push_back(i);
    }
    for (std::size_t record : visits) {
        // goTo on a deleted record throws with a one-based number: record 142 reports "no hay
        // registro 143".
        if (isDeleted(record)) {
            ASSERT_NE(errorOf([&] {
                          table.goTo(record);
                      }).find("no hay registro " + std::to_string(record + 1)),
                      std::string::npos);
            continue;
        }
        table.goTo(record);
        ASSERT_EQ(table.text("TEXTO"), largeText(record)) << "record " << record;
        ASSERT_EQ(table.integer("N"), static_cast<std::int32_t>(record));
    }
}

// Records appended to a large table read back, and so do the ones before them.
TEST_F(DbfLarge, RecordsAppendedToALargeTableReadBack) {
    {
        // Appends 500 records after the existing 50000 and leaves CLASE blank on each.
        auto writer = DbfWriter::appendTo(disk(), file_);
        for (std::size_t i = kCount; i < kCount + 500; ++i) {
            writer.append();
            writer.setText("TEXTO", largeText(i));
            writer.setNumber("N", static_cast<double>(i));
            writer.post();
        }
        writer.close();
    }
    DbfTable table(disk(), file_);
    table.open(OpenMode::ReadOnly);
    // 50500 records minus the 9 deleted gives 50491 live ones.
    EXPECT_EQ(table.recordCount(), kCount + 500 - deleted_.size());
    // Reads from 49990 across the old end, where 49999 is deleted, into the appended records 50000
    // to 50499.
    for (std::size_t i = kCount - 10; i < kCount + 500; ++i) {
        if (isDeleted(i)) continue;
        table.goTo(i);
        ASSERT_EQ(table.text("TEXTO"), largeText(i));
        ASSERT_EQ(table.integer("N"), static_cast<std::int32_t>(i));
    }
}

}  // namespace
}  // namespace thq::data
