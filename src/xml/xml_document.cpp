#include "xml/xml_document.hpp"

#include <libxml/SAX2.h>
#include <libxml/encoding.h>
#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <exception>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <utility>

#include "base/error.hpp"
#include "base/text.hpp"
#include "os/platform_file.hpp"

namespace thq::data {

namespace {

const xmlChar* xml(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }

std::string fromXml(const xmlChar* s) {
    return s == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(s));
}

// Takes ownership of a string libxml2 allocated.
std::string takeXml(xmlChar* s) {
    std::string out = fromXml(s);
    xmlFree(s);
    return out;
}

// The name as written in the document: "prefix:local" or "local".
std::string qualifiedName(const xmlNode* node) {
    std::string name = fromXml(node->name);
    if (node->ns != nullptr && node->ns->prefix != nullptr) {
        name = fromXml(node->ns->prefix) + ":" + name;
    }
    return name;
}

bool hasName(const xmlNode* node, std::string_view name) {
    if (node->type != XML_ELEMENT_NODE || node->name == nullptr) return false;
    if (node->ns == nullptr || node->ns->prefix == nullptr) {
        return name == reinterpret_cast<const char*>(node->name);
    }
    return name == qualifiedName(node);
}

// ---------------------------------------------------------------------------------------
// Windows-1252 through our own converter.
//
// libxml2 has no Windows-1252 of its own: on Linux it borrows iconv's, and where it is built
// without iconv (the Windows build) a document declaring windows-1252 does not load at all.
// This converter, registered under the names a document may declare, is the one used on
// every platform, so the same document gives the same bytes everywhere. The five bytes the
// code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) read as the C1 controls of the
// same number, as Windows' own MultiByteToWideChar gives them (iconv refuses them), and are
// written back as the same bytes.

// Bytes to UTF-8. Every byte is defined, so the conversion cannot fail; it stops when the
// output has no room for another character.
int windows1252ToUtf8(unsigned char* out, int* outlen, const unsigned char* in, int* inlen) {
    if (out == nullptr || outlen == nullptr || inlen == nullptr) return -1;
    if (in == nullptr) {
        *outlen = 0;
        *inlen = 0;
        return 0;
    }
    int read = 0;
    int written = 0;
    std::string encoded;
    while (read < *inlen) {
        encoded.clear();
        text::appendUtf8(encoded, text::cp1252CodePoint(in[read]));
        if (written + static_cast<int>(encoded.size()) > *outlen) break;
        std::copy(encoded.begin(), encoded.end(), out + written);
        written += static_cast<int>(encoded.size());
        ++read;
    }
    *outlen = written;
    *inlen = read;
    return written;
}

// UTF-8 to bytes. A character Windows-1252 lacks stops the conversion with -2 right before
// it: libxml2 then writes it as a character reference (&#321;) and goes on, so nothing is
// replaced by a wrong byte.
int utf8ToWindows1252(unsigned char* out, int* outlen, const unsigned char* in, int* inlen) {
    if (out == nullptr || outlen == nullptr || inlen == nullptr) return -1;
    if (in == nullptr) {  // libxml2's call to start a document: nothing to write
        *outlen = 0;
        *inlen = 0;
        return 0;
    }
    const std::string_view input(reinterpret_cast<const char*>(in),
                                 static_cast<std::size_t>(*inlen));
    std::size_t read = 0;
    int written = 0;
    int result = 0;
    while (read < input.size() && written < *outlen) {
        const auto lead = static_cast<unsigned char>(input[read]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (read + length > input.size() && lead >= 0xC0) break;  // the rest comes later
        std::size_t next = read;
        const auto cp = text::nextUtf8(input, next);
        const int byte = cp ? text::cp1252Byte(*cp) : -1;
        if (byte < 0) {
            result = -2;
            break;
        }
        out[written++] = static_cast<unsigned char>(byte);
        read = next;
    }
    *outlen = written;
    *inlen = static_cast<int>(read);
    return result == 0 ? written : result;
}

// ---------------------------------------------------------------------------------------
// The encodings a document may come in, by every name a document may give them: the
// registered names and aliases, and common spellings (letter case never matters). Each
// stands for the name the parser knows it by.

struct EncodingName {
    std::string_view name;       // upper case
    std::string_view canonical;  // as the parser's converters are named
};

constexpr EncodingName kAcceptedEncodings[] = {
    {"UTF-8", "UTF-8"},
    {"UTF8", "UTF-8"},
    {"UTF-16", "UTF-16"},
    {"UTF16", "UTF-16"},
    {"UTF-16LE", "UTF-16LE"},
    {"UTF-16BE", "UTF-16BE"},
    {"ISO-8859-1", "ISO-8859-1"},
    {"ISO_8859-1", "ISO-8859-1"},
    {"ISO_8859-1:1987", "ISO-8859-1"},
    {"ISO8859-1", "ISO-8859-1"},
    {"ISO-LATIN-1", "ISO-8859-1"},
    {"ISO-IR-100", "ISO-8859-1"},
    {"LATIN1", "ISO-8859-1"},
    {"LATIN-1", "ISO-8859-1"},
    {"L1", "ISO-8859-1"},
    {"IBM819", "ISO-8859-1"},
    {"CP819", "ISO-8859-1"},
    {"CSISOLATIN1", "ISO-8859-1"},
    {"ISO-8859-15", "ISO-8859-15"},
    {"ISO_8859-15", "ISO-8859-15"},
    {"ISO_8859-15:1998", "ISO-8859-15"},
    {"ISO8859-15", "ISO-8859-15"},
    {"LATIN-9", "ISO-8859-15"},
    {"LATIN9", "ISO-8859-15"},
    {"CSISO885915", "ISO-8859-15"},
    {"WINDOWS-1252", "WINDOWS-1252"},
    {"CP1252", "WINDOWS-1252"},
    {"CSWINDOWS1252", "WINDOWS-1252"},
    {"US-ASCII", "US-ASCII"},
    {"ASCII", "US-ASCII"},
    {"ANSI_X3.4-1968", "US-ASCII"},
    {"ANSI_X3.4-1986", "US-ASCII"},
    {"ISO-IR-6", "US-ASCII"},
    {"ISO_646.IRV:1991", "US-ASCII"},
    {"ISO646-US", "US-ASCII"},
    {"US", "US-ASCII"},
    {"IBM367", "US-ASCII"},
    {"CP367", "US-ASCII"},
    {"CSASCII", "US-ASCII"},
};

std::string upperAsciiOf(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

// The parser's name for an encoding we read, or empty for any other.
std::string_view acceptedEncoding(std::string_view name) {
    const std::string upper = upperAsciiOf(name);
    for (const auto& accepted : kAcceptedEncodings) {
        if (accepted.name == upper) return accepted.canonical;
    }
    return {};
}

void ignoreLibraryMessage(void*, const char*, ...) {}

// Registers the converter with libxml2, and the names above as aliases of the encodings they
// stand for (so that every platform's parser reads them alike, with or without iconv); once
// per process and before any parse or save.
void registerWindows1252() {
    static const bool registered = [] {
        xmlInitParser();
        for (const char* name : {"WINDOWS-1252", "CP1252"}) {
            xmlNewCharEncodingHandler(name, windows1252ToUtf8, utf8ToWindows1252);
        }
        // Nothing libxml2 says outside a parse (memory running out while a text is copied,
        // say) is printed: what matters reaches the user as this program's own message.
        xmlSetGenericErrorFunc(nullptr, ignoreLibraryMessage);
        xmlThrDefSetGenericErrorFunc(nullptr, ignoreLibraryMessage);
        for (const auto& accepted : kAcceptedEncodings) {
            if (accepted.name == accepted.canonical || accepted.canonical.starts_with("UTF")) {
                continue;
            }
            const std::string alias(accepted.name);
            const std::string canonical(accepted.canonical);
            xmlAddEncodingAlias(canonical.c_str(), alias.c_str());
        }
        return true;
    }();
    (void)registered;
}

// ---------------------------------------------------------------------------------------
// The encodings a document may come in.
//
// The encoding is found the way the parser finds it (byte-order mark, the first bytes, the
// declaration) before the parser sees the document: an encoding outside the accepted ones
// would otherwise be parsed as something else (EBCDIC and UTF-7 slip past the count of
// attributes, which looks for ASCII), or saved as a result no reader opens.

struct Detected {
    std::size_t unitSize = 1;  // 2 for UTF-16
    bool bigEndian = false;
    bool bom = false;
    std::string declared;  // the declaration's encoding as written; empty when none
};

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The XML declaration's text in ASCII (code units of the detected size), if the document
// starts with one: up to its "?>" however long it is (its values are ASCII, and nothing in it
// but its end holds a '>').
std::string declarationText(std::string_view bytes, const Detected& units) {
    std::string ascii;
    for (std::size_t at = 0; at + units.unitSize <= bytes.size(); at += units.unitSize) {
        std::uint32_t code = 0;
        for (std::size_t k = 0; k < units.unitSize; ++k) {
            const std::size_t byte = units.bigEndian ? at + k : at + units.unitSize - 1 - k;
            code = code << 8 | static_cast<unsigned char>(bytes[byte]);
        }
        if (code == 0 || code > 0x7E) break;
        ascii.push_back(static_cast<char>(code));
        if (code == '>' || (ascii.size() == 5 && ascii != "<?xml")) break;
    }
    if (ascii.size() < 6 || ascii.compare(0, 5, "<?xml") != 0 || !isXmlSpace(ascii[5])) return {};
    return ascii;
}

// The value of the declaration's encoding="..." pseudo-attribute: the name after white space,
// then "=" with any white space (space, tab, CR, LF) around it, in either quote.
std::string declaredEncoding(const std::string& declaration) {
    std::size_t at = declaration.find("encoding");
    while (at != std::string::npos && (at == 0 || !isXmlSpace(declaration[at - 1]))) {
        at = declaration.find("encoding", at + 1);
    }
    if (at == std::string::npos) return {};
    at += 8;
    while (at < declaration.size() && isXmlSpace(declaration[at])) ++at;
    if (at >= declaration.size() || declaration[at] != '=') return {};
    ++at;
    while (at < declaration.size() && isXmlSpace(declaration[at])) ++at;
    if (at >= declaration.size() || (declaration[at] != '"' && declaration[at] != '\'')) return {};
    const char quote = declaration[at++];
    const std::size_t end = declaration.find(quote, at);
    if (end == std::string::npos) return {};
    return declaration.substr(at, end - at);
}

constexpr const char* kAccepted = "UTF-8, UTF-16, ISO-8859-1, ISO-8859-15, windows-1252 o US-ASCII";

Detected detectEncoding(std::string_view bytes, const std::string& name) {
    using namespace std::string_view_literals;
    const auto refuse = [&](const std::string& problem) -> Detected {
        throw Error(ErrorKind::Document, fileMessage(name, problem));
    };
    const auto startsWith = [&](std::string_view start) { return bytes.starts_with(start); };
    if (startsWith("\0\0\xFE\xFF"sv) || startsWith("\xFF\xFE\0\0"sv) || startsWith("\0\0\0<"sv) ||
        startsWith("<\0\0\0"sv)) {
        return refuse("el documento está en UTF-32, que no se admite: guárdelo en " +
                      std::string(kAccepted));
    }
    if (startsWith("\x4C\x6F\xA7\x94"sv)) {
        return refuse("el documento está en EBCDIC, que no se admite: guárdelo en " +
                      std::string(kAccepted));
    }
    if (startsWith("+/v"sv)) {
        return refuse("el documento está en UTF-7, que no se admite: guárdelo en " +
                      std::string(kAccepted));
    }
    Detected found;
    std::size_t skip = 0;
    if (startsWith("\xEF\xBB\xBF"sv)) {
        found.bom = true;
        skip = 3;
    } else if (startsWith("\xFE\xFF"sv) || startsWith("\xFF\xFE"sv)) {
        found = {2, bytes[0] == '\xFE', true, {}};
        skip = 2;
    } else if (startsWith("\0<\0?"sv) || startsWith("<\0?\0"sv)) {
        found = {2, bytes[0] == '\0', false, {}};
    }
    found.declared = declaredEncoding(declarationText(bytes.substr(skip), found));
    const std::string_view accepted = acceptedEncoding(found.declared);
    const std::string quoted = "encoding=\"" + found.declared + "\"";
    if (found.unitSize == 2) {
        const bool fits = found.declared.empty() || accepted == "UTF-16" ||
                          accepted == (found.bigEndian ? "UTF-16BE" : "UTF-16LE");
        if (!fits) {
            return refuse("el documento está escrito en UTF-16 pero declara " + quoted +
                          ": corrija la declaración");
        }
        return found;
    }
    if (found.bom && !found.declared.empty() && accepted != "UTF-8") {
        return refuse("el documento empieza con la marca de UTF-8 pero declara " + quoted +
                      ": no puede estar en las dos; quite la marca o corrija la declaración");
    }
    if (accepted.starts_with("UTF-16")) {
        return refuse("el documento declara " + quoted +
                      " pero está escrito con un byte por carácter: corrija la declaración");
    }
    if (!found.declared.empty() && accepted.empty()) {
        return refuse("la codificación «" + found.declared +
                      "» no se admite: guarde el documento en " + std::string(kAccepted));
    }
    // US-ASCII has no byte above 0x7F; the parser would only say that the data ends early.
    if (accepted == "US-ASCII") {
        const auto high = std::find_if(bytes.begin(), bytes.end(),
                                       [](char c) { return static_cast<unsigned char>(c) > 0x7F; });
        if (high != bytes.end()) {
            const auto offset = static_cast<std::size_t>(high - bytes.begin());
            const auto line = std::count(bytes.begin(), high, '\n') + 1;
            static const char digits[] = "0123456789ABCDEF";
            const auto byte = static_cast<unsigned char>(*high);
            return refuse("el documento declara " + quoted + " pero tiene el byte 0x" +
                          digits[byte >> 4] + digits[byte & 0xF] + " (línea " +
                          std::to_string(line) + ", posición " + std::to_string(offset + 1) +
                          "), que US-ASCII no tiene: declare la codificación en que está");
        }
    }
    return found;
}

// The parser's own answer decides: the converter it read the document with, after its own
// reading of the byte-order mark and the declaration, has to be one of ours and agree with
// the mark. (The reading above refuses early and says why; this holds whatever it missed.)
void requireParsedEncoding(const xmlParserCtxt* ctxt, const Detected& found,
                           const std::string& name) {
    const xmlParserInputBuffer* buffer = ctxt->input != nullptr ? ctxt->input->buf : nullptr;
    const xmlCharEncodingHandler* encoder = buffer != nullptr ? buffer->encoder : nullptr;
    const std::string used =
        encoder != nullptr && encoder->name != nullptr ? encoder->name : "UTF-8";
    const std::string_view accepted = acceptedEncoding(used);
    if (accepted.empty()) {
        throw Error(ErrorKind::Document,
                    fileMessage(name, "la codificación «" + used +
                                          "» no se admite: guarde el documento en " +
                                          std::string(kAccepted)));
    }
    const bool twoBytes = accepted.starts_with("UTF-16");
    if ((found.unitSize == 2) != twoBytes || (found.bom && !twoBytes && accepted != "UTF-8")) {
        throw Error(ErrorKind::Document,
                    fileMessage(name,
                                "la marca de orden de bytes del documento no corresponde "
                                "a la codificación que declara (" +
                                    used + "): quite la marca o corrija la declaración"));
    }
}

// ---------------------------------------------------------------------------------------
// Parse errors, collected and told in Spanish.

struct ParseError {
    int domain = 0;
    int code = 0;
    int line = 0;
    int column = 0;
    int int1 = 0;
    std::string str1;
    std::string str2;
    std::string message;  // libxml2's own text, for what has no Spanish text here
};

// What the parse of one document found wrong, reached from the parser context.
struct ParseState {
    bool declaresEntities = false;
    bool declaresDefaults = false;
    bool tooDeep = false;
    int depth = 0;
    // Namespace declarations in scope, by the elements open now; past the limit the parse
    // stops at once. The handlers of the parse proper are called through these.
    bool tooManyNamespaces = false;
    int namespacesInScope = 0;
    std::vector<int> namespacesOpened;
    startElementNsSAX2Func startElement = nullptr;
    endElementNsSAX2Func endElement = nullptr;
    std::vector<ParseError> errors;
    struct XmlScan* scan = nullptr;   // set when the document is only scanned, not built
    XmlEvents* events = nullptr;      // set when the document is told to a reader, not built
    std::exception_ptr eventsFailed;  // what the reader threw, to be thrown again
    std::vector<XmlAttributeView> attributes;
    std::vector<std::string> attributeValues;  // those that needed decoding
    void* check = nullptr;                     // set when a written document is read back
};

std::string orEmpty(const char* s) { return s == nullptr ? std::string() : std::string(s); }

void collect(ParseState& state, const xmlError& error) {
    if (error.level < XML_ERR_ERROR || state.errors.size() >= 16) return;
    state.errors.push_back({error.domain, error.code, error.line, error.int2, error.int1,
                            orEmpty(error.str1), orEmpty(error.str2),
                            std::string(text::trim(orEmpty(error.message)))});
}

// The first byte of libxml2's "Bytes: 0xF1 0x61 ..." or "0x81 0x3C ...".
std::string firstByteOf(const std::string& bytes) {
    const std::size_t at = bytes.find("0x");
    return at == std::string::npos ? std::string() : bytes.substr(at, 4);
}

std::string spanishOf(const ParseError& e) {
    const std::string line = std::to_string(e.int1);
    if (e.domain == XML_FROM_I18N) {
        return "los bytes no corresponden a la codificación del documento (byte " +
               firstByteOf(e.str1.empty() ? e.message : e.str1) + ")";
    }
    switch (e.code) {
        case XML_ERR_DOCUMENT_EMPTY:
            return "no hay ningún elemento: el documento tiene que empezar por '<'";
        case XML_ERR_DOCUMENT_END:
            return "hay contenido después del final del elemento raíz";
        case XML_ERR_INVALID_HEX_CHARREF:
        case XML_ERR_INVALID_DEC_CHARREF:
        case XML_ERR_INVALID_CHARREF:
            return "una referencia de carácter (&#...;) no es válida";
        case XML_ERR_INVALID_CHAR:
            if (e.message.rfind("Input is not proper UTF-8", 0) == 0) {
                return "el texto no está en UTF-8 (byte " + firstByteOf(e.str1) +
                       "): si el documento está en otra codificación, declárela, por ejemplo "
                       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";
            }
            return "hay un carácter que XML no admite";
        case XML_ERR_ENTITYREF_SEMICOL_MISSING:
            return "falta ';' tras una referencia a entidad: un '&' suelto se escribe '&amp;'";
        case XML_ERR_UNDECLARED_ENTITY:
        case XML_WAR_UNDECLARED_ENTITY:
            return "la entidad «&" + e.str1 + ";» no está declarada";
        case XML_ERR_STRING_NOT_STARTED:
        case XML_ERR_STRING_NOT_CLOSED:
        case XML_ERR_LITERAL_NOT_STARTED:
        case XML_ERR_LITERAL_NOT_FINISHED:
            return "falta una comilla";
        case XML_ERR_LT_IN_ATTRIBUTE:
            return "el valor de un atributo no puede contener '<'";
        case XML_ERR_ATTRIBUTE_NOT_STARTED:
            return "el valor de un atributo tiene que ir entre comillas";
        case XML_ERR_ATTRIBUTE_NOT_FINISHED:
            return "el valor de un atributo no termina: falta la comilla de cierre";
        case XML_ERR_ATTRIBUTE_WITHOUT_VALUE:
            return "el atributo «" + e.str1 + "» no tiene valor";
        case XML_ERR_ATTRIBUTE_REDEFINED:
        case XML_NS_ERR_ATTRIBUTE_REDEFINED:
            return "el atributo «" + e.str1 + "» está repetido";
        case XML_ERR_COMMENT_NOT_FINISHED:
            return "un comentario no termina: falta '-->'";
        case XML_ERR_HYPHEN_IN_COMMENT:
            return "'--' no puede aparecer dentro de un comentario";
        case XML_ERR_PI_NOT_FINISHED:
            return "una instrucción de proceso no termina: falta '?>'";
        case XML_ERR_XMLDECL_NOT_FINISHED:
            return "la declaración XML no termina: falta '?>'";
        case XML_ERR_VERSION_MISSING:
            return "falta la versión en la declaración XML";
        case XML_ERR_DOCTYPE_NOT_FINISHED:
            return "la declaración DOCTYPE no termina";
        case XML_ERR_MISPLACED_CDATA_END:
            return "']]>' no puede aparecer en el texto";
        case XML_ERR_CDATA_NOT_FINISHED:
            return "una sección CDATA no termina: falta ']]>'";
        case XML_ERR_RESERVED_XML_NAME:
            return "la declaración XML solo puede ir al principio del documento";
        case XML_ERR_SPACE_REQUIRED:
            return "falta un espacio";
        case XML_ERR_NAME_REQUIRED:
            if (e.message.find("EntityRef") != std::string::npos) {
                return "un '&' suelto se escribe '&amp;'";
            }
            return "se esperaba un nombre de elemento o de atributo";
        case XML_ERR_LT_REQUIRED:
            return "se esperaba un elemento y no hay '<'";
        case XML_ERR_GT_REQUIRED:
            return "falta el '>' que cierra la etiqueta <" + e.str1 + "> de la línea " + line;
        case XML_ERR_LTSLASH_REQUIRED:
            return "falta una etiqueta de cierre";
        case XML_ERR_EQUAL_REQUIRED:
            return "falta '=' tras el nombre de un atributo";
        case XML_ERR_TAG_NAME_MISMATCH:
            return "la etiqueta de cierre </" + e.str2 + "> no corresponde a <" + e.str1 +
                   ">, abierta en la línea " + line;
        case XML_ERR_TAG_NOT_FINISHED:
            return "el documento termina sin cerrar <" + e.str1 + ">, abierto en la línea " + line;
        case XML_ERR_UNSUPPORTED_ENCODING:
        case XML_ERR_UNKNOWN_ENCODING:
            return "la codificación del documento no se admite";
        case XML_NS_ERR_UNDEFINED_NAMESPACE:
            return "un prefijo de espacio de nombres no está declarado";
        default:
            return "error de sintaxis (" + e.message + ")";
    }
}

// One message for all the parser said: its first error, told in Spanish with its place. Of
// the errors at that place, a missing '>' says best what is wrong.
std::string parseProblem(const ParseState& state) {
    std::string problem = "el documento XML no es válido";
    if (state.errors.empty()) return problem;
    const ParseError* chosen = &state.errors.front();
    for (const auto& e : state.errors) {
        if (e.code == XML_ERR_GT_REQUIRED && e.line == chosen->line && e.column == chosen->column) {
            chosen = &e;
        }
    }
    // An error of the conversion has no place of its own: the parser's next one has it.
    const ParseError* placed = chosen;
    if (chosen->line == 0) {
        for (const auto& e : state.errors) {
            if (e.line != 0) {
                placed = &e;
                break;
            }
        }
    }
    if (placed->line != 0) {
        problem += " (línea " + std::to_string(placed->line) + ", columna " +
                   std::to_string(placed->column) + ")";
    }
    return problem + ": " + spanishOf(*chosen);
}

// While it lives, libxml2 reports to `state` what it would otherwise print (the conversion
// modules report without a parser context). The handlers are the thread's own in libxml2,
// and are put back as they were.
class CollectingErrors {
public:
    explicit CollectingErrors(ParseState& state)
        : structured_(xmlStructuredError),
          structuredContext_(xmlStructuredErrorContext),
          generic_(xmlGenericError),
          genericContext_(xmlGenericErrorContext) {
        xmlSetStructuredErrorFunc(&state, onError);
        xmlSetGenericErrorFunc(nullptr, ignore);
    }
    ~CollectingErrors() {
        xmlSetStructuredErrorFunc(structuredContext_, structured_);
        xmlSetGenericErrorFunc(genericContext_, generic_);
    }
    CollectingErrors(const CollectingErrors&) = delete;
    CollectingErrors& operator=(const CollectingErrors&) = delete;

private:
    static void onError(void* state, xmlErrorPtr error) {
        if (error != nullptr) collect(*static_cast<ParseState*>(state), *error);
    }
    static void ignore(void*, const char*, ...) {}

    xmlStructuredErrorFunc structured_;
    void* structuredContext_;
    xmlGenericErrorFunc generic_;
    void* genericContext_;
};

ParseState& stateOf(void* ctx) {
    return *static_cast<ParseState*>(static_cast<xmlParserCtxtPtr>(ctx)->_private);
}

// Any entity declaration stops the parse at once, before a reference to it could be
// expanded: this is what keeps "billion laughs" documents and external entities out.
void refuseEntity(void* ctx) {
    stateOf(ctx).declaresEntities = true;
    xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
}

void onEntityDecl(void* ctx, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*) {
    refuseEntity(ctx);
}

void onUnparsedEntityDecl(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*,
                          const xmlChar*) {
    refuseEntity(ctx);
}

// Counts one more level of element nesting; past kMaxElementDepth levels it stops the parse,
// which then ends with a message of its own (libxml2's own limit, one level further, would
// only say "internal error"), and returns false.
bool enterElement(void* ctx) {
    ParseState& state = stateOf(ctx);
    if (++state.depth > kMaxElementDepth) {
        state.tooDeep = true;
        xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
        return false;
    }
    return true;
}

// Builds the tree, with element nesting counted.
void onStartElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                    int namespaceCount, const xmlChar** namespaces, int attributeCount,
                    int defaultedCount, const xmlChar** attributes) {
    if (!enterElement(ctx)) return;
    xmlSAX2StartElementNs(ctx, localname, prefix, uri, namespaceCount, namespaces, attributeCount,
                          defaultedCount, attributes);
}

void onEndElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri) {
    --stateOf(ctx).depth;
    xmlSAX2EndElementNs(ctx, localname, prefix, uri);
}

// Namespace declarations are counted here, around whichever handlers the parse uses: past
// kMaxNamespacesInScope in scope at once the parse stops, before the names that would be
// looked up among them.
void onCountedStartElement(void* ctx, const xmlChar* localname, const xmlChar* prefix,
                           const xmlChar* uri, int namespaceCount, const xmlChar** namespaces,
                           int attributeCount, int defaultedCount, const xmlChar** attributes) {
    ParseState& state = stateOf(ctx);
    state.namespacesInScope += namespaceCount;
    state.namespacesOpened.push_back(namespaceCount);
    if (state.namespacesInScope > kMaxNamespacesInScope) {
        state.tooManyNamespaces = true;
        xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
        return;
    }
    state.startElement(ctx, localname, prefix, uri, namespaceCount, namespaces, attributeCount,
                       defaultedCount, attributes);
}

void onCountedEndElement(void* ctx, const xmlChar* localname, const xmlChar* prefix,
                         const xmlChar* uri) {
    ParseState& state = stateOf(ctx);
    if (!state.namespacesOpened.empty()) {
        state.namespacesInScope -= state.namespacesOpened.back();
        state.namespacesOpened.pop_back();
    }
    state.endElement(ctx, localname, prefix, uri);
}

// A scan: the parse with every check of a load, but no tree; it notes the names, namespaces
// and lines of the document element and of its first child of one name. Where they stand in
// the bytes is found by findElementPlaces, not from the parser's buffers.
}  // namespace

