#pragma once
// Where a document's elements stand in its own bytes.
//
// A document is copied into the import's result byte for byte except for one element, so the
// places of that element and of the document element's end tag must be exact in the file as
// it is, whatever its encoding and size. They are found here by reading the bytes as XML's
// markup reads them, in the document's code units, independently of the parser and of its
// buffers. Every encoding a document may come in writes the characters that make up markup
// ('<', '>', '/', '?', '!', '-', '[', ']', quotes, blanks, the letters of ASCII names) as a
// single code unit of their own value, and no other character has a code unit that looks like
// one of them, so the markup can be followed without decoding any text.
//
// The scan expects a document that the parser has already found well-formed: it follows its
// markup without checking it, and says only whether it could follow it to the end.
#include <cstddef>
#include <string_view>

namespace thq::data {

// How the bytes make code units: 1 byte (UTF-8 and the one-byte encodings) or 2 (UTF-16 in
// either byte order), and where the markup starts (after a byte-order mark).
struct CodeUnitLayout {
    std::size_t unitSize = 1;
    bool bigEndian = false;
    std::size_t start = 0;
};

// Byte offsets. An offset that does not apply is kNoPlace.
inline constexpr std::size_t kNoPlace = static_cast<std::size_t>(-1);

struct ElementPlaces {
    // False when the bytes could not be followed as XML markup to the end of the document
    // element; nothing else is then meaningful.
    bool understood = false;
    std::size_t rootBegin = kNoPlace;  // the "<" of the document element's start tag
    bool rootEmpty = false;            // the document element is <name/>
    std::size_t rootEnd = kNoPlace;    // the "<" of its end tag (kNoPlace when empty)
    std::size_t rootClose = kNoPlace;  // just past the document element's last ">"
    // The children of the document element with the name asked for: how many there are, and
    // where the first stands, from the "<" of its start tag to just past its last ">".
    std::size_t childCount = 0;
    std::size_t childBegin = kNoPlace;
    std::size_t childEnd = kNoPlace;
    // The last child element of the document element, whatever its name.
    std::size_t lastChildBegin = kNoPlace;
    std::size_t lastChildEnd = kNoPlace;
    // The first thing after the document element that is neither blank, nor a comment, nor a
    // processing instruction (a NUL included); kNoPlace when there is none.
    std::size_t trailing = kNoPlace;
};

// Follows the markup of `bytes` and finds the places above for the children of the document
// element named `childName` (an ASCII name, as written, prefix included).
ElementPlaces findElementPlaces(std::string_view bytes, const CodeUnitLayout& layout,
                                std::string_view childName);

// The 1-based line and column of a byte offset, counted in code units (a CR LF pair is one line
// end).
struct TextPlace {
    std::size_t line = 1;
    std::size_t column = 1;
};
TextPlace textPlaceOf(std::string_view bytes, const CodeUnitLayout& layout, std::size_t offset);

// True when the code units at `offset` spell `ascii`.
bool spellsAt(std::string_view bytes, const CodeUnitLayout& layout, std::size_t offset,
              std::string_view ascii);

}  // namespace thq::data
