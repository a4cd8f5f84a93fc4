/*
 * Tests for XmlDocument and XmlNode. They load files in several encodings as UTF-8, refuse bad
 * paths and malformed XML with one Spanish message naming the line and column, refuse entity
 * declarations and ignore an external DTD, select nodes by XPath, and read names, attributes, text
 * and line numbers. They also stream a file through XmlEvents and detect a file that changes
 * mid-read. Fixtures live in the xml folder of the test data directory. stderr is captured around
 * parses to show that errors come only through the thrown message.
 */
#include "xml/xml_document.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "data/xml_tree_bytes.hpp"
#include "os/platform_file.hpp"
#include "test_support.hpp"

namespace thq::data {
namespace {

namespace fs = std::filesystem;
using test::errorOf;
using test::TempDir;
using test::writeFile;
using namespace std::string_literals;

// Every fixture path is the test data directory joined with "xml" and the file name.
fs::path fixture(const std::string& name) { return test::testDataDir() / "xml" / name; }

std::vector<std::string> attributeOf(const std::vector<XmlNode>& nodes, const char* name) {
    std::vector<std::string> out;
    for (const auto& node : nodes) out.push_back(node.attribute(name).value_or("<none>"));
    return out;
}

// Each fixture holds the same root, attribute and text in a different encoding. The ISO-8859-1
// fixture lacks the euro sign because Latin-1 has no such character.
TEST(XmlEncoding, EveryEncodingReadsAsUtf8) {
    struct Case {
        const char* file;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"utf8.xml", "Año académico €"},        {"utf8_bom.xml", "Año académico €"},
        {"utf16le_bom.xml", "Año académico €"}, {"utf16be_bom.xml", "Año académico €"},
        {"iso88591.xml", "Año académico"},      {"windows1252.xml", "Año académico €"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const XmlDocument doc = XmlDocument::load(fixture(c.file));
        const XmlNode root = doc.documentElement();
        EXPECT_EQ(root.name(), "SERVICIO");
        EXPECT_EQ(root.attribute("centro"), "Colegio Peñalba");
        EXPECT_EQ(root.firstChildElement("texto").text(), c.text);
    }
}

// Three distinct refusals: a path that does not exist, a directory, and a zero-byte file. Each
// message is prefixed with the path as displayPath shows it.
TEST(XmlLoad, MissingFilesAndFoldersAreRefusedNamingThem) {
    TempDir dir;
    const fs::path missing = dir / "no_existe.xml";
    EXPECT_EQ(errorOf([&] { XmlDocument::load(missing); }),
              platform::displayPath(missing) + ": el archivo no existe");
    EXPECT_EQ(errorOf([&] { XmlDocument::load(dir.path()); }),
              platform::displayPath(dir.path()) + ": es una carpeta, no un archivo");
    writeFile(dir / "vacio.xml", "");
    EXPECT_EQ(errorOf([&] { XmlDocument::load(dir / "vacio.xml"); }),
              platform::displayPath(dir / "vacio.xml") + ": el documento XML está vacío");
}

// The captured stderr must stay empty, so the parser reports only through the thrown message, and
// that message ends without a line feed.
TEST(XmlParse, ErrorsNameTheLineAndColumnAndPrintNothing) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(errorOf([] { XmlDocument::parse("<r>\n<a></b></r>", "datos.xml"); }),
              "datos.xml: el documento XML no es válido (línea 2, columna 8): la etiqueta de "
              "cierre </b> no corresponde a <a>, abierta en la línea 2");