struct XmlScan {
    std::string_view childName;
    XmlOutline* outline = nullptr;
    // The document element's children of that name as the parser saw them.
    std::size_t childrenSeen = 0;
    // Where the parts stand in the bytes.
    ElementPlaces places;
};

namespace {

void onScanStartElement(void* ctx, const xmlChar* localname, const xmlChar* prefix,
                        const xmlChar* uri, int, const xmlChar**, int, int, const xmlChar**) {
    if (!enterElement(ctx)) return;
    ParseState& state = stateOf(ctx);
    XmlScan& scan = *state.scan;
    std::string name = fromXml(localname);
    if (prefix != nullptr) name = fromXml(prefix) + ":" + name;
    // The line the parser is on, as a built tree would give the element.
    const long line = static_cast<xmlParserCtxtPtr>(ctx)->input->line;
    const auto inNamespace = [&]() -> std::optional<std::string> {
        if (uri == nullptr) return std::nullopt;
        return fromXml(uri);
    };
    if (state.depth == 1) {
        scan.outline->rootName = name;
        scan.outline->rootNamespace = inNamespace();
        scan.outline->rootLine = line;
    }
    if (state.depth == 2 && name == scan.childName && scan.childrenSeen++ == 0) {
        scan.outline->childNamespace = inNamespace();
        scan.outline->childLine = line;
    }
}

void onScanEndElement(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
    ParseState& state = stateOf(ctx);
    if (state.depth == 1) {
        const auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
        const xmlCharEncodingHandler* encoder = ctxt->input->buf->encoder;
        XmlOutline& outline = *state.scan->outline;
        outline.encoding =
            encoder == nullptr || encoder->name == nullptr ? std::string() : encoder->name;
        if (outline.encoding == "UTF-16") outline.encoding = "UTF-16LE";
    }
    --state.depth;
}

// A document told to an XmlEvents reader: every check of a load, no tree. What the reader
// throws cannot cross the parser's C code: it is kept, the parse stopped, and it is thrown
// again once the parser has returned.
template <typename Telling>
void tellReader(void* ctx, Telling telling) {
    ParseState& state = stateOf(ctx);
    if (state.eventsFailed) return;
    try {
        telling(state, *state.events);
    } catch (...) {
        state.eventsFailed = std::current_exception();
        xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
    }
}

// An attribute value as the parser hands it over. Unless entities are substituted, it keeps
// an ampersand that stood for itself as "&#38;", for a tree to parse again; any other
// reference was resolved (and a declared entity refuses the document).
std::string_view attributeValue(ParseState& state, const xmlChar* begin, const xmlChar* end) {
    const std::string_view raw(reinterpret_cast<const char*>(begin),
                               static_cast<std::size_t>(end - begin));
    if (raw.find('&') == std::string_view::npos) return raw;
    std::string decoded;
    decoded.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw.compare(i, 5, "&#38;") == 0) {
            decoded += '&';
            i += 4;
        } else {
            decoded += raw[i];
        }
    }
    state.attributeValues.push_back(std::move(decoded));
    return state.attributeValues.back();
}

