#include "xml/xml_places.hpp"

#include <cstdint>

namespace thq::data {

namespace {

// The document's code units, read by index.
class Units {
public:
    Units(std::string_view bytes, const CodeUnitLayout& layout)
        : bytes_(bytes),
          size_(layout.unitSize == 2 ? 2 : 1),
          bigEndian_(layout.bigEndian),
          count_(bytes.size() / size_) {}

    std::size_t count() const { return count_; }
    std::size_t offsetOf(std::size_t unit) const { return unit * size_; }
    std::size_t unitAt(std::size_t offset) const { return offset / size_; }

    // The unit's value; 0xFFFFFFFF past the end, which matches nothing.
    std::uint32_t operator[](std::size_t i) const {
        if (i >= count_) return 0xFFFFFFFFu;
        if (size_ == 1) return static_cast<unsigned char>(bytes_[i]);
        const auto first = static_cast<unsigned char>(bytes_[2 * i]);
        const auto second = static_cast<unsigned char>(bytes_[2 * i + 1]);
        return bigEndian_ ? (first << 8U | second) : (second << 8U | first);
    }

    bool spells(std::size_t i, std::string_view ascii) const {
        if (i > count_ || ascii.size() > count_ - i) return false;
        for (std::size_t k = 0; k < ascii.size(); ++k) {
            if ((*this)[i + k] != static_cast<unsigned char>(ascii[k])) return false;
        }
        return true;
    }

    // The first unit at or after `from` with this value; count() when there is none.
    std::size_t find(std::size_t from, char c) const {
        if (size_ == 1) {
            const std::size_t at = bytes_.find(c, from);
            return at == std::string_view::npos ? count_ : at;
        }
        const auto wanted = static_cast<unsigned char>(c);
        for (std::size_t i = from; i < count_; ++i) {
            if ((*this)[i] == wanted) return i;
        }
        return count_;
    }

