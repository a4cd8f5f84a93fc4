/*
 * Implements the helpers every platform shares: temporary folders, whole-file reads and writes, a
 * byte-level edit of a dBase table's first record, and folder snapshots for comparison. The
 * helpers that drive other programs (th_file_holder's hold lists and holders, and Python snippets)
 * build an argument list and go through runProcess or ChildProcess from the platform files. Paths
 * are turned into text as UTF-8, with forward slashes in snapshot keys, so the same comparisons
 * hold on each platform.
 */
#include "test_support.hpp"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "os/platform_file.hpp"

namespace thq::test {

TempDir::TempDir() {
    std::random_device rd;
    auto base = std::filesystem::temp_directory_path();
    // Up to 100 random names are tried: create_directory returns false for a name already taken,
    // so a clash tries another, while other failures throw from create_directory itself.
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = base / ("thq-test-" + std::to_string(rd()));
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing; a folder that cannot be removed
    // stays.
    std::filesystem::remove_all(path_, ec);
}

std::string utf8(const std::filesystem::path& path) {
    const auto u8 = path.u8string();
    return std::string(u8.begin(), u8.end());
}

std::filesystem::path fromUtf8(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + utf8(path));
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + utf8(path));
    out << bytes;
}

namespace {
// Relative paths as UTF-8 with forward slashes, the same on every platform.
std::string keyOf(const std::filesystem::path& relative) {
    const auto u8 = relative.generic_u8string();
    return std::string(u8.begin(), u8.end());
}
}  // namespace

void putInFirstRecord(const std::filesystem::path& table, const std::string& field,
                      const std::string& value) {
    std::string bytes = readFile(table);
    // Reads a little-endian 16-bit number at `at`, e.g. bytes 0x61 0x00 give 97.
    const auto u16 = [&](std::size_t at) {
        return static_cast<std::size_t>(static_cast<unsigned char>(bytes[at]) |
                                        static_cast<unsigned char>(bytes[at + 1]) << 8);
    };
    // With a header length of 97, the first record's first field starts at byte 98.
    std::size_t offset = u16(8) + 1;  // past the header and the record's deletion flag
    // Field descriptors are 32 bytes each from byte 32 until a '\r' terminator; each field's width
    // is at byte 16 of its descriptor, and `offset` adds the widths of the fields before it, e.g.
    // a first field 5 wide puts the second at 98 + 5 = 103.
    for (std::size_t d = 32; d + 32 <= bytes.size() && bytes[d] != '\r'; d += 32) {
        const auto width = static_cast<std::size_t>(static_cast<unsigned char>(bytes[d + 16]));
        // The name must be followed by '\0', so "NOM" does not match a field named "NOMBRE".
        if (bytes.compare(d, field.size(), field) == 0 && bytes[d + field.size()] == '\0') {
            if (value.size() > width) throw std::runtime_error("the value does not fit " + field);
            // Blanks fill the rest of the field, e.g. "ab" in a field 5 wide is written as "ab"
            // and three spaces.
            bytes.replace(offset, width, value + std::string(width - value.size(), ' '));
            writeFile(table, bytes);
            return;
        }
        offset += width;
    }
    throw std::runtime_error("no field " + field);
}

std::map<std::string, std::string> snapshotFolder(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    // A missing folder gives an empty map rather than an error.
    if (!std::filesystem::exists(folder)) return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files[keyOf(std::filesystem::relative(entry.path(), folder))] = readFile(entry.path());
        } else if (entry.is_directory()) {
            // Folders are kept too, with a trailing '/' and no bytes, so an empty folder that
            // appears or goes also changes the snapshot.
            files[keyOf(std::filesystem::relative(entry.path(), folder)) + "/"] = "";
        }
    }
    return files;
}

namespace {
// Each non-empty line of the holder's standard output is one hold; '\r' is dropped so Windows line
// ends split alike.
std::vector<std::string> listedHolds(const char* option) {
    const ProcessResult listed = runProcess({TH_FILE_HOLDER, option});
    std::vector<std::string> holds;
    std::string line;
    for (char c : listed.out) {
        if (c == '\n') {
            if (!line.empty()) holds.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += c;
        }
    }
    return holds;
}
}  // namespace

std::vector<std::string> holdsOfThisPlatform() { return listedHolds("--list"); }

std::vector<std::string> readerHoldsOfThisPlatform() { return listedHolds("--readers"); }

HeldByAnotherProcess::HeldByAnotherProcess(const std::filesystem::path& file,
                                           const std::string& hold)
    : child_({TH_FILE_HOLDER, hold, utf8(file)}), holds_(child_.readLine() == "H") {}

ProcessResult runPython(const std::string& code, const std::vector<std::string>& args) {
    // The code goes after -c; the extra arguments follow it.
    std::vector<std::string> argv = {TH_PYTHON, "-c", code};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProcess(argv);
}

std::filesystem::path copySampleDocument(const std::filesystem::path& folder) {
    const auto target = folder / "horario.xml";
    // An earlier horario.xml in the folder is overwritten.
    std::filesystem::copy_file(sourceDir() / "samples" / "ies-sierra-de-la-vega.xml", target,
                               std::filesystem::copy_options::overwrite_existing);
    return target;
}

std::filesystem::path writeFailingDocument(const std::filesystem::path& folder) {
    const auto target = folder / "malo.xml";
    writeFile(target,
              "<SERVICIO><SALIDAS><listasal seq='MATERIAS'><listasal><salida>M</salida>"
              "<salida>n</salida><salida>C</salida><salida>K</salida><salida>90.5</salida>"
              "</listasal></listasal><listasal seq='CURSOS'><listasal><salida>K</salida>"
              "<salida/></listasal></listasal><listasal seq='GRUPOS'><listasal><salida>G</salida>"
              "<salida>1A</salida><salida>K</salida></listasal></listasal></SALIDAS></SERVICIO>");
    return target;
}

// These paths come from macros defined at build time.
std::filesystem::path testDataDir() { return TH_TEST_DATA_DIR; }
std::filesystem::path sourceDir() { return TH_SOURCE_DIR; }
std::filesystem::path binDir() { return TH_BIN_DIR; }

}  // namespace thq::test