// Tells the reader of a start tag whose nesting is already counted.
void tellStartElement(void* ctx, const xmlChar* localname, const xmlChar* prefix,
                      const xmlChar* uri, int attributeCount, const xmlChar** attributes) {
    tellReader(ctx, [&](ParseState& state, XmlEvents& events) {
        state.attributes.clear();
        state.attributeValues.clear();
        state.attributeValues.reserve(static_cast<std::size_t>(attributeCount));
        for (int i = 0; i < attributeCount; ++i) {
            const xmlChar* const* attribute = attributes + static_cast<std::ptrdiff_t>(5 * i);
            state.attributes.push_back(XmlAttributeView{
                reinterpret_cast<const char*>(attribute[0]), attribute[2] != nullptr,
                attributeValue(state, attribute[3], attribute[4])});
        }
        XmlElementView element;
        element.depth = state.depth;
        element.localName = reinterpret_cast<const char*>(localname);
        if (prefix != nullptr) element.prefix = reinterpret_cast<const char*>(prefix);
        if (uri != nullptr) element.namespaceUri = reinterpret_cast<const char*>(uri);
        element.line = static_cast<xmlParserCtxtPtr>(ctx)->input->line;
        element.attributes = state.attributes.data();
        element.attributeCount = state.attributes.size();
        events.startElement(element);
    });
}