    // The first place at or after `from` where `ascii` is spelt; count() when there is none.
    std::size_t find(std::size_t from, std::string_view ascii) const {
        for (std::size_t i = find(from, ascii.front()); i < count_;
             i = find(i + 1, ascii.front())) {
            if (spells(i, ascii)) return i;
        }
        return count_;
    }

private:
    std::string_view bytes_;
    std::size_t size_;
    bool bigEndian_;
    std::size_t count_;
};

bool isBlank(std::uint32_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool endsName(std::uint32_t c) { return isBlank(c) || c == '/' || c == '>' || c == 0xFFFFFFFFu; }

// Just past the end of the markup that starts at `i` and ends with `close`; count() when it
// does not end.
std::size_t pastClosing(const Units& u, std::size_t i, std::string_view close) {
    const std::size_t at = u.find(i, close);
    return at == u.count() ? at : at + close.size();
}

// Just past a quoted literal whose opening quote is at `i`.
std::size_t pastQuoted(const Units& u, std::size_t i) {
    const std::size_t at = u.find(i + 1, static_cast<char>(u[i]));
    return at == u.count() ? at : at + 1;
}

// Just past a document type declaration that starts at `i` ("<!DOCTYPE"): quoted literals and
// an internal subset with its comments, processing instructions and literals are stepped over.
std::size_t pastDoctype(const Units& u, std::size_t i) {
    i += 9;
    bool inSubset = false;
    while (i < u.count()) {
        const std::uint32_t c = u[i];
        if (c == '"' || c == '\'') {
            i = pastQuoted(u, i);
        } else if (inSubset && u.spells(i, "<!--")) {
            i = pastClosing(u, i + 4, "-->");
        } else if (inSubset && u.spells(i, "<?")) {
            i = pastClosing(u, i + 2, "?>");
        } else if (c == '[') {
            inSubset = true;
            ++i;
        } else if (c == ']') {
            inSubset = false;
            ++i;
        } else if (c == '>' && !inSubset) {
            return i + 1;
        } else {
            ++i;
        }
    }
    return u.count();
}

// Steps over blanks, comments and processing instructions; stops at anything else.
std::size_t pastMisc(const Units& u, std::size_t i) {
    while (i < u.count()) {
        if (isBlank(u[i])) {
            ++i;
        } else if (u.spells(i, "<!--")) {
            i = pastClosing(u, i + 4, "-->");
        } else if (u.spells(i, "<?")) {
            i = pastClosing(u, i + 2, "?>");
        } else {
            break;
        }
    }
    return i;
}

}  // namespace

ElementPlaces findElementPlaces(std::string_view bytes, const CodeUnitLayout& layout,
                                std::string_view childName) {
    ElementPlaces places;
    const Units u(bytes, layout);
    const std::size_t n = u.count();
    // The prolog: declaration, comments, processing instructions, document type.
    std::size_t i = u.unitAt(layout.start);
    while (true) {
        i = pastMisc(u, i);
        if (u.spells(i, "<!DOCTYPE")) {
            i = pastDoctype(u, i);
            continue;
        }
        break;
    }
    if (i >= n || u[i] != '<') return places;

    // The elements, followed by their depth (the document element is at depth 1).
    std::size_t depth = 0;
    bool inFirstChild = false;
    while (true) {
        if (i >= n) return places;  // the document element does not end
        if (u.spells(i, "</")) {
            const std::size_t close = u.find(i + 2, '>');
            if (close == n || depth == 0) return places;
            if (depth == 1) {
                places.rootEnd = u.offsetOf(i);
                i = close + 1;
                break;
            }
            if (depth == 2) {
                places.lastChildEnd = u.offsetOf(close + 1);
                if (inFirstChild) places.childEnd = places.lastChildEnd;
                inFirstChild = false;
            }
            --depth;
            i = close + 1;
        } else if (u.spells(i, "<!--")) {
            i = pastClosing(u, i + 4, "-->");
        } else if (u.spells(i, "<![CDATA[")) {
            i = pastClosing(u, i + 9, "]]>");
        } else if (u.spells(i, "<?")) {
            i = pastClosing(u, i + 2, "?>");
        } else {
            // A start tag: its name, then its attributes up to ">" or "/>".
            std::size_t k = i + 1;
            while (!endsName(u[k])) ++k;
            const std::size_t nameEnd = k;
            bool empty = false;
            while (k < n) {
                const std::uint32_t c = u[k];
                if (c == '"' || c == '\'') {
                    k = pastQuoted(u, k);
                } else if (c == '>') {
                    break;
                } else if (c == '/' && u[k + 1] == '>') {
                    empty = true;
                    ++k;
                    break;
                } else {
                    ++k;
                }
            }
            if (k >= n) return places;
            const std::size_t tagEnd = k + 1;
            ++depth;
            if (depth == 1) {
                places.rootBegin = u.offsetOf(i);
                if (empty) {
                    places.rootEmpty = true;
                    i = tagEnd;
                    break;
                }
            } else if (depth == 2) {
                const bool named =
                    nameEnd - i - 1 == childName.size() && u.spells(i + 1, childName);
                places.lastChildBegin = u.offsetOf(i);
                if (named && ++places.childCount == 1) {
                    places.childBegin = places.lastChildBegin;
                    inFirstChild = true;
                }
                if (empty) {
                    places.lastChildEnd = u.offsetOf(tagEnd);
                    if (inFirstChild) places.childEnd = places.lastChildEnd;
                    inFirstChild = false;
                }
            }
            if (empty) --depth;
            i = tagEnd;
        }
        // Text up to the next markup.
        if (i < n && u[i] != '<') i = u.find(i, '<');
    }
    places.rootClose = u.offsetOf(i);
    // After the document element: blanks, comments and processing instructions only.
    i = pastMisc(u, i);
    if (i < n) places.trailing = u.offsetOf(i);
    // A byte left over from a last, incomplete code unit is something after the element too.
    else if (bytes.size() % (layout.unitSize == 2 ? 2 : 1) != 0)
        places.trailing = u.offsetOf(n);
    places.understood = true;
    return places;
}

TextPlace textPlaceOf(std::string_view bytes, const CodeUnitLayout& layout, std::size_t offset) {
    const Units u(bytes, layout);
    TextPlace place;
    const std::size_t end = std::min(u.unitAt(offset), u.count());
    for (std::size_t i = u.unitAt(layout.start); i < end; ++i) {
        const std::uint32_t c = u[i];
        if (c == '\n' || (c == '\r' && u[i + 1] != '\n')) {
            ++place.line;
            place.column = 1;
        } else if (c != '\r') {
            ++place.column;
        }
    }
    return place;
}

bool spellsAt(std::string_view bytes, const CodeUnitLayout& layout, std::size_t offset,
              std::string_view ascii) {
    const Units u(bytes, layout);
    return offset % (layout.unitSize == 2 ? 2 : 1) == 0 && u.spells(u.unitAt(offset), ascii);
}

}  // namespace thq::data
