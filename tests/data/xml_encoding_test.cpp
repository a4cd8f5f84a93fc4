// The encodings a document may come in, the ones refused by name, Windows-1252 through this
// program's own converter, and the parser's errors as one Spanish message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/error.hpp"
#include "base/text.hpp"
#include "data/xml_tree_bytes.hpp"
#include "test_support.hpp"
#include "xml/xml_document.hpp"
#include "xml/xml_stream_writer.hpp"

namespace thq::data {
namespace {

using test::errorOf;

// A UTF-8 text as UTF-16 or UTF-32 bytes, with or without a byte-order mark.
std::string encodeWide(const std::string& utf8, std::size_t unitSize, bool bigEndian, bool mark) {
    std::string out;
    const auto put = [&](char32_t unit) {
        for (std::size_t k = 0; k < unitSize; ++k) {
            const std::size_t shift = 8 * (bigEndian ? unitSize - 1 - k : k);
            out.push_back(static_cast<char>((unit >> shift) & 0xFF));
        }
    };
    if (mark) put(0xFEFF);
    std::size_t i = 0;
    while (i < utf8.size()) {
        const char32_t cp = *text::nextUtf8(utf8, i);
        if (unitSize == 2 && cp >= 0x10000) {
            put(0xD800 + ((cp - 0x10000) >> 10));
            put(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            put(cp);
        }
    }
    return out;
}

std::string utf16(const std::string& utf8, bool bigEndian, bool mark = true) {
    return encodeWide(utf8, 2, bigEndian, mark);
}

TEST(XmlEncodings, TheAcceptedOnesRead) {
    struct Case {
        const char* label;
        std::string bytes;
        std::string text;  // the root's text, as UTF-8
        bool sameBytes;    // an unchanged document saves as the bytes it came in
    };
    const std::vector<Case> cases = {
        {"UTF-8 without declaration", "<r>Peña €</r>\n", "Peña €", true},
        {"UTF-8 with its mark", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?><r>Peña</r>",
         "Peña", false},
        {"UTF-16LE without declaration", utf16("<r>Peña € 𝄞</r>\n", false), "Peña € 𝄞", true},
        {"UTF-16BE without declaration", utf16("<r>Peña €</r>\n", true), "Peña €", true},
        {"UTF-16 declared, no mark",
         utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?><r>Peña</r>", true, false), "Peña",
         false},
        {"ISO-8859-1",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<r>Pe\xF1"
         "a</r>\n",
         "Peña", true},
        {"ISO-8859-15",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>\n<r>Pe\xF1"
         "a \xA4</r>\n",
         "Peña €", true},
        {"Windows-1252",
         "<?xml version=\"1.0\" encoding=\"Windows-1252\"?>\n<r>Pe\xF1"
         "a \x80</r>\n",
         "Peña €", true},
        {"cp1252",
         "<?xml version=\"1.0\" encoding=\"CP1252\"?>\n<r>Pe\xF1"
         "a \x80</r>\n",
         "Peña €", true},
        {"US-ASCII", "<?xml version=\"1.0\" encoding=\"US-ASCII\"?>\n<r>Pena &#8364;</r>\n",
         "Pena €", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const XmlDocument doc = XmlDocument::parse(c.bytes, "doc.xml");
        EXPECT_EQ(doc.documentElement().text(), c.text);
    }
}

TEST(XmlEncodings, OthersAreRefusedNamingThem) {
    std::string ebcdic = "\x4C\x6F\xA7\x94\x93\x40";                       // "<?xml " in EBCDIC
    for (int i = 0; i < 20000; ++i) ebcdic += "\x81\x7E\x7F\x81\x7F\x40";  // a="a"
    struct Case {
        const char* label;
        std::string bytes;
        std::string problem;
    };
    const std::string accepted =
        "guárdelo en UTF-8, UTF-16, ISO-8859-1, ISO-8859-15, windows-1252 o US-ASCII";
    const std::vector<Case> cases = {
        {"UTF-32LE", encodeWide("<r/>", 4, false, true),
         "el documento está en UTF-32, que no se admite: " + accepted},
        {"UTF-32BE without mark", encodeWide("<r/>", 4, true, false),
         "el documento está en UTF-32, que no se admite: " + accepted},
        {"EBCDIC", ebcdic, "el documento está en EBCDIC, que no se admite: " + accepted},
        {"UTF-7 mark", "+/v8-<r/>", "el documento está en UTF-7, que no se admite: " + accepted},
        {"UTF-7 declared", "<?xml version=\"1.0\" encoding=\"UTF-7\"?><r>+AGE-</r>",
         "la codificación «UTF-7» no se admite: guarde el documento en UTF-8, UTF-16, "
         "ISO-8859-1, ISO-8859-15, windows-1252 o US-ASCII"},
        {"ISO-8859-2", "<?xml version='1.0' encoding='ISO-8859-2'?><r/>",
         "la codificación «ISO-8859-2» no se admite"},
        {"UTF-8 mark, Latin-1 declared",
         "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>Peña</r>",
         "el documento empieza con la marca de UTF-8 pero declara encoding=\"ISO-8859-1\""},
        {"UTF-16 mark, Latin-1 declared",
         utf16("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r/>", false),
         "el documento está escrito en UTF-16 pero declara encoding=\"ISO-8859-1\""},
        {"UTF-16 declared in single bytes", "<?xml version=\"1.0\" encoding=\"UTF-16\"?><r/>",
         "el documento declara encoding=\"UTF-16\" pero está escrito con un byte por carácter"},
        {"US-ASCII with a byte above 0x7F",
         "<?xml version=\"1.0\" encoding=\"US-ASCII\"?>\n<r>Pe\xF1"
         "a</r>",
         "el documento declara encoding=\"US-ASCII\" pero tiene el byte 0xF1 (línea 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string message = errorOf([&] { XmlDocument::parse(c.bytes, "doc.xml"); });
        EXPECT_EQ(message.rfind("doc.xml: " + c.problem, 0), 0u) << message;
    }
}

// The declaration as XML defines it (any white space around "=", either quote, any length),
// every name of an accepted encoding, and a byte-order mark against the declaration: each
// document reads with the right text or is refused; none is read in the wrong encoding.
TEST(XmlEncodings, EveryDeclarationReadsRightOrIsRefused) {
    const std::string pad(600, ' ');
    const auto declared = [](const std::string& inside) {
        return "<?xml version=\"1.0\"" + inside +
               "?>\n<r>Pe\xF1"
               "a</r>\n";
    };
    struct Case {
        const char* label;
        std::string bytes;
        std::string outcome;  // the root's text, or "!" and the start of the refusal
    };
    const std::string refusedLatin2 = "!la codificación «ISO-8859-2» no se admite";
    const std::vector<Case> cases = {
        // Spacing and quotes.
        {"tabs around =", declared(" encoding\t=\t\"ISO-8859-1\""), "Peña"},
        {"line ends around =", declared("\r\nencoding\n=\r\n'ISO-8859-1'"), "Peña"},
        {"tabs around =, refused", declared(" encoding\t=\t\"ISO-8859-2\""), refusedLatin2},
        {"line ends around =, refused", declared("\nencoding\r\n=\n'ISO-8859-2'"), refusedLatin2},
        {"a long declaration", declared(pad + "encoding=\"ISO-8859-1\"" + pad), "Peña"},
        {"a long declaration, refused", declared(pad + "encoding=\"ISO-8859-2\""), refusedLatin2},
        {"a long declaration, KOI8-R", declared(pad + "encoding='KOI8-R'"),
         "!la codificación «KOI8-R» no se admite"},
        {"a long declaration, CP850", declared(pad + "encoding='CP850'"),
         "!la codificación «CP850» no se admite"},
        {"a long declaration, Shift_JIS", declared(pad + "encoding='Shift_JIS'"),
         "!la codificación «Shift_JIS» no se admite"},
        {"a long declaration, UTF-7", declared(pad + "encoding='UTF-7'"),
         "!la codificación «UTF-7» no se admite"},
        // Names and spellings of the accepted ones, in any letter case.
        {"latin1", declared(" encoding='latin1'"), "Peña"},
        {"l1", declared(" encoding='l1'"), "Peña"},
        {"ISO_8859-1", declared(" encoding='ISO_8859-1'"), "Peña"},
        {"CP819", declared(" encoding='CP819'"), "Peña"},
        {"IBM819", declared(" encoding='ibm819'"), "Peña"},
        {"latin-1", declared(" encoding='latin-1'"), "Peña"},
        {"ISO8859-1", declared(" encoding='ISO8859-1'"), "Peña"},
        {"ISO-LATIN-1", declared(" encoding='iso-latin-1'"), "Peña"},
        {"latin9", "<?xml version='1.0' encoding='latin9'?><r>\xA4</r>", "€"},
        {"ISO_8859-15", "<?xml version='1.0' encoding='ISO_8859-15'?><r>\xA4</r>", "€"},
        {"ANSI_X3.4-1968", "<?xml version='1.0' encoding='ANSI_X3.4-1968'?><r>Pena</r>", "Pena"},
        {"ansi_x3.4-1968 with a byte above 0x7F", declared(" encoding='ansi_x3.4-1968'"),
         "!el documento declara encoding=\"ansi_x3.4-1968\" pero tiene el byte 0xF1"},
        // Byte-order marks, agreeing and contradicting.
        {"UTF-8 mark, a long UTF-8 declaration",
         "\xEF\xBB\xBF<?xml version='1.0'" + pad + "encoding='UTF-8'?><r>Peña</r>", "Peña"},
        {"UTF-8 mark, a long Latin-1 declaration",
         "\xEF\xBB\xBF" + declared(pad + "encoding=\"ISO-8859-1\""),
         "!el documento empieza con la marca de UTF-8 pero declara encoding=\"ISO-8859-1\""},
        {"UTF-16 mark, a long UTF-16 declaration",
         utf16("<?xml version='1.0'" + pad + "encoding='utf-16'?><r>Peña</r>", true), "Peña"},
        {"UTF-16 mark, a long Latin-1 declaration",
         utf16("<?xml version='1.0'" + pad + "encoding='ISO-8859-1'?><r>Peña</r>", false),
         "!el documento está escrito en UTF-16 pero declara encoding=\"ISO-8859-1\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.outcome.starts_with("!")) {
            const std::string message = errorOf([&] { XmlDocument::parse(c.bytes, "doc.xml"); });
            EXPECT_EQ(message.rfind("doc.xml: " + c.outcome.substr(1), 0), 0u) << message;
            continue;
        }
        const XmlDocument doc = XmlDocument::parse(c.bytes, "doc.xml");
        EXPECT_EQ(doc.documentElement().text(), c.outcome);
    }
}

// Every byte of Windows-1252 reads as the character Windows gives it (the five undefined
// ones as the C1 controls of the same number) and is written back as the same byte; a
// character the code page lacks is written as a character reference.
TEST(XmlEncodings, Windows1252GoesThroughOurOwnConverter) {
    std::string bytes;
    for (int b = 0x20; b < 0x100; ++b) {
        if (b != '<' && b != '&' && b != '>') bytes.push_back(static_cast<char>(b));
    }
    const std::string document =
        "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<r a=\"\x81\x8D\">" + bytes + "</r>\n";
    const XmlDocument doc = XmlDocument::parse(document, "doc.xml");
    EXPECT_EQ(doc.documentElement().text(), text::cp1252ToUtf8(bytes));
    EXPECT_EQ(doc.documentElement().attribute("a"), "\u0081\u008D");
    EXPECT_EQ(test::treeBytes(doc), document);

    std::string streamed;
    XmlStreamWriter out("windows-1252", [&](std::string_view piece) { streamed += piece; });
    out.textElement("r", "a", "x", "\u0081 \u0090 Ωmega ½ Łódź €");
    out.flush();
    EXPECT_EQ(streamed,
              "<r a=\"x\">\x81 \x90 &#937;mega \xBD &#321;\xF3"
              "d&#378; \x80</r>");
}

TEST(XmlParse, ErrorsAreOneSpanishMessageWithTheirPlace) {
    testing::internal::CaptureStderr();
    struct Case {
        std::string bytes;
        std::string problem;
    };
    const std::vector<Case> cases = {
        {"<r>\n  <lista a='1'\n</r>",
         "(línea 3, columna 1): falta el '>' que cierra la etiqueta <lista> de la línea 2"},
        {"<r>\n<a>",
         "(línea 2, columna 4): el documento termina sin cerrar <a>, abierto en la "
         "línea 2"},
        {"<r>\n<a></b></r>",
         "(línea 2, columna 8): la etiqueta de cierre </b> no corresponde a <a>, abierta en la "
         "línea 2"},
        {"<r>a & b</r>", "(línea 1, columna 7): un '&' suelto se escribe '&amp;'"},
        {"<r/>\n<s/>", "(línea 2, columna 1): hay contenido después del final del elemento raíz"},
        {"<r a=\"1\" a=\"2\"/>", "(línea 1, columna 15): el atributo «a» está repetido"},
        {"<r>&nada;</r>", "(línea 1, columna 10): la entidad «&nada;» no está declarada"},
        {"texto",
         "(línea 1, columna 1): no hay ningún elemento: el documento tiene que empezar por '<'"},
        {"<r>Pe\xF1"
         "a</r>",
         "(línea 1, columna 6): el texto no está en UTF-8 (byte 0xF1): si el documento está en "
         "otra codificación, declárela, por ejemplo <?xml version=\"1.0\" "
         "encoding=\"ISO-8859-1\"?>"},
        // A lone surrogate: the conversion from UTF-16 fails, and says so once.
        {utf16("<r>a", false) + std::string("\x00\xD8", 2) + utf16("</r>", false, false),
         "los bytes no corresponden a la codificación del documento"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.problem);
        const std::string message = errorOf([&] { XmlDocument::parse(c.bytes, "datos.xml"); });
        const std::string start = "datos.xml: el documento XML no es válido ";
        EXPECT_EQ(message.rfind(start, 0), 0u) << message;
        EXPECT_NE(message.find(c.problem), std::string::npos) << message;
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// The parser reads a document in pieces, converting each as it goes: an error found after
// many pieces, in any encoding, has the same place and the same words as one in the first.
// The sizes straddle the parser's read size (4,000 bytes), its input buffer (32,000) and
// larger stretches; the errors are one of the parser's, one of the conversion's and one of a
// character XML does not allow.
TEST(XmlParse, AnErrorFarIntoTheDocumentKeepsItsPlaceInEveryEncoding) {
    struct Encoding {
        const char* name;
        // The text in the encoding, with its byte-order mark when `first` and it has one.
        std::string (*encode)(const std::string& text, bool first);
        std::string badBytes;  // one character the encoding cannot read
    };
    const std::vector<Encoding> encodings = {
        {"UTF-8", [](const std::string& s, bool) { return s; }, "\xF1"},
        {"ISO-8859-1", [](const std::string& s, bool) { return s; }, ""},
        // Our converter gives every byte a character.
        {"windows-1252", [](const std::string& s, bool) { return s; }, ""},
        {"UTF-16", [](const std::string& s, bool first) { return utf16(s, false, first); },
         std::string("\x00\xD8", 2)},
        {"UTF-16", [](const std::string& s, bool first) { return utf16(s, true, first); },
         std::string("\xD8\x00", 2)},
    };
    for (const auto& encoding : encodings) {
        for (const std::size_t size : {0, 3990, 4000, 4013, 31990, 32000, 32017, 65536, 1000003}) {
            SCOPED_TRACE(std::string(encoding.name) + ", " + std::to_string(size) +
                         " bytes before");
            // The text before the error, in lines of 20 characters.
            std::string head =
                "<?xml version=\"1.0\" encoding=\"" + std::string(encoding.name) + "\"?>\n<r>\n";
            std::size_t lines = 2;
            while (head.size() < size) {
                head += "  <a>texto  de  la</a>\n";
                ++lines;
            }
            const std::string errorLine = std::to_string(lines + 1);
            const std::string mismatch = errorOf([&] {
                XmlDocument::parse(encoding.encode(head + "<b></c>\n</r>\n", true), "datos.xml");
            });
            EXPECT_EQ(mismatch,
                      "datos.xml: el documento XML no es válido (línea " + errorLine +
                          ", columna 8): la etiqueta de cierre </c> no corresponde a <b>, "
                          "abierta en la línea " +
                          errorLine);
            const std::string control = errorOf([&] {
                XmlDocument::parse(encoding.encode(head + "<b>x\x01</b>\n</r>\n", true),
                                   "datos.xml");
            });
            EXPECT_EQ(control, "datos.xml: el documento XML no es válido (línea " + errorLine +
                                   ", columna 5): hay un carácter que XML no admite");
            if (encoding.badBytes.empty()) continue;
            const std::string bytes = encoding.encode(head + "<b>x", true) + encoding.badBytes +
                                      encoding.encode("</b>\n</r>\n", false);
            const std::string conversion = errorOf([&] { XmlDocument::parse(bytes, "datos.xml"); });
            const std::string placed = "(línea " + errorLine + ", columna ";
            EXPECT_NE(conversion.find(placed), std::string::npos) << conversion;
            EXPECT_TRUE(conversion.find("los bytes no corresponden a la codificación") !=
                            std::string::npos ||
                        conversion.find("el texto no está en UTF-8") != std::string::npos)
                << conversion;
        }
    }
}

}  // namespace
}  // namespace thq::data