void tellEndElement(void* ctx) {
    tellReader(ctx, [](ParseState& state, XmlEvents& events) { events.endElement(state.depth); });
}

void onReadStartElement(void* ctx, const xmlChar* localname, const xmlChar* prefix,
                        const xmlChar* uri, int, const xmlChar**, int attributeCount, int,
                        const xmlChar** attributes) {
    if (!enterElement(ctx)) return;
    tellStartElement(ctx, localname, prefix, uri, attributeCount, attributes);
}

void onReadEndElement(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
    tellEndElement(ctx);
    --stateOf(ctx).depth;
}

// A scan that also tells a reader: the outline of a document and its content in one parse.
void onScanAndReadStartElement(void* ctx, const xmlChar* localname, const xmlChar* prefix,
                               const xmlChar* uri, int namespaceCount, const xmlChar** namespaces,
                               int attributeCount, int defaultedCount, const xmlChar** attributes) {
    onScanStartElement(ctx, localname, prefix, uri, namespaceCount, namespaces, attributeCount,
                       defaultedCount, attributes);
    if (stateOf(ctx).tooDeep) return;  // the parse is stopped
    tellStartElement(ctx, localname, prefix, uri, attributeCount, attributes);
}

void onScanAndReadEndElement(void* ctx, const xmlChar* localname, const xmlChar* prefix,
                             const xmlChar* uri) {
    tellEndElement(ctx);
    onScanEndElement(ctx, localname, prefix, uri);
}

void onReadText(void* ctx, const xmlChar* text, int length) {
    tellReader(ctx, [&](ParseState&, XmlEvents& events) {
        events.text(std::string_view(reinterpret_cast<const char*>(text),
                                     static_cast<std::size_t>(length)));
    });
}

bool isDepthError(const xmlError& error) {
    return error.code == XML_ERR_INTERNAL_ERROR && error.message != nullptr &&
           std::string_view(error.message).find("depth") != std::string_view::npos;
}

// A default value in an <!ATTLIST ...> declaration: libxml2 checks every default of an
// element against every attribute of each of its start tags, so a few thousand defaults
// and many small elements would take hours. Defaults are never applied here anyway.
void onAttributeDecl(void* ctx, const xmlChar* element, const xmlChar* name, int type, int def,
                     const xmlChar* defaultValue, xmlEnumerationPtr values) {
    if (defaultValue != nullptr) {
        xmlFreeEnumeration(values);
        stateOf(ctx).declaresDefaults = true;
        xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
        return;
    }
    xmlSAX2AttributeDecl(ctx, element, name, type, def, defaultValue, values);
}

// libxml2 compares each attribute of a start tag with all those before it, so the parse
// of one tag with millions of attributes would take hours: the attributes are counted on
// the raw text before parsing. Between one '<' and the next (an attribute value cannot
// hold '<') every attribute has an '=' followed by a quote; the text is read in code units
// of the encoding that its first bytes show, as the parser itself detects it.
struct CodeUnits {
    std::size_t size = 1;
    bool bigEndian = false;
};

CodeUnits codeUnitsOf(std::string_view bytes) {
    using namespace std::string_view_literals;
    static constexpr std::pair<std::string_view, CodeUnits> kStarts[] = {
        {"\0\0\0<"sv, {4, true}}, {"<\0\0\0"sv, {4, false}}, {"\0<\0?"sv, {2, true}},
        {"<\0?\0"sv, {2, false}}, {"\xFE\xFF"sv, {2, true}}, {"\xFF\xFE"sv, {2, false}},
    };
    for (const auto& [start, units] : kStarts) {
        if (bytes.starts_with(start)) return units;
    }
    return {};
}

