#include "xml/xml_stream_writer.hpp"

#include <libxml/encoding.h>
#include <libxml/tree.h>

#include <array>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>
#include <utility>

#include "base/error.hpp"
#include "base/text.hpp"
#include "xml/xml_document.hpp"

namespace thq::data {

namespace {

// UTF-8 gathered before it is encoded and handed on.
constexpr std::size_t kChunk = 1 << 18;

// The characters of a plain name: ASCII letters, digits, '_', '-' and '.'.
constexpr std::array<bool, 256> kNameCharacters = [] {
    std::array<bool, 256> table{};
    for (int c = 'a'; c <= 'z'; ++c) table[static_cast<std::size_t>(c)] = true;
    for (int c = 'A'; c <= 'Z'; ++c) table[static_cast<std::size_t>(c)] = true;
    for (int c = '0'; c <= '9'; ++c) table[static_cast<std::size_t>(c)] = true;
    for (const char c : {'_', '-', '.'}) table[static_cast<unsigned char>(c)] = true;
    return table;
}();

bool isPlainName(std::string_view name) {
    if (name.empty()) return false;
    for (const char c : name) {
        if (!kNameCharacters[static_cast<unsigned char>(c)]) return false;
    }
    return true;
}

void requirePlainName(std::string_view name) {
    if (!isPlainName(name)) {
        throw std::logic_error("XmlStreamWriter: not a plain name: " + std::string(name));
    }
}

// A table of the characters a text or an attribute value must escape, and their references.
using Escapes = std::array<const char*, 256>;

// Appends `text` with each character `escapes` names replaced by its reference.
void appendEscaped(std::string& out, std::string_view text, const Escapes& escapes) {
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char* escaped = escapes[static_cast<unsigned char>(text[i])];
        if (escaped == nullptr) continue;
        out.append(text.data() + plain, i - plain).append(escaped);
        plain = i + 1;
    }
    out.append(text.data() + plain, text.size() - plain);
}

// As libxml2 escapes a text node's content.
constexpr Escapes kTextEscapes = [] {
    Escapes table{};
    table['<'] = "&lt;";
    table['>'] = "&gt;";
    table['&'] = "&amp;";
    table['\r'] = "&#13;";
    return table;
}();

// As libxml2 escapes an attribute's value (whose characters are all ASCII here).
constexpr Escapes kAttributeEscapes = [] {
    Escapes table{};
    table['<'] = "&lt;";
    table['>'] = "&gt;";
    table['&'] = "&amp;";
    table['"'] = "&quot;";
    table['\n'] = "&#10;";
    table['\r'] = "&#13;";
    table['\t'] = "&#9;";
    return table;
}();

// Whether the eight bytes of `utf8` at `at` are all ASCII; `eight` holds them.
bool eightAscii(std::string_view utf8, std::size_t at, std::uint64_t& eight) {
    std::memcpy(&eight, utf8.data() + at, 8);
    return (eight & 0x8080808080808080ULL) == 0;
}

// The converters of our own below give the bytes libxml2's own converters give for valid
// UTF-8 (all that the writer ever holds), several times faster, which counts in a result of
// hundreds of megabytes. Runs of ASCII go eight characters at a time.

// UTF-8 to UTF-16 in either byte order.
class Utf16Encoder {
public:
    explicit Utf16Encoder(bool bigEndian) : high_(bigEndian ? 0 : 1), low_(bigEndian ? 1 : 0) {}

