// The import's result at every size and in every encoding a document comes in: the document's
// own bytes outside its SALIDAS exactly, the new SALIDAS last in the root, and the whole read
// by an independent parser. And a result that does not come out so is refused before it takes
// the place of an earlier one.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "base/text.hpp"
#include "core/import_fixture.hpp"
#include "import/import_run.hpp"
#include "test_support.hpp"

namespace thq::test {
namespace {

namespace fs = std::filesystem;

enum class Encoding { Utf8, Utf16Le, Utf16Be, Latin1, Latin9, Windows1252, Ascii };

struct EncodingInfo {
    const char* name;
    const char* declared;
    Encoding encoding;
    std::string bom;
};

const EncodingInfo kEncodings[] = {
    {"Utf8", "UTF-8", Encoding::Utf8, ""},
    {"Utf8Bom", "UTF-8", Encoding::Utf8, "\xEF\xBB\xBF"},
    {"Utf16Le", "UTF-16", Encoding::Utf16Le, "\xFF\xFE"},
    {"Utf16Be", "UTF-16", Encoding::Utf16Be, "\xFE\xFF"},
    {"Latin1", "ISO-8859-1", Encoding::Latin1, ""},
    {"Latin9", "ISO-8859-15", Encoding::Latin9, ""},
    {"Windows1252", "windows-1252", Encoding::Windows1252, ""},
    {"Ascii", "US-ASCII", Encoding::Ascii, ""},
};

// The byte a one-byte encoding gives a character, or -1 when it has none.
int singleByteOf(Encoding encoding, char32_t c) {
    if (c < 0x80) return static_cast<int>(c);
    switch (encoding) {
        case Encoding::Latin1:
            return c <= 0xFF ? static_cast<int>(c) : -1;
        case Encoding::Latin9: {
            constexpr std::pair<char32_t, int> kChanged[] = {
                {U'€', 0xA4}, {U'Š', 0xA6}, {U'š', 0xA8}, {U'Ž', 0xB4},
                {U'ž', 0xB8}, {U'Œ', 0xBC}, {U'œ', 0xBD}, {U'Ÿ', 0xBE}};
            for (const auto& [character, byte] : kChanged) {
                if (character == c) return byte;
                if (byte == static_cast<int>(c)) return -1;  // a Latin-1 character it replaced
            }
            return c <= 0xFF ? static_cast<int>(c) : -1;
        }
        case Encoding::Windows1252:
            return text::cp1252Byte(c);
        default:
            return -1;
    }
}

// UTF-8 text in the encoding; a character that a one-byte encoding lacks is written as a
// character reference (so it may only stand where references are read).
std::string encode(Encoding encoding, std::string_view utf8) {
    std::string out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const char32_t c = text::nextUtf8(utf8, i).value_or(U'?');
        switch (encoding) {
            case Encoding::Utf8:
                text::appendUtf8(out, c);
                break;
            case Encoding::Utf16Le:
            case Encoding::Utf16Be: {
                const auto put = [&](char16_t unit) {
                    const char high = static_cast<char>(unit >> 8);
                    const char low = static_cast<char>(unit & 0xFF);
                    out += encoding == Encoding::Utf16Be ? std::string{high, low}
                                                         : std::string{low, high};
                };
                if (c >= 0x10000) {
                    put(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
                    put(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
                } else {
                    put(static_cast<char16_t>(c));
                }
                break;
            }
            default: {
                const int byte = singleByteOf(encoding, c);
                if (byte >= 0) {
                    out += static_cast<char>(byte);
                } else {
                    out += "&#" + std::to_string(static_cast<std::uint32_t>(c)) + ";";
                }
            }
        }
    }
    return out;
}

enum class Place { First, Middle, Last };

struct SizeCase {
    std::string name;
    const EncodingInfo* encoding;
    std::size_t size;  // about this many bytes
    Place place;       // where the old SALIDAS stands among the root's children
    std::string eol;
    bool declared;
};

// Shown by its name, not as bytes.
void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.name; }

// A document cut into the pieces the result keeps, the piece it drops and the end it keeps.
struct Pieces {
    std::string before;   // up to the old SALIDAS
    std::string salidas;  // the old SALIDAS
    std::string between;  // from it to the root's end tag
    std::string after;    // the root's end tag and what follows it
    std::size_t notes = 0;
};

Pieces documentFor(const SizeCase& c) {
    const Encoding e = c.encoding->encoding;
    const std::string& eol = c.eol;
    Pieces p;
    p.before = c.encoding->bom;
    if (c.declared) {
        p.before += encode(e, "<?xml version=\"1.0\" encoding=\"" +
                                  std::string(c.encoding->declared) + "\"?>" + eol);
    }
    p.before += encode(e, "<!-- cabecera: Educación -->" + eol + "<SERVICIO version=\"1\">" + eol);
    // Padding outside SALIDAS, with characters of one, two, three and four bytes in UTF-8
    // (written as references where the encoding lacks them).
    const auto note = [&](std::size_t n) {
        std::string text = "  <nota n=\"" + std::to_string(n) +
                           "\" texto=\"Peña € “x” Œ\">Educación física – ñandú 中 𝄞 &amp; "
                           "&#233;<![CDATA[<sin> & ]]></nota>" +
                           eol;
        if (n % 7 == 0) text += "  <!-- comentario <no> ñ -->" + eol + "  <?marca x?>" + eol;
        return encode(e, text);
    };
    const std::string oldSalidas =
        "  <SALIDAS><listasal seq=\"PROFESORES\"><listasal><salida>viejo ñ</salida>"
        "</listasal></listasal></SALIDAS>" +
        eol;
    p.after = encode(e, "</SERVICIO>" + eol + "<!-- fin -->" + eol);
    const std::size_t fixed = p.before.size() + encode(e, oldSalidas).size() + p.after.size();
    std::vector<std::string> notes;
    std::size_t total = fixed;
    while (total < c.size) {
        notes.push_back(note(notes.size() + 1));
        total += notes.back().size();
    }
    p.notes = notes.size();
    const std::size_t first = c.place == Place::First  ? 0
                              : c.place == Place::Last ? notes.size()
                                                       : notes.size() / 2;
    for (std::size_t i = 0; i < first; ++i) p.before += notes[i];
    // The old SALIDAS itself: its leading blanks stay with what comes before it.
    const std::string indent = encode(e, "  ");
    p.before += indent;
    p.salidas = encode(e, oldSalidas.substr(2, oldSalidas.size() - 2 - eol.size()));
    p.between = encode(e, eol);
    for (std::size_t i = first; i < notes.size(); ++i) p.between += notes[i];
    return p;
}

std::vector<SizeCase> sizeCases() {
    std::vector<SizeCase> cases;
    const std::pair<const char*, std::size_t> sizes[] = {
        {"2K", 2'000}, {"32K", 32'100}, {"64K", 65'600}, {"1M", 1'050'000}};
    const std::pair<const char*, Place> places[] = {
        {"First", Place::First}, {"Middle", Place::Middle}, {"Last", Place::Last}};
    for (const auto& encoding : kEncodings) {
        for (const auto& [sizeName, size] : sizes) {
            for (const auto& [placeName, place] : places) {
                cases.push_back({std::string(encoding.name) + "_" + sizeName + "_" + placeName,
                                 &encoding, size, place, "\n", true});
            }
        }
        cases.push_back({std::string(encoding.name) + "_64K_Middle_Crlf", &encoding, 65'600,
                         Place::Middle, "\r\n", true});
        // Without a declaration: UTF-8, or UTF-16 told by its byte-order mark.
        if (encoding.encoding == Encoding::Utf8 || !encoding.bom.empty()) {
            cases.push_back({std::string(encoding.name) + "_64K_Middle_Undeclared", &encoding,
                             65'600, Place::Middle, "\n", false});
        }
    }
    return cases;
}

// Reads the result with Python's own XML parser (expat, not libxml2) and describes it: the
// root, its children, the note texts, the teacher blocks.
constexpr const char* kDescribe = R"PY(
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
children = [c.tag for c in root]
notes = root.findall('nota')
ok = all(n.text == 'Educación física – ñandú 中 𝄞 & é<sin> & ' and
         n.get('texto') == 'Peña € “x” Œ' for n in notes)
salidas = root.findall('SALIDAS')
blocks = []
for block in salidas[-1].findall('listasal'):
    items = [i.text or '' for i in block.findall('salida')]
    blocks.append('/'.join(items) + ':' + str(len(block.findall('listasal'))))
sys.stdout.buffer.write(('%s|last=%s|salidas=%d|notes=%d|notes-ok=%s|%s' % (
    root.tag, children[-1], len(salidas), len(notes), ok,
    ','.join(blocks))).encode('utf-8'))
)PY";

class ResultIntegrity : public ::testing::TestWithParam<SizeCase> {
protected:
    fs::path work() const { return dir_ / "htemp"; }
    fs::path document() const { return dir_ / "horario.xml"; }
    fs::path result() const { return dir_ / "ResultadoHoralishorario.xml"; }

    void SetUp() override {
        fs::create_directories(work());
        writeWorkTables(work(), {.soluc = {lesson("PEN", "MAT", "G1", "A1", "T", "1", "2")},
                                 .proft = {{{"ABREV", "PEN"},
                                            {"X_EMPLEADO",
                                             "Pe\xF1"
                                             "a <&>"},
                                            {"F_TOMAPOS", "\x80 1"}}}});
    }

    TempDir dir_;
};

TEST_P(ResultIntegrity, KeepsBytesReadsBack) {
    const SizeCase& c = GetParam();
    const Pieces p = documentFor(c);
    writeFile(document(), p.before + p.salidas + p.between + p.after);
    const auto outcome = importer::runImport(document(), work());
    ASSERT_EQ(outcome.outcome, importer::ImportOutcome::Completed);

    const std::string raw = readFile(result());
    const std::string kept = p.before + p.between;
    ASSERT_GT(raw.size(), kept.size() + p.after.size());
    EXPECT_TRUE(raw.compare(0, kept.size(), kept) == 0) << "the document before its root's end";
    EXPECT_TRUE(raw.compare(raw.size() - p.after.size(), p.after.size(), p.after) == 0)
        << "the root's end tag and what follows";
    const std::string salidas = raw.substr(kept.size(), raw.size() - kept.size() - p.after.size());
    const Encoding e = c.encoding->encoding;
    EXPECT_EQ(salidas.substr(0, encode(e, "<SALIDAS><ERROR>").size()),
              encode(e, "<SALIDAS><ERROR>"));
    EXPECT_EQ(salidas.substr(salidas.size() - encode(e, "</SALIDAS>").size()),
              encode(e, "</SALIDAS>"));

    if (kPythonReaders) {
        const auto read = runPython(kDescribe, {result().string()});
        ASSERT_EQ(read.exitCode, 0) << read.err;
        EXPECT_EQ(read.out, "SERVICIO|last=SALIDAS|salidas=1|notes=" + std::to_string(p.notes) +
                                "|notes-ok=True|Peña <&>/€ 1:1");
    }
}

INSTANTIATE_TEST_SUITE_P(Import, ResultIntegrity, ::testing::ValuesIn(sizeCases()),
                         [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------
// A result that does not read back as written is refused, and the earlier one stays.

TEST(ResultVerification, RefusesAResultThatDoesNotReadBackAsWritten) {
    struct Case {
        const char* what;
        importer::ImportOptions::WriteFault fault;
        const char* why;
    };
    // Changes every occurrence of `from` in the piece by `to`, of the same length.
    const auto replacing = [](std::string from, std::string to) {
        return [from, to](std::uint64_t, std::string& piece) {
            for (auto at = piece.find(from); at != std::string::npos;
                 at = piece.find(from, at + to.size())) {
                piece.replace(at, from.size(), to);
            }
        };
    };
    const Case cases[] = {
        {"a byte of the document changed",
         [](std::uint64_t offset, std::string& piece) {
             if (offset == 0) piece[5] = 'X';
         },
         "los bytes del documento no se han conservado"},
        {"the new SALIDAS not well-formed", replacing("</SALIDAS>", "</SALIDAX>"),
         "no es un documento XML válido"},
        {"the status block renamed", replacing("ERROR", "ERRAR"),
         "no tiene el bloque de estado y los 2 bloques de profesor"},
        {"the end cut off",
         [](std::uint64_t, std::string& piece) { piece.resize(piece.size() - 3); },
         "no tiene el tamaño escrito"},
        {"a writer hook that changes nothing", replacing("<COLA/>", "<COLA/>"), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path work = dir.path() / "htemp";
        fs::create_directories(work);
        writeWorkTables(work, {.proft = {{{"ABREV", "P1"}, {"X_EMPLEADO", "E1"}},
                                         {{"ABREV", "P2"}, {"X_EMPLEADO", "E2"}}}});
        const fs::path document = dir.path() / "horario.xml";
        const fs::path result = dir.path() / "ResultadoHoralishorario.xml";
        writeFile(document,
                  "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                  "<SERVICIO><SALIDAS/><COLA/></SERVICIO>\n");
        writeFile(result, "earlier result");
        importer::ImportOptions options;
        options.writeFault = c.fault;
        if (c.why == nullptr) {
            EXPECT_EQ(importer::runImport(document, work, options).outcome,
                      importer::ImportOutcome::Completed);
            continue;
        }
        const auto before = snapshotFolder(dir.path());
        try {
            importer::runImport(document, work, options);
            ADD_FAILURE() << "the broken result was accepted";
        } catch (const Error& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find("ResultadoHoralishorario.xml: no se ha podido verificar el "
                                   "resultado"),
                      std::string::npos)
                << message;
            EXPECT_NE(message.find(c.why), std::string::npos) << message;
        }
        EXPECT_EQ(snapshotFolder(dir.path()), before) << "nothing replaced, nothing left behind";
        EXPECT_EQ(readFile(result), "earlier result");
    }
}

}  // namespace
}  // namespace thq::test
