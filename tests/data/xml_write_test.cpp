// What the tool writes into documents: every text it accepts reads back, texts XML cannot
// hold are refused, and streamed elements are the bytes libxml2 would save for them.
#include <gtest/gtest.h>
#include <libxml/encoding.h>
#include <libxml/tree.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "data/xml_tree_bytes.hpp"
#include "xml/xml_document.hpp"
#include "xml/xml_stream_writer.hpp"

namespace thq::data {
namespace {

using namespace std::string_literals;

// Each case is streamed as one element inside its own root `r` through a writer with no encoding.
// An accepted text must raise nothing and parse back unchanged. A refused one must raise the given
// message and leave only the empty root.
TEST(XmlWrite, EveryAcceptedTextReadsBackAndTheOthersAreRefused) {
    struct Case {
        // The text handed to textElement as the element's content.
        std::string text;
        std::string refusal;  // after "El texto "; empty: accepted
    };
    // Tab, line feed and carriage return are kept, as are markup characters and an already escaped
    // entity. Each of these must come back exactly as written.
    std::vector<Case> cases = {
        {"tab\tline\ncarriage\r", ""},
        {"ñ € \xF0\x9D\x84\x9E \xEF\xBF\xBD", ""},
        {"a<b>c&d&amp;", ""},
        {"\xEF\xBF\xBE", "tiene un carácter que XML no admite (U+FFFE o U+FFFF)"},
        {"x\xEF\xBF\xBF", "tiene un carácter que XML no admite (U+FFFE o U+FFFF)"},
        {"\xF1", "no está en UTF-8 válido"},
    };
    // Every other code below 0x20 is a refused case whose message carries the code in decimal. For
    // example, code 27 gives the text "D", byte 27, "E" and the message "... (código 27), que XML
    // no admite".
    for (int code = 0; code < 0x20; ++code) {
        if (code == '\t' || code == '\n' || code == '\r') continue;
        cases.push_back({"D"s + static_cast<char>(code) + "E",
                         "tiene un carácter de control (código " + std::to_string(code) +
                             "), que XML no admite"});
    }
    for (const auto& c : cases) {
        // A refused case is labelled by its message, since its text may hold bytes that print
        // badly.
        SCOPED_TRACE(c.refusal.empty() ? c.text : c.refusal);
        std::string streamed;
        // An empty encoding gives the writer no declared encoding; the callback collects every
        // piece the writer hands on.
        XmlStreamWriter out("", [&](std::string_view bytes) { streamed += bytes; });
        out.startElement("r");
        std::string error;
        // The refusal is caught rather than left to end the test, so that endElement and flush
        // still run and the bytes left in the stream can be checked.
        try {
            out.textElement("salida", "dato", "X", c.text);
        } catch (const Error& e) {
            error = e.what();
        }
        out.endElement("r");
        out.flush();
        if (!c.refusal.empty()) {
            EXPECT_EQ(error, "El texto " + c.refusal);
            EXPECT_EQ(streamed, "<r></r>") << "a refused element leaves nothing behind";
            continue;
        }
        EXPECT_EQ(error, "");
        // Parsing the streamed bytes back and comparing the text checks the escaping end to end,
        // including the carriage return and the literal "&amp;".
        const XmlDocument back = XmlDocument::parse(streamed, "r.xml");
        EXPECT_EQ(back.documentElement().firstChildElement("salida").text(), c.text);
    }
}

// Elements written as a stream are byte for byte those that saving the same elements from a
// tree gives, in every encoding a document may have: the escapes, the empty elements, the
// characters an encoding lacks as character references.
TEST(XmlWrite, StreamedElementsAreTheBytesOfTheSavedTree) {
    struct Item {
        std::string dato;
        std::string text;
    };
    const std::vector<Item> items = {
        {"PLAIN", "Servicio finalizado Correctamente"},
        {"EMPTY", ""},
        {"ESCAPES", "a<b>c&d\re\tf\ng\"h'i"},
        {"LATIN", "Peña Educación"},
        {"EURO", "€ 1"},
        {"OUTSIDE", "ŝ Ω \xF0\x9D\x84\x9E"},
        {"A B", "x"},
    };
    // The empty string stands for a document without an XML declaration; each other name is
    // declared in the document and given to the writer alike.
    for (const std::string encoding :
         {"", "UTF-8", "ISO-8859-1", "ISO-8859-15", "windows-1252", "US-ASCII"}) {
        SCOPED_TRACE(encoding.empty() ? "no declaration" : encoding);
        const std::string declaration =
            encoding.empty() ? "" : "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>\n";
        // The declaration makes the saved tree use that encoding, so both sides are written in the
        // same one.
        const XmlDocument doc = XmlDocument::parse(declaration + "<r/>", "r.xml");
        _xmlNode* outputs = test::appendTreeElement(doc.documentElement().raw(), "SALIDAS", "", "");
        _xmlNode* block = test::appendTreeElement(outputs, "listasal", "seq", "EMP_1");

        std::string streamed;
        XmlStreamWriter out(encoding, [&](std::string_view bytes) { streamed += bytes; });
        out.startElement("SALIDAS");
        out.startElement("listasal", "seq", "EMP_1");
        for (const auto& item : items) {
            // The tree and the stream receive the same items in the same order, so their bytes can
            // be compared whole.
            test::appendTreeElement(block, "salida", "dato", item.dato, item.text);
            out.textElement("salida", "dato", item.dato, item.text);
        }
        out.endElement("listasal");
        out.endElement("SALIDAS");
        EXPECT_EQ(streamed, "") << "nothing handed on before flush()";
        out.flush();

        const std::string saved = test::treeBytes(doc);
        // The part compared is everything between the root's opening tag and its last closing tag.
        // For "<r><SALIDAS>…</SALIDAS></r>", that is just the SALIDAS element.
        const std::size_t begin = saved.find("<r>") + 3;
        const std::size_t end = saved.rfind("</r>");
        // Stops before substr with the saved document printed when the root's tags were not found
        // where expected.
        ASSERT_LT(begin, end) << saved;
        EXPECT_EQ(streamed, saved.substr(begin, end - begin));
    }
}

// UTF-8 as libxml2's own converter for `encoding` gives it.
std::string libxml2Encoded(const std::string& encoding, const std::string& utf8) {
    // Looks up libxml2's converter for the encoding name; the test's own writer is compared
    // against it.
    xmlCharEncodingHandlerPtr handler = xmlFindCharEncodingHandler(encoding.c_str());
    xmlBufferPtr in = xmlBufferCreate();
    xmlBufferPtr out = xmlBufferCreate();
    xmlBufferAdd(in, reinterpret_cast<const xmlChar*>(utf8.data()), static_cast<int>(utf8.size()));
    // xmlCharEncOutFunc converts as much input as it can per call. The loop repeats while input
    // remains and stops when a pass consumes nothing, so it cannot spin forever.
    while (xmlBufferLength(in) > 0) {
        const int before = xmlBufferLength(in);
        xmlCharEncOutFunc(handler, out, in);
        if (xmlBufferLength(in) == before) break;
    }
    std::string bytes(reinterpret_cast<const char*>(xmlBufferContent(out)),
                      static_cast<std::size_t>(xmlBufferLength(out)));
    xmlBufferFree(in);
    xmlBufferFree(out);
    xmlCharEncCloseFunc(handler);
    return bytes;
}

// UTF-16 and ISO-8859-1 have converters of their own: their bytes are libxml2's, for every
// kind of character at every place of the eight-at-a-time runs (a character ISO-8859-1 lacks
// as a character reference), and across the pieces the writer hands on.
TEST(XmlWrite, OwnConvertersWriteAsLibxml2Writes) {
    std::vector<std::string> texts = {"", "€", "\xF0\x9D\x84\x9E", "ñ", "\xEF\xBF\xBD"};
    // For run lengths 1 to 17, the other character sits after `ascii` copies of 'a' and is
    // followed by enough 'b's to make 17 ASCII characters in all. For example, 8 gives 8 'a', the
    // character, then 9 'b'.
    for (std::size_t ascii = 1; ascii <= 17; ++ascii) {
        for (const std::string other :
             {"", "ñ", "ÿ", "ŝ", "€", "\xF0\x9D\x84\x9E", "\xF4\x8F\xBF\xBD", "ñ€ñ"}) {
            texts.push_back(std::string(ascii, 'a') + other + std::string(17 - ascii, 'b'));
        }
    }
    // One long text puts a single multibyte character between two runs of 300000 ASCII characters.
    texts.push_back(std::string(300000, 'x') + "€" + std::string(300000, 'y'));
    for (const std::string encoding :
         {"UTF-16", "UTF-16LE", "utf-16le", "UTF-16BE", "utf-16be", "ISO-8859-1", "iso-8859-1"}) {
        SCOPED_TRACE(encoding);
        std::string utf8;
        std::string encoded;
        // The writer with no encoding gives the UTF-8 reference that libxml2's converter turns
        // into the expected bytes.
        XmlStreamWriter plain("", [&](std::string_view bytes) { utf8 += bytes; });
        XmlStreamWriter out(encoding, [&](std::string_view bytes) { encoded += bytes; });
        // Both writers get the very same calls, so their outputs differ only by encoding.
        for (auto* writer : {&plain, &out}) {
            writer->startElement("SALIDAS");
            for (const auto& text : texts) writer->textElement("salida", "dato", "X", text);
            writer->endElement("SALIDAS");
            writer->flush();
        }
        const std::string expected = libxml2Encoded(encoding, utf8);
        // The sizes are asserted first because std::mismatch with three iterators reads `expected`
        // for as long as `encoded` runs.
        ASSERT_EQ(expected.size(), encoded.size());
        EXPECT_TRUE(encoded == expected)
            << "first difference at byte "
            << std::distance(encoded.begin(),
                             std::mismatch(encoded.begin(), encoded.end(), expected.begin()).first);
    }
}

// The same refusals apply under an encoding with its own converter, and a refused element must
// leave no bytes behind in that stream either.
TEST(XmlWrite, RefusedTextsLeaveNothingInAnEncodedStream) {
    std::string streamed;
    XmlStreamWriter out("ISO-8859-1", [&](std::string_view bytes) { streamed += bytes; });
    out.startElement("SALIDAS");
    for (const std::string& text : {"D\x01"s + "E", "\xF1"s, "\xEF\xBF\xBE"s}) {
        EXPECT_THROW(out.textElement("salida", "dato", "X", text), Error);
    }
    out.endElement("SALIDAS");
    out.flush();
    EXPECT_EQ(streamed, "<SALIDAS></SALIDAS>");
    // An encoding name with no converter is refused when the writer is made, not at its first
    // write.
    EXPECT_THROW(XmlStreamWriter("NO-SUCH-ENCODING", [](std::string_view) {}), Error);
}

}  // namespace
}  // namespace thq::data
