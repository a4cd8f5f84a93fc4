// Tables as other programs write them, shown by `dump`: each case a small table made here,
// byte by byte, and read by Debian's dbfread too where that reader reads it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "test_support.hpp"

namespace thq::test {
namespace {

ProcessResult transhoralis(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {(binDir() / "transhoralis").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProcess(argv);
}

struct Field {
    std::string name;
    char type = 'C';
    int width = 0;  // up to 65535: a character field keeps the high byte in the decimals
};

void put16(std::string& bytes, std::size_t at, unsigned value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

// A dBase III table: the header declares `declared` records; each record is its deletion flag
// and its fields' bytes; the end-of-file mark follows.
std::string dbaseTable(const std::vector<Field>& fields, std::uint32_t declared,
                       const std::vector<std::string>& records, std::uint8_t version = 0x03) {
    std::string bytes(32, '\0');
    bytes[0] = static_cast<char>(version);
    bytes[1] = 124;
    bytes[2] = 1;
    bytes[3] = 1;
    for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<char>((declared >> (8 * i)) & 0xFF);
    unsigned recordLength = 1;
    for (const Field& field : fields) {
        std::string descriptor(32, '\0');
        descriptor.replace(0, field.name.size(), field.name);
        descriptor[11] = field.type;
        put16(descriptor, 16, static_cast<unsigned>(field.width));
        bytes += descriptor;
        recordLength += static_cast<unsigned>(field.width);
    }
    bytes += '\r';
    put16(bytes, 8, static_cast<unsigned>(bytes.size()));
    put16(bytes, 10, recordLength);
    bytes[29] = 0x57;
    for (const std::string& record : records) bytes += record;
    return bytes + '\x1A';
}

// How dbfread's reading of a case is compared with the dump.
enum class Independent {
    SameCsv,      // the same rows, field by field in file order
    WholeCount,   // as many records as `count` (the records dbfread reads past the header's count)
    DoesNotRead,  // dbfread skips or refuses what the case is about
};

struct Case {
    std::string name;
    std::string table;
    int exitCode = 0;
    std::string out;
    std::string err;  // after the table's path and ": "
    Independent independent = Independent::SameCsv;
    int count = 0;
};

// dbfread's rows as a CSV like the dump's (values by position, so that repeated names stay
// apart), or with "count", the number of records it reads.
const char* kIndependentReader = R"(
import csv, io, sys, dbfread
table = dbfread.DBF(sys.argv[1], encoding='cp1252', recfactory=lambda items: [v for _, v in items])
if sys.argv[2] == 'count':
    print(len(list(table)))
    sys.exit(0)
out = io.StringIO(newline='')
writer = csv.writer(out, lineterminator='\r\n')
writer.writerow(table.field_names)
for record in table:
    writer.writerow(['' if v is None else str(v).rstrip(' ') for v in record])
sys.stdout.write(out.getvalue())
)";

TEST(ForeignTables, DumpShowsWhatTheFileHoldsAndSaysWhatIsOdd) {
    const std::string wide300(299, 'a');
    const std::string wide512(511, 'c');
    const std::vector<Case> cases = {
        {"records past the header's count",
         dbaseTable({{"ABREV", 'C', 4}}, 2, {" ANA ", " LUIS", " PEPE"}), 0,
         "ABREV\r\nANA\r\nLUIS\r\n",
         "Aviso: %: la cabecera declara 2 registros, pero el archivo tiene 3 completos: se leen "
         "solo los 2 declarados (el programa que la escribió no actualizó la cuenta)\n",
         Independent::WholeCount, 3},
        {"two fields of one name", dbaseTable({{"A", 'C', 3}, {"A", 'C', 3}}, 1, {" xxxyyy"}), 0,
         "A,A\r\nxxx,yyy\r\n", "", Independent::SameCsv},
        {"character fields wider than 255",
         dbaseTable({{"T", 'C', 300}, {"U", 'C', 512}}, 1, {" " + wide300 + "b" + wide512 + "d"}),
         0, "T,U\r\n" + wide300 + "b," + wide512 + "d\r\n", "", Independent::SameCsv},
        {"no fields", dbaseTable({}, 2, {" ", " "}), 0, "\r\n",
         "Aviso: %: la tabla no tiene campos; tiene 2 registros.\n", Independent::WholeCount, 2},
        {"a deletion flag neither blank nor '*'",
         dbaseTable({{"ABREV", 'C', 3}}, 3, {" ANA", "xLUI", "*PEP"}), 0, "ABREV\r\nANA\r\nLUI\r\n",
         "Aviso: %: registro 2: la marca de borrado 'x' no es ni un blanco ni '*': el registro "
         "se lee como no borrado.\n",
         Independent::DoesNotRead},
        {"a missing memo file in the second row",
         dbaseTable({{"ABREV", 'C', 4}, {"NOTA", 'M', 10}}, 2,
                    {" ANA           ", " LUIS         1"}, 0x83),
         1, "ABREV,NOTA\r\nANA,\r\n", "%: falta el archivo de memos CASO.DBT.\n",
         Independent::DoesNotRead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto file = dir / "CASO.DBF";
        writeFile(file, c.table);
        const auto dump = transhoralis({"dump", file.string()});
        EXPECT_EQ(dump.exitCode, c.exitCode) << dump.err;
        EXPECT_EQ(dump.out, c.out);
        std::string err = c.err;
        if (const auto at = err.find('%'); at != std::string::npos)
            err.replace(at, 1, file.string());
        EXPECT_EQ(dump.err, err);

        if (!kPythonReaders || c.independent == Independent::DoesNotRead) continue;
        const bool counting = c.independent == Independent::WholeCount;
        const auto independent =
            runPython(kIndependentReader, {file.string(), counting ? "count" : "csv"});
        ASSERT_EQ(independent.exitCode, 0) << independent.err;
        EXPECT_EQ(independent.out, counting ? std::to_string(c.count) + "\n" : dump.out);
    }
}

}  // namespace
}  // namespace thq::test
