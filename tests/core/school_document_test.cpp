// The sections as the export reads them while the document streams by: the same rows, texts
// and `dato` attributes as the document's tree holds, at every size and in every encoding.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/error.hpp"
#include "test_support.hpp"
#include "xml/document_reader.hpp"
#include "xml/xml_document.hpp"

namespace thq::test {
namespace {

using exporter::Section;

struct Value {
    std::string text;
    std::optional<std::string> dato;
    bool operator==(const Value&) const = default;
};
using Rows = std::vector<std::vector<Value>>;

// The rows of a section as the tree holds them: the elements of the sections' path by their
// names in no namespace, a value's whole text and its first attribute named `dato`.
Rows rowsInTree(const data::XmlDocument& document, Section section) {
    const auto plain = [](const data::XmlNode& parent, std::string_view name) {
        std::vector<data::XmlNode> found;
        for (const auto& node : parent.childElements(name))
            if (!node.namespaceUri()) found.push_back(node);
        return found;
    };
    Rows rows;
    const auto root = document.documentElement();
    if (root.name() != "SERVICIO" || root.namespaceUri()) return rows;
    for (const auto& outputs : plain(root, "SALIDAS")) {
        for (const auto& part : plain(outputs, "listasal")) {
            if (part.attributeInNoNamespace("seq") != exporter::sectionName(section)) continue;
            for (const auto& row : plain(part, "listasal")) {
                auto& values = rows.emplace_back();
                for (const auto& value : row.childElements("salida"))
                    values.push_back({value.text(), value.attribute("dato")});
            }
        }
    }
    return rows;
}

Rows rowsRead(const exporter::SchoolDocument& document, Section section) {
    Rows rows;
    NoDiagnostics quiet;
    for (const auto& row : exporter::readSection(document, section, quiet)) {
        auto& values = rows.emplace_back();
        for (const auto& value : row.values()) {
            values.push_back({std::string(value.text),
                              value.dato ? std::optional<std::string>(*value.dato) : std::nullopt});
        }
    }
    return rows;
}

// UTF-8 text as ISO-8859-1 (characters past U+00FF as references) or UTF-16.
std::string encode(std::string_view utf8, const std::string& encoding) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? byte : byte & (0xFF >> (length + 1));
        for (std::size_t k = 1; k < length; ++k)
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += length;
        if (encoding == "ISO-8859-1") {
            if (c < 0x100) {
                out += static_cast<char>(c);
            } else {
                out += "&#" + std::to_string(static_cast<unsigned long>(c)) + ";";
            }
            continue;
        }
        const auto unit = [&](char32_t u) {
            const char high = static_cast<char>(u >> 8);
            const char low = static_cast<char>(u & 0xFF);
            out += encoding == "UTF-16BE" ? std::string{high, low} : std::string{low, high};
        };
        if (c >= 0x10000) {
            unit(0xD800 + ((c - 0x10000) >> 10));
            unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            unit(c);
        }
    }
    return out;
}

// A school whose values hold everything text can be made of: references, CDATA sections split
// by the parser's buffers, comments and processing instructions (not text), elements inside a
// value, line ends of both kinds, characters past Latin-1 and past the first plane.
std::string schoolText(std::size_t rows) {
    const std::vector<std::string> texts = {"Matemáticas",
                                            "Mat&amp;Fís &lt;1&gt;",
                                            "<![CDATA[Ñu <x> & ]]>",
                                            "  José\r\n ",
                                            "Ca&#241;a&#x20AC;",
                                            "A<!-- no -->B<?pi no?>C",
                                            "X<b>de<i>n</i>tro</b>Y",
                                            "Łódź 𝄞",
                                            "",
                                            "\t"};
    std::string xml =
        "<SERVICIO><SALIDAS>\r\n<listasal seq='OTRA'><listasal><salida>x</salida>"
        "</listasal></listasal>\n";
    for (const char* section : {"PROFESORES", "INTERVALOS", "AULAS"}) {
        xml += std::string("<listasal seq='") + section + "'>\n";
        for (std::size_t r = 0; r < rows; ++r) {
            xml += "<listasal>";
            for (std::size_t v = 0; v < 4; ++v) {
                const std::string& text = texts[(r * 3 + v) % texts.size()];
                switch ((r + v) % 4) {
                    case 0:
                        xml += "<salida>" + text + "</salida>";
                        break;
                    case 1:
                        xml += "<salida dato='N&amp;B' x='1'>" + text + "</salida>";
                        break;
                    case 2:
                        xml += "<salida xmlns:p='urn:p' p:dato='P' dato=\"D&#38;&#60;\">" + text +
                               "</salida>";
                        break;
                    default:
                        xml += "<salida/>";
                }
            }
            xml += "<otro>no</otro><x:salida xmlns:x='urn:x'>no</x:salida></listasal>\n";
        }
        xml += "</listasal>";
    }
    return xml + "</SALIDAS></SERVICIO>\n";
}