    // The text in UTF-16; nothing when it is not valid UTF-8.
    std::optional<std::string_view> encode(std::string_view utf8) {
        // Every UTF-8 sequence of n bytes takes at most 2n bytes in UTF-16.
        if (out_.size() < utf8.size() * 2) out_.resize(utf8.size() * 2);
        auto* out = reinterpret_cast<unsigned char*>(out_.data());
        std::size_t at = 0;
        while (at < utf8.size()) {
            std::uint64_t eight = 0;
            while (utf8.size() - at >= 8 && eightAscii(utf8, at, eight)) {
                if constexpr (std::endian::native == std::endian::little) {
                    // Each half's four bytes spread to every other byte: the low bytes of
                    // four units, the high bytes zero (shifted over for big-endian).
                    for (const std::uint64_t half :
                         {eight & std::uint64_t{0xFFFFFFFF}, eight >> 32}) {
                        std::uint64_t units = (half | (half << 16)) & 0x0000FFFF0000FFFFULL;
                        units = (units | (units << 8)) & 0x00FF00FF00FF00FFULL;
                        if (low_ == 1) units <<= 8;
                        std::memcpy(out, &units, 8);
                        out += 8;
                    }
                } else {
                    for (std::size_t i = 0; i < 8; ++i) {
                        out = put(out, static_cast<unsigned char>(utf8[at + i]));
                    }
                }
                at += 8;
            }
            if (at == utf8.size()) break;
            const auto c = text::nextUtf8(utf8, at);
            if (!c) return std::nullopt;
            if (*c < 0x10000) {
                out = put(out, *c);
            } else {
                const char32_t above = *c - 0x10000;
                out = put(put(out, 0xD800 | (above >> 10)), 0xDC00 | (above & 0x3FF));
            }
        }
        return std::string_view(
            out_.data(),
            static_cast<std::size_t>(out - reinterpret_cast<const unsigned char*>(out_.data())));
    }

private:
    unsigned char* put(unsigned char* out, char32_t unit) const {
        out[low_] = static_cast<unsigned char>(unit & 0xFF);
        out[high_] = static_cast<unsigned char>(unit >> 8);
        return out + 2;
    }

    int high_;  // where in a unit its high byte goes
    int low_;
    std::string out_;
};

// UTF-8 to ISO-8859-1, a character above U+00FF as a decimal character reference
// (&#8364;), as libxml2 falls back for what an encoding lacks.
class Latin1Encoder {
public:
    // The text in ISO-8859-1; nothing when it is not valid UTF-8.
    std::optional<std::string_view> encode(std::string_view utf8) {
        out_.clear();
        std::size_t at = 0;
        while (at < utf8.size()) {
            const std::size_t run = at;
            std::uint64_t eight = 0;
            while (utf8.size() - at >= 8 && eightAscii(utf8, at, eight)) at += 8;
            while (at < utf8.size() && static_cast<unsigned char>(utf8[at]) < 0x80) ++at;
            out_.append(utf8.substr(run, at - run));
            if (at == utf8.size()) break;
            const auto c = text::nextUtf8(utf8, at);
            if (!c) return std::nullopt;
            if (*c <= 0xFF) {
                out_.push_back(static_cast<char>(*c));
            } else {
                out_.append("&#").append(std::to_string(static_cast<std::uint32_t>(*c)));
                out_.push_back(';');
            }
        }
        return std::string_view(out_);
    }

private:
    std::string out_;
};

}  // namespace

// libxml2's converter for the output encoding, with its fallback to character references
// for what the encoding lacks: the one that saving a tree uses. UTF-16 and ISO-8859-1 are
// converted by our own, which give the same bytes.
struct XmlStreamWriter::Encoder {
    explicit Encoder(const std::string& name) : handler(xmlFindCharEncodingHandler(name.c_str())) {
        if (handler == nullptr) {
            throw Error(ErrorKind::Document,
                        "No se puede escribir el documento en su codificación (" + name +
                            "): no está disponible");
        }
        // libxml2's "UTF-16" writes little-endian (its byte order mark comes only with a
        // tree's declaration, which the writer never writes).
        const std::string_view handlerName = handler->name != nullptr ? handler->name : "";
        if (handlerName == "UTF-16LE" || handlerName == "UTF-16") utf16.emplace(false);
        if (handlerName == "UTF-16BE") utf16.emplace(true);
        if (handlerName == "ISO-8859-1") latin1.emplace();
        in = xmlBufferCreate();
        out = xmlBufferCreate();
        if (in == nullptr || out == nullptr) {
            release();
            throw std::bad_alloc();
        }
    }
    ~Encoder() { release(); }
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    void release() noexcept {
        if (in != nullptr) xmlBufferFree(in);
        if (out != nullptr) xmlBufferFree(out);
        if (handler != nullptr) xmlCharEncCloseFunc(handler);
        in = out = nullptr;
        handler = nullptr;
    }

    [[noreturn]] void failed() const {
        throw Error(ErrorKind::Document,
                    "No se puede escribir el documento en su codificación (" +
                        std::string(handler->name != nullptr ? handler->name : "") + ")");
    }