// What a start tag has too many of, if anything.
enum class TagExcess { None, Attributes, Namespaces };

// The scan of tooMuchInOneTag() for code units of `Size` bytes in one byte order.
template <std::size_t Size, bool BigEndian>
TagExcess tooMuchInOneTagOf(std::string_view bytes) {
    const auto codeAt = [&](std::size_t i) {
        std::uint32_t code = 0;
        for (std::size_t k = 0; k < Size; ++k) {
            const std::size_t byte = BigEndian ? i + k : i + Size - 1 - k;
            code = code << 8 | static_cast<unsigned char>(bytes[byte]);
        }
        return code;
    };
    // The characters that change the scan's state other than by extending a name.
    const auto special = [](std::uint32_t c) {
        return c == '<' || c == '=' || c == '"' || c == '\'' || c == ' ' || c == '\t' ||
               c == '\r' || c == '\n';
    };
    static constexpr char kXmlns[] = "xmlns";
    const std::size_t count = bytes.size() / Size;
    int attributes = 0;
    int namespaces = 0;
    bool afterEquals = false;
    bool equalsAfterDeclaration = false;
    // The name being read: its length so far and whether it still reads as "xmlns" or
    // "xmlns:..."; and whether the last name read was one.
    std::size_t nameLength = 0;
    bool nameIsXmlns = false;
    bool lastNameDeclares = false;
    for (std::size_t u = 0; u < count; ++u) {
        const std::uint32_t c = codeAt(u * Size);
        if (c == '<') {
            attributes = 0;
            namespaces = 0;
            afterEquals = false;
            nameLength = 0;
            lastNameDeclares = false;
        } else if (c == '=') {
            afterEquals = true;
            equalsAfterDeclaration = lastNameDeclares;
            nameLength = 0;
            lastNameDeclares = false;
        } else if (afterEquals && (c == '"' || c == '\'')) {
            afterEquals = false;
            if (++attributes > kMaxAttributesPerElement) return TagExcess::Attributes;
            if (equalsAfterDeclaration && ++namespaces > kMaxNamespacesPerElement) {
                return TagExcess::Namespaces;
            }
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            nameLength = 0;  // "xmlns = '...'" still declares
        } else {
            afterEquals = false;
            if (nameLength < 5) {
                nameIsXmlns = (nameLength == 0 || nameIsXmlns) &&
                              c == static_cast<unsigned char>(kXmlns[nameLength]);
            } else if (nameLength == 5) {
                nameIsXmlns = nameIsXmlns && c == ':';
            }
            ++nameLength;
            lastNameDeclares = nameIsXmlns && nameLength >= 5;
            // Past its sixth character, more of a name changes nothing: skip to its end.
            if (nameLength > 6) {
                while (u + 1 < count && !special(codeAt((u + 1) * Size))) ++u;
            }
        }
    }
    return TagExcess::None;
}

// Namespace declarations are attributes named "xmlns" or "xmlns:prefix". They are bounded on
// their own: the declarations of all enclosing elements are in scope, and saving the document
// compares each element's declarations with those in scope, so a few hundred nested elements
// each declaring a few hundred namespaces took minutes.
TagExcess tooMuchInOneTag(std::string_view bytes) {
    const CodeUnits units = codeUnitsOf(bytes);
    if (units.size == 2) {
        return units.bigEndian ? tooMuchInOneTagOf<2, true>(bytes)
                               : tooMuchInOneTagOf<2, false>(bytes);
    }
    if (units.size == 4) {
        return units.bigEndian ? tooMuchInOneTagOf<4, true>(bytes)
                               : tooMuchInOneTagOf<4, false>(bytes);
    }
    return tooMuchInOneTagOf<1, false>(bytes);
}

// Keeps the errors for the message and keeps libxml2 from printing anything.
void onParseError(void* ctx, xmlErrorPtr error) {
    ParseState& state = stateOf(ctx);
    if (error == nullptr) return;
    if (isDepthError(*error)) state.tooDeep = true;
    collect(state, *error);
}

// What an XPath evaluation said: its first message, and whether memory ran out.
struct XPathProblem {
    std::string message;
    bool outOfMemory = false;
};

void onXPathError(void* userData, xmlErrorPtr error) {
    auto* problem = static_cast<XPathProblem*>(userData);
    if (error == nullptr) return;
    if (error->code == XML_ERR_NO_MEMORY) problem->outOfMemory = true;
    if (problem->message.empty() && error->message != nullptr) {
        problem->message = std::string(text::trim(error->message));
    }
}

}  // namespace

// The bytes of a document handed to the parser a piece at a time, as it asks for them.
class DocumentPieces {
public:
    static int read(void* context, char* buffer, int length) {
        return static_cast<DocumentPieces*>(context)->next(buffer,
                                                           static_cast<std::size_t>(length));
    }
    // Called once the checks before the parse have the bytes no longer.
    virtual void start() {}
    // After the parse: throws when what was read is not what was checked.
    virtual void requireSame() {}

protected:
    DocumentPieces() = default;
    DocumentPieces(const DocumentPieces&) = default;
    DocumentPieces& operator=(const DocumentPieces&) = default;
    ~DocumentPieces() = default;
    // Up to `length` bytes into `buffer`: how many (0 at the end, -1 on a failure).
    virtual int next(char* buffer, std::size_t length) = 0;
};

namespace {

// From bytes in memory.
class MemoryPieces final : public DocumentPieces {
public:
    explicit MemoryPieces(std::string_view bytes) : bytes_(bytes) {}

private:
    int next(char* buffer, std::size_t length) override {
        const std::size_t n = std::min(bytes_.size() - at_, length);
        std::memcpy(buffer, bytes_.data() + at_, n);
        at_ += n;
        return static_cast<int>(n);
    }
    std::string_view bytes_;
    std::size_t at_ = 0;
};

// A fingerprint of bytes, eight at a time: what a second reading must find again.
class Fingerprint {
public:
    // The same value however the bytes are split between calls.
    void add(std::string_view bytes) {
        std::size_t i = 0;
        while (i < bytes.size() && filled_ != 0) push(bytes[i++]);
        for (; i + 8 <= bytes.size(); i += 8) {
            std::uint64_t word = 0;
            for (std::size_t k = 0; k < 8; ++k) {
                word = word << 8 | static_cast<unsigned char>(bytes[i + k]);
            }
            word_ = word;
            mix();
        }
        while (i < bytes.size()) push(bytes[i++]);
    }
    std::uint64_t value() const {
        Fingerprint copy = *this;
        copy.mix();
        return copy.hash_;
    }

private:
    void push(char c) {
        word_ = word_ << 8 | static_cast<unsigned char>(c);
        if (++filled_ == 8) mix();
    }
    void mix() {
        hash_ = (hash_ ^ word_) * 0x9e3779b97f4a7c15ULL;
        hash_ ^= hash_ >> 29;
        word_ = 0;
        filled_ = 0;
    }
    std::uint64_t hash_ = 0x243f6a8885a308d3ULL;
    std::uint64_t word_ = 0;
    unsigned filled_ = 0;
};

// From the file again, in pieces: the bytes read whole for the checks are let go before the
// parse, so that the document is never held whole while the reader's data grows. The second
// reading must find the same bytes; a file changed in between is refused as one changed while
// it was read.
class FilePieces final : public DocumentPieces {
public:
    FilePieces(const std::filesystem::path& path, std::string& bytes, std::string shown)
        : path_(path), bytes_(bytes), shown_(std::move(shown)), size_(bytes.size()) {
        Fingerprint first;
        first.add(bytes);
        expected_ = first.value();
    }

    void start() override {
        std::string().swap(bytes_);
        in_.open(path_, std::ios::binary);
        if (!in_) failed_ = true;
    }

    void requireSame() override {
        // A parser that stopped at an error left the rest unread: it is read here.
        std::string rest(std::size_t{1} << 16, '\0');
        while (!failed_ && read_ <= size_ && next(rest.data(), rest.size()) > 0) {
        }
        if (failed_) throw Error(ErrorKind::InputOutput, fileMessage(shown_, "no se puede leer"));
        if (read_ != size_ || seen_.value() != expected_) {
            throw Error(ErrorKind::InputOutput,
                        fileMessage(shown_, "el documento ha cambiado mientras se leía"),
                        "Vuelva a intentarlo cuando ningún otro programa lo esté escribiendo.");
        }
    }

private:
    int next(char* buffer, std::size_t length) override {
        if (failed_ || read_ > size_) return -1;
        // One byte past the size, to tell a file that grew.
        in_.read(buffer,
                 static_cast<std::streamsize>(std::min<std::uint64_t>(length, size_ - read_ + 1)));
        const auto got = static_cast<std::size_t>(in_.gcount());
        if (got == 0 && !in_.eof()) {
            failed_ = true;
            return -1;
        }
        read_ += got;
        if (read_ > size_) return -1;
        seen_.add(std::string_view(buffer, got));
        return static_cast<int>(got);
    }

