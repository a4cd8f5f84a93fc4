#pragma once
// XML document access on libxml2. Texts cross this interface as UTF-8.
//
// Loading accepts the encodings a school's document comes in (UTF-8, UTF-16 in either byte
// order, ISO-8859-1, ISO-8859-15, windows-1252, US-ASCII) and refuses any other by name, as
// it refuses a byte-order mark that contradicts the declared encoding. Windows-1252 goes
// through this program's own converter on every platform, so a document gives the same
// bytes everywhere. Loading never touches the network, never reads external entities or
// DTDs, and refuses documents that declare entities or attribute defaults, that nest
// elements deeper than kMaxElementDepth levels, that give an element more than
// kMaxAttributesPerElement attributes or kMaxNamespacesPerElement namespace declarations, or
// more than kMaxNamespacesInScope declarations in scope at once, or
// (when loaded from a file) that are larger than the size limit. Parse errors come back as one
// Spanish message with line and column; the parser prints nothing. A document is read, never
// changed or saved: results are written as a stream (xml_stream_writer.hpp).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "xml/xml_places.hpp"

// libxml2's own structure names, declared here so that this header does not need libxml2.
struct _xmlNode;  // NOLINT(bugprone-reserved-identifier)
struct _xmlDoc;   // NOLINT(bugprone-reserved-identifier)

namespace thq::data {

struct XmlScan;
class DocumentPieces;

// A non-owning handle on an element of an XmlDocument; valid while the document lives. A null
// handle reads as empty (no name, no text, no attributes, no children).
class XmlNode {
public:
    XmlNode() = default;
    explicit XmlNode(_xmlNode* node) : node_(node) {}

    bool isNull() const noexcept { return node_ == nullptr; }
    explicit operator bool() const noexcept { return node_ != nullptr; }
    std::string name() const;
    // The URI of the namespace the element is in; nothing when it is in none.
    std::optional<std::string> namespaceUri() const;
    // The whole text content (all descendant text, as the DOM's `text`).
    std::string text() const;
    // The attribute's value, or nothing when the element lacks it.
    std::optional<std::string> attribute(std::string_view name) const;
    // The attribute's value when the element has it in no namespace (as XPath's @name).
    std::optional<std::string> attributeInNoNamespace(std::string_view name) const;
    // Child elements with this exact name, in document order (the relative pattern "name").
    std::vector<XmlNode> childElements(std::string_view name) const;
    // The first child element with this name (selectSingleNode of a relative name).
    XmlNode firstChildElement(std::string_view name) const;
    // 1-based line of the element in the loaded document (0 when unknown).
    long line() const;

    _xmlNode* raw() const noexcept { return node_; }

private:
    _xmlNode* node_ = nullptr;
};

// Deepest element nesting a document may have (the root element is level 1).
inline constexpr int kMaxElementDepth = 256;
// Most attributes one element may have (the parser's checks grow with their square).
inline constexpr int kMaxAttributesPerElement = 256;
// Most namespace declarations (xmlns, xmlns:prefix) one element may have: the declarations
// of the enclosing elements add up, and the work on them grows with their square.
inline constexpr int kMaxNamespacesPerElement = 64;
// Most namespace declarations in scope at once (those of an element and of all that enclose
// it): every prefixed name is looked up among them, so the time grows with their number.
inline constexpr int kMaxNamespacesInScope = 128;

// Limits on the documents that load() accepts.
struct XmlLimits {
    // A larger file is refused before it is read (the command line's --max-document-size).
    std::uint64_t maxDocumentBytes = 64ull << 20;
};

// Throws thq::Error unless the text is one XML can carry: well-formed UTF-8 without a NUL,
// without control characters other than tab, line feed and carriage return, and without
// U+FFFE or U+FFFF. `what` names the text in the message ("texto", "valor de atributo").
void requireXmlText(std::string_view text, const char* what);

// Where a document's parts stand in its own bytes, for writing it out again with one child
// of its document element replaced, without building its tree (see XmlDocument::outline).
// The places are exact byte offsets in `bytes`, whatever the encoding.
struct XmlOutline {
    std::string bytes;     // the document as read
    std::string rootName;  // the document element's name as written ("prefix:local" or "local")
    // The document element's children with the name asked for: how many there are, and where
    // the first stands, from the "<" of its start tag to just past its end tag (or its
    // empty-element tag).
    std::size_t childCount = 0;
    bool hasChild = false;
    std::size_t childBegin = 0;
    std::size_t childEnd = 0;
    // The "<" of the document element's end tag (kNoPlace for an empty <root/>).
    std::size_t rootEnd = 0;
    // The namespaces the document element and that child are in (none when not in one), and
    // the lines they start on.
    std::optional<std::string> rootNamespace;
    long rootLine = 0;
    std::optional<std::string> childNamespace;
    long childLine = 0;
    // The encoding the bytes are in, for XmlStreamWriter: empty for UTF-8, "UTF-16LE" or
    // "UTF-16BE" for UTF-16 (whatever the declaration says), else the encoding's name.
    std::string encoding;
    // How the bytes make code units, for reading the markup of the document (or of a copy).
    CodeUnitLayout layout;
};

// What a document streamed through XmlStreamCheck is made of, as a parser reads it.
struct XmlStreamFacts {
    // Empty when the document is well-formed in its declared encoding; else what is wrong,
    // with its line and column.
    std::string problem;
    std::string rootName;
    // The document element's children with the name asked for.
    std::size_t namedChildren = 0;
    // The document element's last child element: its name, whether it is in a namespace, and
    // how many child elements it has of each name, in the order first seen.
    std::string lastChildName;
    bool lastChildInNamespace = false;
    std::vector<std::pair<std::string, std::size_t>> lastChildContent;
};

// Parses a document handed over in pieces, without building a tree and in fixed memory, and
// tells how it is made: for reading back a document just written. The document is expected
// to be one this program wrote from a document load() accepted; entity declarations stop it
// all the same.
class XmlStreamCheck {
public:
    // `name` stands for the document in messages; `childName` is the name of the children of
    // the document element to count.
    XmlStreamCheck(const std::string& name, std::string childName);
    ~XmlStreamCheck();
    XmlStreamCheck(const XmlStreamCheck&) = delete;
    XmlStreamCheck& operator=(const XmlStreamCheck&) = delete;