    struct Case {
        const char* bytes;
        const char* where;
    };
    const std::vector<Case> cases = {
        {"<r>\n  <a>\n", "(línea 3, columna 1)"},
        {"<r a=\"1\" a=\"2\"/>", "(línea 1, columna 15)"},
        {"<r>&nada;</r>", "(línea 1, columna 10)"},
        {"texto", "(línea 1, columna 1)"},
        {"<r/>\n<s/>", "(línea 2, columna 1)"},
        {"<r>\xFF</r>", "(línea 1, columna 4)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        const std::string message = errorOf([&] { XmlDocument::parse(c.bytes, "datos.xml"); });
        EXPECT_EQ(message.rfind("datos.xml: el documento XML no es válido ", 0), 0u) << message;
        EXPECT_NE(message.find(c.where), std::string::npos) << message;
        EXPECT_NE(message.back(), '\n');
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Ten levels of entities each reference the previous one ten times, so expanding &l10; would
// produce 10^10 copies of "ja". Every document declaring any entity gets the same refusal before
// anything expands. That includes a harmless one, a parameter entity and an unparsed one.
TEST(XmlParse, EntityDeclarationsAreRefusedBeforeAnyExpansion) {
    std::string laughs = "<!DOCTYPE r [\n<!ENTITY l0 \"ja\">\n";
    for (int i = 1; i <= 10; ++i) {
        laughs += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k) laughs += "&l" + std::to_string(i - 1) + ";";
        laughs += "\">\n";
    }
    laughs += "]>\n";
    const std::vector<std::string> documents = {
        laughs + "<r>&l10;</r>",
        laughs + "<r a=\"&l10;\"/>",
        "<!DOCTYPE r [<!ENTITY % p \"<!ENTITY q 'x'>\"> %p;]><r>&q;</r>",
        "<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r>&x;</r>",
        "<!DOCTYPE r [<!NOTATION n SYSTEM \"n\"><!ENTITY u SYSTEM \"u\" NDATA n>]><r/>",
        "<!DOCTYPE r [<!ENTITY a \"inofensiva\">]><r/>",
    };
    testing::internal::CaptureStderr();
    for (const auto& bytes : documents) {
        SCOPED_TRACE(bytes.substr(0, 80));
        EXPECT_EQ(errorOf([&] { XmlDocument::parse(bytes, "bomba.xml"); }),
                  "bomba.xml: el documento declara entidades (<!ENTITY ...>), que no se admiten");
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// The DOCTYPE with a SYSTEM identifier is kept, but the file it names is not opened. The entity
// and default attribute it declares are absent, the root's text is empty, and the saved bytes
// still hold &secreto; as written.
TEST(XmlParse, AnExternalDtdIsNeverRead) {
    TempDir dir;
    writeFile(dir / "externa.dtd",
              "<!ENTITY secreto \"SECRETO\">\n<!ATTLIST r defecto CDATA \"DEFECTO\">\n");
    writeFile(dir / "doc.xml", "<!DOCTYPE r SYSTEM \"externa.dtd\">\n<r>&secreto;</r>\n");

    const XmlDocument doc = XmlDocument::load(dir / "doc.xml");
    EXPECT_EQ(doc.documentElement().text(), "");
    EXPECT_EQ(doc.documentElement().attribute("defecto"), std::nullopt);
    EXPECT_EQ(test::treeBytes(doc), "<!DOCTYPE r SYSTEM \"externa.dtd\">\n<r>&secreto;</r>\n");

    const XmlDocument passwd =
        XmlDocument::parse("<!DOCTYPE r SYSTEM \"file:///etc/passwd\"><r>x</r>", "doc.xml");
    EXPECT_EQ(passwd.documentElement().text(), "x");
    // The check searches for a word that reading the named system file would have brought in.
    EXPECT_EQ(test::treeBytes(passwd).find("root"), std::string::npos);
}

// Names and attribute values match case-sensitively. A union returns nodes in document order, so
// M1 comes before P1 even though it is written second. A path ending in an attribute selects no
// elements. Matches from the fixture's two SALIDAS sections are merged in order.
TEST(XmlSelect, PathsWithPredicatesGiveDocumentOrderAcrossSections) {
    const XmlDocument doc = XmlDocument::load(fixture("salidas_latin1.xml"));
    struct Case {
        const char* xpath;
        std::vector<std::string> codes;
    };
    const std::vector<Case> cases = {
        {"/SERVICIO/SALIDAS/listasal[@seq=\"MATERIAS\"]/listasal", {"M1", "M2", "M3", "M4"}},
        {"/SERVICIO/salidas/listasal[@seq=\"MATERIAS\"]/listasal", {"X1"}},
        {"/SERVICIO/SALIDAS/listasal[@seq=\"materias\"]/listasal", {}},
        {"/servicio/SALIDAS/listasal/listasal", {}},
        {"/SERVICIO/SALIDAS/listasal/listasal[@codigo=\"P1\"] | //listasal[@codigo=\"M1\"]",
         {"M1", "P1"}},
        {"/SERVICIO/SALIDAS/listasal/listasal/@codigo", {}},  // attributes are no elements
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xpath);
        EXPECT_EQ(attributeOf(doc.selectNodes(c.xpath), "codigo"), c.codes);
    }

    testing::internal::CaptureStderr();
    // Syntax errors and expressions whose result is not a node set are refused, and the message
    // contains the expression itself.
    for (const char* bad : {"/SERVICIO/[", "count(/SERVICIO)", "/SERVICIO/x("}) {
        SCOPED_TRACE(bad);
        const std::string message = errorOf([&] { doc.selectNodes(bad); });
        EXPECT_NE(message.find(bad), std::string::npos) << message;
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(XmlNode, ReadsNamesAttributesTextAndLines) {
    const XmlDocument doc = XmlDocument::load(fixture("salidas_latin1.xml"));
    const XmlNode root = doc.documentElement();
    EXPECT_EQ(root.name(), "SERVICIO");
    EXPECT_EQ(root.line(), 3);
    EXPECT_EQ(root.attribute("version"), "2");
    EXPECT_EQ(root.attribute("Version"), std::nullopt);
    EXPECT_EQ(root.childElements("SALIDAS").size(), 2u);
    EXPECT_EQ(root.childElements("salidas").size(), 1u);
    EXPECT_TRUE(root.childElements("listasal").empty());  // children only, not descendants
    const XmlNode none = root.firstChildElement("Nota");
    EXPECT_TRUE(none.isNull());
    EXPECT_EQ(none.text(), "");
    EXPECT_EQ(none.attribute("tipo"), std::nullopt);
    EXPECT_TRUE(none.firstChildElement("x").isNull());
    EXPECT_EQ(none.line(), 0);

    const XmlNode nota = root.firstChildElement("nota");
    ASSERT_FALSE(nota.isNull());
    EXPECT_EQ(nota.line(), 27);
    EXPECT_EQ(nota.text(), "Año & curso <1>");

    const XmlNode second = root.childElements("SALIDAS")[1];
    EXPECT_EQ(second.firstChildElement("listasal").attribute("seq"), "MATERIAS");
    EXPECT_EQ(second.childElements("vacio").at(0).text(), "");
    const auto materias = root.firstChildElement("SALIDAS").childElements("listasal");
    ASSERT_EQ(materias.size(), 3u);
    EXPECT_EQ(materias[0].childElements("listasal")[1].text(), "Lengua & Literatura");  // CDATA
    EXPECT_EQ(materias[2].text(), "\n      Física\n    ");
}

TEST(XmlNode, LineNumbersGoPast65535) {
    const std::string bytes = "<r>" + std::string(69999, '\n') + "<b>x</b></r>";
    const XmlDocument doc = XmlDocument::parse(bytes, "largo.xml");
    EXPECT_EQ(doc.documentElement().firstChildElement("b").line(), 70000);
}

// read() checks the whole file before it parses it, then parses it from the file again as it
// goes: a file that another program changes in between is refused, however it changed, never
// read as a mix of the two. The change is made once the parse has begun, far past what the
// parser has read by then.
TEST(XmlRead, ADocumentChangedWhileItIsParsedIsRefused) {
    TempDir dir;
    const fs::path file = dir / "cambia.xml";
    std::string document = "<r>\n";
    while (document.size() < 300000) document += "  <a>texto</a>\n";
    document += "  <z>final</z>\n</r>\n";
    struct Case {
        const char* change;
        std::string changed;
    };
    std::string sameSize = document;
    // Replacing 'final' with 'FINAL' keeps the byte count the same, so a size comparison alone
    // would not catch this case.
    sameSize.replace(sameSize.find("final"), 5, "FINAL");
    const std::vector<Case> cases = {
        {"a text changed, the size the same", sameSize},
        {"grown", document + "<!-- más -->\n"},
        {"cut short", document.substr(0, document.size() - 12)},
        {"emptied", ""},
    };
    // Overwrites the file each time a depth-1 element starts, which happens early in a file over
    // 300,000 bytes long.
    class Changing final : public XmlEvents {
    public:
        Changing(const fs::path& file, const std::string& changed)
            : file_(file), changed_(changed) {}
        void startElement(const XmlElementView& element) override {
            if (element.depth == 1) writeFile(file_, changed_);
        }
        void text(std::string_view) override {}
        void endElement(int) override {}

    private:
        // These are references, so a Changing must not outlive the path and text it was given;
        // both outlive each loop iteration.
        const fs::path& file_;
        const std::string& changed_;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        // The original document is restored before each case, so each change starts from the same
        // file.
        writeFile(file, document);
        Changing events(file, c.changed);
        EXPECT_EQ(errorOf([&] { XmlDocument::read(file, events); }),
                  platform::displayPath(file) + ": el documento ha cambiado mientras se leía");
    }
    // Unchanged, the same document reads.
    writeFile(file, document);
    // Rewriting identical bytes during the parse still lets the read succeed, so the refusal
    // depends on the content changing, not on the write itself.
    Changing unchanged(file, document);
    EXPECT_NO_THROW(XmlDocument::read(file, unchanged));
}

}  // namespace
}  // namespace thq::data