    const std::filesystem::path& path_;
    std::string& bytes_;
    std::string shown_;
    std::uint64_t size_;
    std::uint64_t expected_ = 0;
    std::ifstream in_;
    std::uint64_t read_ = 0;
    Fingerprint seen_;
    bool failed_ = false;
};

struct ParserContextDeleter {
    void operator()(xmlParserCtxtPtr ctxt) const {
        if (ctxt->myDoc != nullptr) xmlFreeDoc(ctxt->myDoc);
        xmlFreeParserCtxt(ctxt);
    }
};

bool internalSubsetDeclaresEntities(const xmlDoc* doc) {
    const xmlDtd* dtd = doc->intSubset;
    return dtd != nullptr && (dtd->entities != nullptr || dtd->pentities != nullptr);
}

}  // namespace

void requireXmlText(std::string_view s, const char* what) {
    // Most texts are printable ASCII, which needs no more looking at.
    if (std::all_of(s.begin(), s.end(), [](char c) {
            const auto code = static_cast<unsigned char>(c);
            return (code >= 0x20 && code < 0x80) || c == '\t' || c == '\n' || c == '\r';
        })) {
        return;
    }
    if (!text::isValidUtf8(s))
        throw Error(ErrorKind::Document, std::string("El ") + what + " no está en UTF-8 válido");
    for (const char c : s) {
        const auto code = static_cast<unsigned char>(c);
        if (code < 0x20 && c != '\t' && c != '\n' && c != '\r') {
            throw Error(ErrorKind::Document, std::string("El ") + what +
                                                 " tiene un carácter de control (código " +
                                                 std::to_string(code) + "), que XML no admite");
        }
    }
    if (s.find("\xEF\xBF\xBE") != std::string_view::npos ||
        s.find("\xEF\xBF\xBF") != std::string_view::npos) {
        throw Error(
            ErrorKind::Document,
            std::string("El ") + what + " tiene un carácter que XML no admite (U+FFFE o U+FFFF)");
    }
}

// ---------------------------------------------------------------------------------------
// XmlNode

std::string XmlNode::name() const {
    return node_ == nullptr ? std::string() : qualifiedName(node_);
}

std::optional<std::string> XmlNode::namespaceUri() const {
    if (node_ == nullptr || node_->ns == nullptr || node_->ns->href == nullptr) return std::nullopt;
    return fromXml(node_->ns->href);
}

std::string XmlNode::text() const {
    if (node_ == nullptr) return {};
    // An element's content is a string even when empty: none means memory ran out.
    xmlChar* content = xmlNodeGetContent(node_);
    if (content == nullptr && node_->type == XML_ELEMENT_NODE) throw std::bad_alloc();
    return takeXml(content);
}

std::optional<std::string> XmlNode::attribute(std::string_view name) const {
    if (node_ == nullptr) return std::nullopt;
    const std::string key(name);
    if (xmlHasProp(node_, xml(key)) == nullptr) return std::nullopt;
    xmlChar* value = xmlGetProp(node_, xml(key));
    if (value == nullptr) throw std::bad_alloc();  // there, but its copy could not be made
    return takeXml(value);
}

std::optional<std::string> XmlNode::attributeInNoNamespace(std::string_view name) const {
    if (node_ == nullptr) return std::nullopt;
    const std::string key(name);
    if (xmlHasNsProp(node_, xml(key), nullptr) == nullptr) return std::nullopt;
    xmlChar* value = xmlGetNoNsProp(node_, xml(key));
    if (value == nullptr) throw std::bad_alloc();  // there, but its copy could not be made
    return takeXml(value);
}

std::vector<XmlNode> XmlNode::childElements(std::string_view name) const {
    std::vector<XmlNode> out;
    if (node_ == nullptr) return out;
    for (xmlNode* child = node_->children; child != nullptr; child = child->next) {
        if (hasName(child, name)) out.emplace_back(child);
    }
    return out;
}

XmlNode XmlNode::firstChildElement(std::string_view name) const {
    if (node_ == nullptr) return XmlNode();
    for (xmlNode* child = node_->children; child != nullptr; child = child->next) {
        if (hasName(child, name)) return XmlNode(child);
    }
    return XmlNode();
}

long XmlNode::line() const { return node_ == nullptr ? 0 : xmlGetLineNo(node_); }

// ---------------------------------------------------------------------------------------
// XmlDocument

XmlDocument::XmlDocument(_xmlDoc* doc) : doc_(doc) {}

XmlDocument::XmlDocument(XmlDocument&& other) noexcept : doc_(other.doc_) { other.doc_ = nullptr; }

XmlDocument& XmlDocument::operator=(XmlDocument&& other) noexcept {
    if (this != &other) {
        release();
        doc_ = other.doc_;
        other.doc_ = nullptr;
    }
    return *this;
}

XmlDocument::~XmlDocument() { release(); }

void XmlDocument::release() noexcept {
    if (doc_ != nullptr) xmlFreeDoc(doc_);
    doc_ = nullptr;
}

namespace {

// Megabytes (of 2^20 bytes) as shown in messages: whole when exact, else to one decimal
// place with a decimal comma, rounded up or down.
std::string megabytes(std::uint64_t bytes, bool roundUp) {
    constexpr std::uint64_t kMegabyte = 1ull << 20;
    const std::uint64_t whole = bytes / kMegabyte;
    const std::uint64_t rest = bytes % kMegabyte;
    std::uint64_t tenths = rest * 10 / kMegabyte;
    if (roundUp && rest * 10 % kMegabyte != 0) ++tenths;
    if (tenths == 10) return std::to_string(whole + 1);
    if (tenths == 0) return std::to_string(whole);
    return std::to_string(whole) + "," + std::to_string(tenths);
}

[[noreturn]] void refuseSize(const std::string& shown, std::uint64_t size,
                             const XmlLimits& limits) {
    throw Error(ErrorKind::Document,
                fileMessage(shown, "el documento ocupa " + megabytes(size, true) +
                                       " MB, más que el límite de " +
                                       megabytes(limits.maxDocumentBytes, false) +
                                       " MB (opción --max-document-size)"));
}

}  // namespace

namespace {

// The file's bytes, refused when larger than the limit.
std::string readDocument(const std::filesystem::path& path, const std::string& shown,
                         const XmlLimits& limits) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) {
        throw Error(ErrorKind::InputOutput, fileMessage(shown, "el archivo no existe"));
    }
    if (std::filesystem::is_directory(status)) {
        throw Error(ErrorKind::InputOutput, fileMessage(shown, "es una carpeta, no un archivo"));
    }
    // The size is checked before reading, and the reading stops one byte past the limit
    // all the same: the file may grow meanwhile, or not be a regular file at all.
    std::optional<std::uint64_t> sizeBefore;
    if (std::filesystem::is_regular_file(status)) {
        const std::uint64_t size = std::filesystem::file_size(path, ec);
        if (!ec && size > limits.maxDocumentBytes) refuseSize(shown, size, limits);
        if (!ec) sizeBefore = size;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Error(ErrorKind::InputOutput, fileMessage(shown, "no se puede leer"));
    std::string bytes;
    if (sizeBefore) bytes.reserve(static_cast<std::size_t>(*sizeBefore) + 1);
    char buffer[1 << 16];
    while (in) {
        in.read(buffer, sizeof buffer);
        bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (bytes.size() > limits.maxDocumentBytes) refuseSize(shown, bytes.size(), limits);
    }
    if (!in.eof()) throw Error(ErrorKind::InputOutput, fileMessage(shown, "no se puede leer"));
    // A file cut short (or grown) while it was read gives a document that was never on disk.
    if (sizeBefore && *sizeBefore != bytes.size()) {
        throw Error(ErrorKind::InputOutput,
                    fileMessage(shown, "el documento ha cambiado mientras se leía"),
                    "Vuelva a intentarlo cuando ningún otro programa lo esté escribiendo.");
    }
    return bytes;
}

}  // namespace

XmlDocument XmlDocument::load(const std::filesystem::path& path, const XmlLimits& limits) {
    const std::string shown = platform::displayPath(path);
    return parseDocument(readDocument(path, shown, limits), shown, nullptr);
}

XmlDocument XmlDocument::parse(std::string_view bytes, const std::string& name) {
    return parseDocument(bytes, name, nullptr);
}