    void feed(std::string_view piece);
    XmlStreamFacts finish();

    struct State;  // the parser's, opaque

private:
    std::unique_ptr<State> state_;
};

// One attribute of an element being read (XmlDocument::read): its local name, whether it is
// in a namespace, and its value in UTF-8 with its references resolved, as the tree would hold
// it. Valid during the call that hands it over.
struct XmlAttributeView {
    std::string_view localName;
    bool inNamespace = false;
    std::string_view value;
};

// A start tag being read (XmlDocument::read). Valid during the call that hands it over.
struct XmlElementView {
    int depth = 0;               // 1 for the document element
    std::string_view localName;  // without its prefix
    std::string_view prefix;     // empty when the name has none
    // The namespace the element is in; nothing when it is in none.
    std::optional<std::string_view> namespaceUri;
    long line = 0;  // where its start tag is, as the tree would give it
    const XmlAttributeView* attributes = nullptr;
    std::size_t attributeCount = 0;

    // "prefix:local", or "local".
    std::string name() const;
};

// What a document holds, told in document order as it is read, without a tree: start tags,
// the text of elements (character data and CDATA sections, in as many pieces as the parser
// gives; comments and processing instructions are not text), end tags.
class XmlEvents {
public:
    virtual void startElement(const XmlElementView& element) = 0;
    virtual void text(std::string_view utf8) = 0;
    virtual void endElement(int depth) = 0;

protected:
    XmlEvents() = default;
    XmlEvents(const XmlEvents&) = default;
    XmlEvents& operator=(const XmlEvents&) = default;
    ~XmlEvents() = default;
};

class XmlDocument {
public:
    // Loads a file. Throws thq::Error naming the file and, for a parse error, the line,
    // column and the parser's description. A file larger than the limit is refused
    // without reading it.
    static XmlDocument load(const std::filesystem::path& path, const XmlLimits& limits = {});
    // Parses bytes already in memory; `name` stands for the file in messages.
    static XmlDocument parse(std::string_view bytes, const std::string& name);
    // Reads and checks a file exactly as load() does (the same limits, refusals and
    // messages), without building its tree, and finds where its document element's first
    // child named `childName` (its name as written) and the document element's end tag stand.
    // `events`, when given, is told what the document holds in the same parse, as read() would.
    static XmlOutline outline(const std::filesystem::path& path, std::string_view childName,
                              const XmlLimits& limits = {}, XmlEvents* events = nullptr);
    // Reads and checks a file exactly as load() does (the same limits, refusals and
    // messages), telling `events` what it holds instead of building its tree. What `events`
    // throws stops the reading and comes out of read(); so does any refusal of the document,
    // after whatever `events` was told before the fault was found.
    static void read(const std::filesystem::path& path, XmlEvents& events,
                     const XmlLimits& limits = {});
    // The same, on bytes already in memory; `name` stands for the file in messages.
    static void read(std::string_view bytes, const std::string& name, XmlEvents& events);

    XmlDocument(XmlDocument&&) noexcept;
    XmlDocument& operator=(XmlDocument&&) noexcept;
    ~XmlDocument();

    XmlNode documentElement() const;
    // The first element, in document order, whose local name is one of these and that is in
    // a namespace (with or without a prefix); a null handle when there is none.
    XmlNode firstElementInNamespace(std::initializer_list<std::string_view> localNames) const;
    // Elements matching an absolute XPath 1.0 pattern, in document order.
    std::vector<XmlNode> selectNodes(std::string_view xpath) const;

private:
    explicit XmlDocument(_xmlDoc* doc);
    // Parses with every check; builds the tree, or with `scan` only notes what it looks for.
    // With `again`, the bytes serve only the checks made before the parse, and the parser
    // reads the document afresh from `again`.
    static XmlDocument parseDocument(std::string_view bytes, const std::string& name, XmlScan* scan,
                                     XmlEvents* events = nullptr, DocumentPieces* again = nullptr);
    void release() noexcept;
    _xmlDoc* doc_ = nullptr;
};

}  // namespace thq::data