    // The UTF-8 text (whole characters) in the output encoding.
    std::string_view encode(std::string_view utf8) {
        if (utf16 || latin1) {
            const auto encoded = utf16 ? utf16->encode(utf8) : latin1->encode(utf8);
            if (!encoded) failed();
            return *encoded;
        }
        xmlBufferEmpty(in);
        xmlBufferEmpty(out);
        if (utf8.size() > static_cast<std::size_t>(INT_MAX / 4)) throw std::bad_alloc();
        if (xmlBufferAdd(in, reinterpret_cast<const xmlChar*>(utf8.data()),
                         static_cast<int>(utf8.size())) != 0) {
            throw std::bad_alloc();
        }
        while (xmlBufferLength(in) > 0) {
            const int before = xmlBufferLength(in);
            const int result = xmlCharEncOutFunc(handler, out, in);
            // Nothing converted and no error: the output found no room to grow.
            if (result >= 0 && xmlBufferLength(in) == before) throw std::bad_alloc();
            if (result < 0 && xmlBufferLength(in) == before) failed();
        }
        return std::string_view(reinterpret_cast<const char*>(xmlBufferContent(out)),
                                static_cast<std::size_t>(xmlBufferLength(out)));
    }

    xmlCharEncodingHandlerPtr handler = nullptr;
    std::optional<Utf16Encoder> utf16;
    std::optional<Latin1Encoder> latin1;
    xmlBufferPtr in = nullptr;
    xmlBufferPtr out = nullptr;
};

namespace {

// ` attribute="value"`, the value escaped.
void appendAttribute(std::string& out, std::string_view attribute, std::string_view value) {
    requirePlainName(attribute);
    for (const char c : value) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            throw std::logic_error("XmlStreamWriter: attribute values are ASCII");
        }
    }
    out.push_back(' ');
    out.append(attribute).append("=\"", 2);
    appendEscaped(out, value, kAttributeEscapes);
    out.push_back('"');
}

}  // namespace

XmlStreamWriter::Element::Element(std::string_view name, std::string_view attribute,
                                  std::string_view value)
    : value_(value) {
    requirePlainName(name);
    start_.append("<").append(name);
    appendAttribute(start_, attribute, value);
    end_.append("</").append(name).append(">");
}

XmlStreamWriter::XmlStreamWriter(const std::string& encoding, Sink sink) : sink_(std::move(sink)) {
    const bool utf8 =
        encoding.empty() || xmlParseCharEncoding(encoding.c_str()) == XML_CHAR_ENCODING_UTF8;
    if (!utf8) encoder_ = std::make_unique<Encoder>(encoding);
    pending_.reserve(kChunk + 4096);
}

XmlStreamWriter::~XmlStreamWriter() = default;

void XmlStreamWriter::startElement(std::string_view name) {
    requirePlainName(name);
    pending_.append("<").append(name).append(">");
    flushWhenFull();
}

void XmlStreamWriter::startElement(std::string_view name, std::string_view attribute,
                                   std::string_view value) {
    requirePlainName(name);
    pending_.append("<").append(name);
    appendAttribute(pending_, attribute, value);
    pending_.append(">");
    flushWhenFull();
}

void XmlStreamWriter::endElement(std::string_view name) {
    requirePlainName(name);
    pending_.append("</").append(name).append(">");
    flushWhenFull();
}

void XmlStreamWriter::textElement(std::string_view name, std::string_view attribute,
                                  std::string_view value, std::string_view text) {
    requirePlainName(name);
    requireXmlText(text, "texto");
    pending_.append("<").append(name);
    appendAttribute(pending_, attribute, value);
    if (text.empty()) {
        pending_.append("/>");
    } else {
        pending_.append(">");
        appendEscaped(pending_, text, kTextEscapes);
        pending_.append("</").append(name).append(">");
    }
    flushWhenFull();
}

void XmlStreamWriter::textElement(const Element& element, std::string_view text) {
    requireXmlText(text, "texto");
    pending_.append(element.start_);
    if (text.empty()) {
        pending_.append("/>");
    } else {
        pending_.push_back('>');
        appendEscaped(pending_, text, kTextEscapes);
        pending_.append(element.end_);
    }
    flushWhenFull();
}

void XmlStreamWriter::flushWhenFull() {
    if (pending_.size() >= kChunk) flush();
}

void XmlStreamWriter::flush() {
    if (pending_.empty()) return;
    // The pending text always ends with a whole element, so never within a character.
    if (encoder_) {
        sink_(encoder_->encode(pending_));
    } else {
        sink_(pending_);
    }
    pending_.clear();
}

}  // namespace thq::data