XmlOutline XmlDocument::outline(const std::filesystem::path& path, std::string_view childName,
                                const XmlLimits& limits, XmlEvents* events) {
    const std::string shown = platform::displayPath(path);
    XmlOutline outline;
    outline.bytes = readDocument(path, shown, limits);
    XmlScan scan;
    scan.childName = childName;
    scan.outline = &outline;
    parseDocument(outline.bytes, shown, &scan, events);
    const ElementPlaces& places = scan.places;
    outline.childCount = places.childCount;
    outline.hasChild = places.childCount > 0;
    outline.childBegin = places.childBegin;
    outline.childEnd = places.childEnd;
    outline.rootEnd = places.rootEnd;
    // The places found must be where the tags are, and the markup must have been read as the
    // parser read it; anything else is refused rather than copied wrongly.
    const CodeUnitLayout& layout = outline.layout;
    const std::size_t unit = layout.unitSize;
    const auto spells = [&](std::size_t offset, std::string_view ascii) {
        return offset != kNoPlace && spellsAt(outline.bytes, layout, offset, ascii);
    };
    const bool placed =
        places.understood && places.childCount == scan.childrenSeen &&
        (places.rootEmpty ||
         (spells(places.rootEnd, "</") && spells(places.rootClose - unit, ">"))) &&
        (!outline.hasChild ||
         (spells(places.childBegin, "<") && places.childBegin < places.childEnd &&
          spells(places.childEnd - unit, ">") && places.childEnd <= places.rootEnd));
    if (!placed) {
        throw Error(ErrorKind::Document,
                    fileMessage(shown, "no se puede copiar el documento en su codificación (" +
                                           (outline.encoding.empty() ? std::string("UTF-8")
                                                                     : outline.encoding) +
                                           ")"));
    }
    return outline;
}

std::string XmlElementView::name() const {
    if (prefix.empty()) return std::string(localName);
    std::string qualified(prefix);
    qualified += ':';
    qualified += localName;
    return qualified;
}

void XmlDocument::read(const std::filesystem::path& path, XmlEvents& events,
                       const XmlLimits& limits) {
    const std::string shown = platform::displayPath(path);
    std::string bytes = readDocument(path, shown, limits);
    FilePieces again(path, bytes, shown);
    parseDocument(bytes, shown, nullptr, &events, &again);
}

void XmlDocument::read(std::string_view bytes, const std::string& name, XmlEvents& events) {
    parseDocument(bytes, name, nullptr, &events);
}

XmlDocument XmlDocument::parseDocument(std::string_view bytes, const std::string& name,
                                       XmlScan* scan, XmlEvents* events, DocumentPieces* again) {
    if (bytes.empty())
        throw Error(ErrorKind::Document, fileMessage(name, "el documento XML está vacío"));
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        throw Error(ErrorKind::Document, fileMessage(name, "el documento XML es demasiado grande"));
    }
    const Detected encoding = detectEncoding(bytes, name);
    switch (tooMuchInOneTag(bytes)) {
        case TagExcess::Attributes:
            throw Error(
                ErrorKind::Document,
                fileMessage(name, "un elemento del documento tiene más de " +
                                      std::to_string(kMaxAttributesPerElement) + " atributos"));
        case TagExcess::Namespaces:
            throw Error(ErrorKind::Document,
                        fileMessage(name, "un elemento del documento declara más de " +
                                              std::to_string(kMaxNamespacesPerElement) +
                                              " espacios de nombres (xmlns)"));
        case TagExcess::None:
            break;
    }
    registerWindows1252();

    // Whatever libxml2 has to say, from the making of the parser on, is collected here and
    // never printed.
    ParseState state;
    CollectingErrors collecting(state);
    // What follows the document element is read on the bytes themselves (the parser stops at
    // a NUL after the element as at the end of the document); it is told only once the
    // parser has found nothing else wrong.
    const CodeUnitLayout layout{encoding.unitSize, encoding.bigEndian,
                                encoding.bom ? (encoding.unitSize == 2 ? 2U : 3U) : 0U};
    const ElementPlaces places =
        findElementPlaces(bytes, layout, scan != nullptr ? scan->childName : std::string_view());
    std::optional<TextPlace> trailing;
    if (places.understood && places.trailing != kNoPlace)
        trailing = textPlaceOf(bytes, layout, places.trailing);

    // The parser reads the bytes in pieces as it goes, converting each to UTF-8 as it reads
    // it: neither a copy of the document nor the whole of it converted is ever held.
    MemoryPieces inMemory(bytes);
    DocumentPieces& pieces = again != nullptr ? *again : inMemory;
    if (again != nullptr) {
        bytes = {};
        again->start();
    }
    std::unique_ptr<xmlParserCtxt, ParserContextDeleter> ctxt(xmlCreateIOParserCtxt(
        nullptr, nullptr, DocumentPieces::read, nullptr, &pieces, XML_CHAR_ENCODING_NONE));
    if (!ctxt) throw std::bad_alloc();

    // Never the network, never an external DTD or entity, no entity substitution, and
    // the text kept exactly as written (whitespace and CDATA sections included).
    xmlCtxtUseOptions(ctxt.get(), XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING |
                                      XML_PARSE_BIG_LINES);

    ctxt->_private = &state;
    ctxt->sax->entityDecl = onEntityDecl;
    ctxt->sax->attributeDecl = onAttributeDecl;
    ctxt->sax->startElementNs = onStartElement;
    ctxt->sax->endElementNs = onEndElement;
    if (scan != nullptr || events != nullptr) {
        // Every check of the parser, but nothing kept: no element, text or comment node.
        ctxt->sax->characters = nullptr;
        ctxt->sax->ignorableWhitespace = nullptr;
        ctxt->sax->cdataBlock = nullptr;
        ctxt->sax->comment = nullptr;
        ctxt->sax->processingInstruction = nullptr;
        ctxt->sax->reference = nullptr;
    }
    if (scan != nullptr) {
        state.scan = scan;
        ctxt->sax->startElementNs = onScanStartElement;
        ctxt->sax->endElementNs = onScanEndElement;
    }
    if (events != nullptr) {
        // The elements and texts told to the reader (with a scan, in the same parse).
        state.events = events;
        ctxt->sax->startElementNs =
            scan != nullptr ? onScanAndReadStartElement : onReadStartElement;
        ctxt->sax->endElementNs = scan != nullptr ? onScanAndReadEndElement : onReadEndElement;
        ctxt->sax->characters = onReadText;
        ctxt->sax->ignorableWhitespace = onReadText;
        ctxt->sax->cdataBlock = onReadText;
    }
    state.startElement = ctxt->sax->startElementNs;
    state.endElement = ctxt->sax->endElementNs;
    ctxt->sax->startElementNs = onCountedStartElement;
    ctxt->sax->endElementNs = onCountedEndElement;
    ctxt->sax->unparsedEntityDecl = onUnparsedEntityDecl;
    ctxt->sax->serror = onParseError;
    ctxt->sax->error = nullptr;
    ctxt->sax->warning = nullptr;
    ctxt->vctxt.error = nullptr;
    ctxt->vctxt.warning = nullptr;

    xmlParseDocument(ctxt.get());
    pieces.requireSame();
    if (state.eventsFailed) std::rethrow_exception(state.eventsFailed);
    // Memory that ran out anywhere in the parse leaves a tree cut short (or none) that would
    // pass for a document without a root or without its data.
    if (ctxt->errNo == XML_ERR_NO_MEMORY ||
        std::any_of(state.errors.begin(), state.errors.end(),
                    [](const ParseError& e) { return e.code == XML_ERR_NO_MEMORY; })) {
        throw std::bad_alloc();
    }
    requireParsedEncoding(ctxt.get(), encoding, name);

    const bool entities = state.declaresEntities ||
                          (ctxt->myDoc != nullptr && internalSubsetDeclaresEntities(ctxt->myDoc));
    if (entities) {
        throw Error(
            ErrorKind::Document,
            fileMessage(name, "el documento declara entidades (<!ENTITY ...>), que no se admiten"));
    }
    if (state.declaresDefaults) {
        throw Error(ErrorKind::Document,
                    fileMessage(name,
                                "el documento declara valores por defecto de atributos "
                                "(<!ATTLIST ...>), que no se admiten"));
    }
    if (state.tooManyNamespaces) {
        throw Error(
            ErrorKind::Document,
            fileMessage(name, "el documento tiene más de " + std::to_string(kMaxNamespacesInScope) +
                                  " declaraciones de espacios de nombres (xmlns) "
                                  "vigentes a la vez"));
    }
    if (state.tooDeep) {
        throw Error(ErrorKind::Document,
                    fileMessage(name, "el documento anida elementos a más de " +
                                          std::to_string(kMaxElementDepth) + " niveles"));
    }
    // A conversion error means text was lost even where the parser went on.
    const bool conversionFailed =
        std::any_of(state.errors.begin(), state.errors.end(),
                    [](const ParseError& e) { return e.domain == XML_FROM_I18N; });
    if (!ctxt->wellFormed || ctxt->myDoc == nullptr || conversionFailed) {
        throw Error(ErrorKind::Document, fileMessage(name, parseProblem(state)));
    }
    if (trailing) {
        const TextPlace& at = *trailing;
        throw Error(
            ErrorKind::Document,
            fileMessage(name, "el documento XML no es válido (línea " + std::to_string(at.line) +
                                  ", columna " + std::to_string(at.column) +
                                  "): hay contenido después del final del elemento raíz"));
    }
    if (scan != nullptr) {
        scan->places = places;
        scan->outline->layout = layout;
        return XmlDocument(nullptr);
    }
    if (events != nullptr) return XmlDocument(nullptr);
    xmlDoc* doc = ctxt->myDoc;
    ctxt->myDoc = nullptr;
    return XmlDocument(doc);
}