TEST(SchoolDocument, ReadsWhatTheTreeHoldsAtEverySizeAndInEveryEncoding) {
    // Past the parser's first buffers (4 KB), past 32,000 bytes, and well past both.
    for (const std::size_t rows : {3, 150, 2000}) {
        for (const std::string encoding : {"UTF-8", "ISO-8859-1", "UTF-16LE", "UTF-16BE"}) {
            const std::string text =
                "<?xml version='1.0' encoding='" +
                std::string(encoding.rfind("UTF-16", 0) == 0 ? "UTF-16" : encoding) + "'?>\n" +
                schoolText(rows);
            std::string bytes = encoding == "UTF-8" ? text : encode(text, encoding);
            if (encoding == "UTF-16LE") bytes = "\xFF\xFE" + bytes;
            if (encoding == "UTF-16BE") bytes = "\xFE\xFF" + bytes;
            const auto tree = data::XmlDocument::parse(bytes, "escuela.xml");
            const auto read = exporter::SchoolDocument::parse(bytes, "escuela.xml");
            for (const Section section :
                 {Section::Profesores, Section::Intervalos, Section::Aulas, Section::Materias}) {
                const Rows expected = rowsInTree(tree, section);
                EXPECT_EQ(rowsRead(read, section), expected)
                    << rows << " rows in " << encoding << ", " << exporter::sectionName(section);
                EXPECT_EQ(expected.size(), section == Section::Materias ? 0 : rows);
            }
        }
    }
}

// A document that is not a school's is refused as the export needs, naming the file; a
// document the parser refuses gives the parser's message, as loading it would.
TEST(SchoolDocument, RefusesWhatIsNotASchoolsDocument) {
    struct Case {
        const char* what;
        std::string xml;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"another root", "<OTRO><SALIDAS/></OTRO>",
         "e.xml: el elemento raíz del documento es <OTRO>, no <SERVICIO>"},
        {"a section's element in a namespace",
         "<SERVICIO><SALIDAS>\n<listasal xmlns='urn:a' seq='AULAS'/></SALIDAS></SERVICIO>",
         "e.xml: el elemento <listasal> (línea 2) está en el espacio de "
         "nombres «urn:a»: el documento que se exporta no usa espacios de nombres"},
        {"two SALIDAS", "<SERVICIO><SALIDAS/><SALIDAS/></SERVICIO>",
         "e.xml: el elemento raíz <SERVICIO> tiene 2 elementos <SALIDAS>: "
         "un documento solo puede tener uno"},
    };
    for (const auto& c : cases) {
        const auto document = exporter::SchoolDocument::parse(c.xml, "e.xml");
        EXPECT_EQ(errorOf([&] { document.requireSchool("e.xml"); }), c.message) << c.what;
    }
    for (const std::string xml :
         {"<SERVICIO><SALIDAS></SERVICIO>", "<!DOCTYPE S [<!ENTITY a 'b'>]><SERVICIO/>",
          "<SERVICIO/>trailing"}) {
        const std::string loading = errorOf([&] { data::XmlDocument::parse(xml, "e.xml"); });
        EXPECT_FALSE(loading.empty()) << xml;
        EXPECT_EQ(errorOf([&] { exporter::SchoolDocument::parse(xml, "e.xml"); }), loading) << xml;
    }
}

}  // namespace
}  // namespace thq::test