XmlNode XmlDocument::documentElement() const { return XmlNode(xmlDocGetRootElement(doc_)); }

XmlNode XmlDocument::firstElementInNamespace(
    std::initializer_list<std::string_view> localNames) const {
    // Iterative, in document order: first child, else next sibling, else up.
    xmlNode* node = xmlDocGetRootElement(doc_);
    while (node != nullptr) {
        if (node->type == XML_ELEMENT_NODE && node->ns != nullptr && node->name != nullptr) {
            const std::string_view local = reinterpret_cast<const char*>(node->name);
            if (std::find(localNames.begin(), localNames.end(), local) != localNames.end()) {
                return XmlNode(node);
            }
        }
        if (node->type == XML_ELEMENT_NODE && node->children != nullptr) {
            node = node->children;
            continue;
        }
        while (node != nullptr && node->next == nullptr) {
            node = node->parent;
            if (node == nullptr || node->type == XML_DOCUMENT_NODE) return XmlNode();
        }
        if (node != nullptr) node = node->next;
    }
    return XmlNode();
}

std::vector<XmlNode> XmlDocument::selectNodes(std::string_view xpath) const {
    const std::string expression(xpath);
    XPathProblem problem;
    ParseState quiet;  // nothing libxml2 says is printed
    CollectingErrors collecting(quiet);
    std::unique_ptr<xmlXPathContext, decltype(&xmlXPathFreeContext)> context(
        xmlXPathNewContext(doc_), xmlXPathFreeContext);
    if (!context) throw std::bad_alloc();
    context->error = onXPathError;
    context->userData = &problem;

    std::unique_ptr<xmlXPathObject, decltype(&xmlXPathFreeObject)> result(
        xmlXPathEvalExpression(xml(expression), context.get()), xmlXPathFreeObject);
    const bool outOfMemory =
        problem.outOfMemory ||
        std::any_of(quiet.errors.begin(), quiet.errors.end(),
                    [](const ParseError& e) { return e.code == XML_ERR_NO_MEMORY; });
    if (outOfMemory) throw std::bad_alloc();
    if (!result || result->type != XPATH_NODESET) {
        if (problem.message.empty()) problem.message = "no selecciona elementos";
        throw Error(ErrorKind::Document,
                    "La expresión XPath '" + expression + "' no es válida: " + problem.message);
    }
    std::vector<XmlNode> out;
    xmlNodeSet* nodes = result->nodesetval;
    if (nodes == nullptr) return out;
    xmlXPathNodeSetSort(nodes);
    out.reserve(static_cast<std::size_t>(nodes->nodeNr));
    for (int i = 0; i < nodes->nodeNr; ++i) {
        if (nodes->nodeTab[i]->type == XML_ELEMENT_NODE) out.emplace_back(nodes->nodeTab[i]);
    }
    return out;
}

// ---------------------------------------------------------------------------------------
// XmlStreamCheck

struct XmlStreamCheck::State {
    std::string name;
    std::string childName;
    ParseState parse;
    XmlStreamFacts facts;
    std::string head;  // the first bytes, until there are enough to tell the encoding by
    std::unique_ptr<xmlParserCtxt, ParserContextDeleter> ctxt;
};

namespace {

XmlStreamCheck::State& checkOf(void* ctx) {
    return *static_cast<XmlStreamCheck::State*>(stateOf(ctx).check);
}

void onCheckStartElement(void* ctx, const xmlChar* localname, const xmlChar* prefix,
                         const xmlChar* uri, int, const xmlChar**, int, int, const xmlChar**) {
    if (!enterElement(ctx)) return;
    ParseState& state = stateOf(ctx);
    XmlStreamCheck::State& check = checkOf(ctx);
    XmlStreamFacts& facts = check.facts;
    if (state.depth > 3) return;  // nothing below the blocks is counted
    std::string name = fromXml(localname);
    if (prefix != nullptr) name = fromXml(prefix) + ":" + name;
    if (state.depth == 1) {
        facts.rootName = name;
    } else if (state.depth == 2) {
        if (name == check.childName) ++facts.namedChildren;
        facts.lastChildName = name;
        facts.lastChildInNamespace = uri != nullptr;
        facts.lastChildContent.clear();
    } else if (state.depth == 3) {
        auto& content = facts.lastChildContent;
        const auto seen = std::find_if(content.begin(), content.end(),
                                       [&](const auto& entry) { return entry.first == name; });
        if (seen != content.end()) {
            ++seen->second;
        } else {
            content.emplace_back(name, 1);
        }
    }
}

void onCheckEndElement(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
    --stateOf(ctx).depth;
}

}  // namespace

XmlStreamCheck::XmlStreamCheck(const std::string& name, std::string childName)
    : state_(std::make_unique<State>()) {
    state_->name = name;
    state_->childName = std::move(childName);
    state_->parse.check = state_.get();
}

XmlStreamCheck::~XmlStreamCheck() = default;

void XmlStreamCheck::feed(std::string_view piece) {
    State& state = *state_;
    if (piece.empty()) return;
    CollectingErrors collecting(state.parse);
    if (!state.ctxt) {
        // The parser tells the encoding by the first four bytes it is given.
        state.head.append(piece);
        if (state.head.size() < 4) return;
        registerWindows1252();
        state.ctxt.reset(xmlCreatePushParserCtxt(nullptr, nullptr, state.head.data(),
                                                 static_cast<int>(state.head.size()),
                                                 state.name.c_str()));
        if (!state.ctxt) throw std::bad_alloc();
        state.head.clear();
        xmlParserCtxt& ctxt = *state.ctxt;
        xmlCtxtUseOptions(
            &ctxt, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_BIG_LINES);
        ctxt._private = &state.parse;
        ctxt.sax->entityDecl = onEntityDecl;
        ctxt.sax->unparsedEntityDecl = onUnparsedEntityDecl;
        ctxt.sax->attributeDecl = onAttributeDecl;
        ctxt.sax->startElementNs = onCheckStartElement;
        ctxt.sax->endElementNs = onCheckEndElement;
        ctxt.sax->characters = nullptr;
        ctxt.sax->ignorableWhitespace = nullptr;
        ctxt.sax->cdataBlock = nullptr;
        ctxt.sax->comment = nullptr;
        ctxt.sax->processingInstruction = nullptr;
        ctxt.sax->reference = nullptr;
        ctxt.sax->serror = onParseError;
        ctxt.sax->error = nullptr;
        ctxt.sax->warning = nullptr;
        xmlParseChunk(&ctxt, nullptr, 0, 0);
        return;
    }
    // Pieces of any size: the parser takes them in slices an int can count.
    constexpr std::size_t kSlice = 1 << 24;
    for (std::size_t at = 0; at < piece.size(); at += kSlice) {
        const std::string_view slice = piece.substr(at, kSlice);
        xmlParseChunk(state.ctxt.get(), slice.data(), static_cast<int>(slice.size()), 0);
    }
}

XmlStreamFacts XmlStreamCheck::finish() {
    State& state = *state_;
    XmlStreamFacts& facts = state.facts;
    if (!state.ctxt) {
        facts.problem = "el documento está vacío o casi vacío (" +
                        std::to_string(state.head.size()) + " bytes)";
        return facts;
    }
    {
        CollectingErrors collecting(state.parse);
        xmlParseChunk(state.ctxt.get(), nullptr, 0, 1);
    }
    // Memory that ran out stops the parser where it stands, without making the document
    // ill-formed: what it saw would pass for a document cut short.
    if (state.ctxt->errNo == XML_ERR_NO_MEMORY ||
        std::any_of(state.parse.errors.begin(), state.parse.errors.end(),
                    [](const ParseError& e) { return e.code == XML_ERR_NO_MEMORY; })) {
        throw std::bad_alloc();
    }
    const bool conversionFailed =
        std::any_of(state.parse.errors.begin(), state.parse.errors.end(),
                    [](const ParseError& e) { return e.domain == XML_FROM_I18N; });
    if (state.parse.declaresEntities || state.parse.declaresDefaults) {
        facts.problem = "el documento declara entidades o valores por defecto";
    } else if (state.parse.tooDeep) {
        facts.problem = "el documento anida elementos a más de " +
                        std::to_string(kMaxElementDepth) + " niveles";
    } else if (!state.ctxt->wellFormed || conversionFailed) {
        facts.problem = parseProblem(state.parse);
    }
    return facts;
}

}  // namespace thq::data
