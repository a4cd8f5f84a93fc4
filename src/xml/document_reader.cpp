/*
 * Builds a compact copy of the school document's sections from the parser's element and text
 * events, tracking nesting depth: depth 1 is the root, 2 is SALIDAS, 3 a section `listasal`, 4 a
 * row `listasal`, 5 a `salida` value. Each value's `dato` and text are appended to one string and
 * kept as offsets, and each row as a range over the values, so the document is never held as a
 * tree. `finish()` hands the result over once the parse ends. SectionRow and readSection then read
 * the values back through those offsets, trimming them and converting them to Windows-1252 as they
 * are asked for.
 */
#include "xml/document_reader.hpp"

#include <new>
#include <utility>

#include "base/error.hpp"
#include "base/text.hpp"
#include "os/platform_file.hpp"

namespace thq::exporter {

// These are the exact `seq` spellings; sectionNamed reaches each one by casting the indices 0 to
// kSectionCount-1, so the enum's order and this switch must cover the same seven values.
std::string_view sectionName(Section section) {
    switch (section) {
        case Section::Materias:
            return "MATERIAS";
        case Section::Tareas:
            return "TAREAS";
        case Section::Profesores:
            return "PROFESORES";
        case Section::Aulas:
            return "AULAS";
        case Section::Cursos:
            return "CURSOS";
        case Section::Grupos:
            return "GRUPOS";
        case Section::Intervalos:
            return "INTERVALOS";
    }
    return "";
}

namespace {

// Case-sensitive and exact: an unknown or misspelt `seq` gives nullopt, and that section's rows
// are then skipped.
std::optional<Section> sectionNamed(std::string_view name) {
    for (std::size_t i = 0; i < kSectionCount; ++i) {
        const auto section = static_cast<Section>(i);
        if (sectionName(section) == name) return section;
    }
    return std::nullopt;
}

// An element of the sections' path: that name, no prefix, in no namespace.
bool isPlain(const data::XmlElementView& element, std::string_view name) {
    return element.localName == name && element.prefix.empty() && !element.namespaceUri;
}

}  // namespace

SchoolDocumentReader::SchoolDocumentReader(std::initializer_list<Section> sections) {
    for (const Section section : sections) wanted_[static_cast<std::size_t>(section)] = true;
}

void SchoolDocumentReader::startElement(const data::XmlElementView& element) {
    // Only the first such element is kept, whatever its depth, so that requireSchool can name it
    // later.
    if (!document_.namespaced_ && element.namespaceUri) {
        for (const std::string_view local : {"SERVICIO", "SALIDAS", "listasal", "salida"}) {
            if (element.localName == local) {
                document_.namespaced_ = SchoolDocument::Namespaced{
                    element.name(), std::string(*element.namespaceUri), element.line};
                break;
            }
        }
    }
    // Each depth clears or sets its own flag, so a sibling never inherits the state of the one
    // before it.
    switch (element.depth) {
        case 1:
            document_.rootName_ = element.name();
            inSchool_ = isPlain(element, "SERVICIO");
            break;
        case 2:
            // The tree's children of that name as written, whatever their namespace.
            if (element.prefix.empty() && element.localName == "SALIDAS") ++document_.outputs_;
            inOutputs_ = inSchool_ && isPlain(element, "SALIDAS");
            break;
        case 3:
            // Reset at every section start, so a section that is unnamed, unknown or not wanted
            // leaves section_ empty and its rows are not stored.
            section_.reset();
            if (inOutputs_ && isPlain(element, "listasal")) {
                section_ = sectionOf(element);
                if (section_ && !wanted_[static_cast<std::size_t>(*section_)]) section_.reset();
            }
            break;
        case 4:
            inRow_ = section_ && isPlain(element, "listasal");
            // The index in values_ where this row's values begin.
            if (inRow_) rowStart_ = document_.values_.size();
            break;
        case 5:
            if (inRow_ && element.localName == "salida" && element.prefix.empty()) {
                SchoolDocument::StoredValue value;
                for (std::size_t i = 0; i < element.attributeCount; ++i) {
                    const auto& attribute = element.attributes[i];
                    // Only the first attribute whose local name is `dato` is used, with no
                    // namespace check, and its value goes into texts_ before the element's text; a
                    // salida without one keeps dato as kNoDato.
                    if (attribute.localName != "dato") continue;
                    value.dato = place();
                    value.datoSize = static_cast<std::uint32_t>(attribute.value.size());
                    document_.texts_ += attribute.value;
                    break;
                }
                // The text starts after the dato. For example, with texts_ at 10 bytes and dato
                // "AB", dato is 10, datoSize is 2 and text is 12.
                value.text = place();
                document_.values_.push_back(value);
                inValue_ = true;
            }
            break;
        default:
            break;
    }
}

void SchoolDocumentReader::text(std::string_view utf8) {
    // Text may arrive in several pieces, and also from elements nested inside the salida, because
    // inValue_ stays set until depth 5 ends; all of it lands contiguously.
    if (inValue_) document_.texts_ += utf8;
}

void SchoolDocumentReader::endElement(int depth) {
    if (depth == 5 && inValue_) {
        auto& value = document_.values_.back();
        // Continuing the example: text "xyz" brings texts_ to 15, so textSize is 15 - 12 = 3.
        value.textSize = place() - value.text;
        inValue_ = false;
    } else if (depth == 4 && inRow_) {
        // A row is recorded only when it closes, as first plus count over values_; a row with no
        // salida gives a count of 0.
        document_.rows_[static_cast<std::size_t>(*section_)].push_back(
            {rowStart_, document_.values_.size() - rowStart_});
        inRow_ = false;
    } else if (depth == 3) {
        section_.reset();
    } else if (depth == 2) {
        inOutputs_ = false;
    }
}

// finish moves document_ out, so the reader holds nothing useful afterwards.
SchoolDocument SchoolDocumentReader::finish() {
    // What grew by doubling while the document was read takes only its size from here on.
    document_.texts_.shrink_to_fit();
    document_.values_.shrink_to_fit();
    for (auto& rows : document_.rows_) rows.shrink_to_fit();
    return std::move(document_);
}

// Where the next text goes. The texts of a document the parser accepts fit in 32 bits (it
// takes no more than 2 GB); a document past that is not read halfway.
std::uint32_t SchoolDocumentReader::place() const {
    // kNoDato (0xFFFFFFFF) marks a missing dato, so every offset must stay below it; bad_alloc
    // ends the read rather than storing a wrapped offset.
    if (document_.texts_.size() >= SchoolDocument::kNoDato) throw std::bad_alloc();
    return static_cast<std::uint32_t>(document_.texts_.size());
}

std::optional<Section> SchoolDocumentReader::sectionOf(const data::XmlElementView& element) {
    for (std::size_t i = 0; i < element.attributeCount; ++i) {
        const auto& attribute = element.attributes[i];
        // Only a `seq` in no namespace counts, and the first one decides.
        if (attribute.localName == "seq" && !attribute.inNamespace)
            return sectionNamed(attribute.value);
    }
    return std::nullopt;
}

SchoolDocument SchoolDocument::read(const std::filesystem::path& path,
                                    const data::XmlLimits& limits) {
    // The default reader asks for all seven sections.
    SchoolDocumentReader reader;
    data::XmlDocument::read(path, reader, limits);
    return reader.finish();
}

SchoolDocument SchoolDocument::parse(std::string_view bytes, const std::string& name) {
    SchoolDocumentReader reader;
    data::XmlDocument::read(bytes, name, reader);
    return reader.finish();
}

// Only a SERVICIO document carries the sections; anything else would silently empty
// every work table. So would a document whose elements are in a namespace: the sections'
// paths name elements in none, so they would find nothing.
void SchoolDocument::requireSchool(const std::string& shown) const {
    // The checks run in this order, so a namespaced document is reported even when its root is
    // also wrong.
    if (namespaced_) {
        throw Error(ErrorKind::Document,
                    fileMessage(shown, "el elemento <" + namespaced_->name + "> (línea " +
                                           std::to_string(namespaced_->line) +
                                           ") está en el espacio de nombres «" + namespaced_->uri +
                                           "»: el documento que se exporta no usa espacios "
                                           "de nombres"));
    }
    // rootName_ stays empty when no element reached depth 1.
    if (rootName_ != "SERVICIO") {
        throw Error(ErrorKind::Document,
                    fileMessage(shown, rootName_.empty() ? "el documento no tiene elemento raíz"
                                                         : "el elemento raíz del documento es <" +
                                                               rootName_ + ">, no <SERVICIO>"));
    }
    // Which SALIDAS would hold the school's data, and which the import would replace, is
    // not for this program to guess.
    if (outputs_ > 1) {
        throw Error(
            ErrorKind::Document,
            fileMessage(shown, "el elemento raíz <SERVICIO> tiene " + std::to_string(outputs_) +
                                   " elementos <SALIDAS>: un documento solo puede "
                                   "tener uno"));
    }
}

RowValue SchoolDocument::value(std::size_t index) const {
    const StoredValue& stored = values_[index];
    const std::string_view texts(texts_);
    // Both views point into texts_ and so depend on the document they came from.
    RowValue value{texts.substr(stored.text, stored.textSize), std::nullopt};
    // An empty `dato` attribute still yields an empty view, not nullopt.
    if (stored.dato != kNoDato) value.dato = texts.substr(stored.dato, stored.datoSize);
    return value;
}

std::string SectionRow::value(std::size_t n) const {
    // An index past the row's count reads as empty instead of failing.
    return n < row_.count ? textOf(document_->value(row_.first + n), "valor " + std::to_string(n))
                          : std::string();
}

std::string SectionRow::written(std::size_t n) const {
    // Trimmed but not converted, so messages show the characters as written.
    return n < row_.count ? std::string(text::trim(document_->value(row_.first + n).text))
                          : std::string();
}

std::vector<RowValue> SectionRow::values() const {
    std::vector<RowValue> values;
    values.reserve(row_.count);
    for (std::size_t i = 0; i < row_.count; ++i) values.push_back(document_->value(row_.first + i));
    return values;
}

std::string SectionRow::textOf(const RowValue& value, const std::string& what) const {
    const std::string_view trimmed = text::trim(value.text);
    std::string converted = text::utf8ToCp1252(trimmed);
    // The warning is added only while diagnostics are recording, but the converted text is
    // returned either way; the message shows what the stored bytes read back as.
    if (diagnostics_->recording() && !text::representableInCp1252(trimmed)) {
        diagnostics_->add(Severity::Warning, sectionName(section_), number_,
                          what + ": " + text::quoted(trimmed) +
                              " tiene caracteres que Windows-1252 no tiene y se guarda como " +
                              text::quoted(text::cp1252ToUtf8(converted)));
    }
    return converted;
}

std::vector<SectionRow> readSection(const SchoolDocument& document, Section section,
                                    Diagnostics& diagnostics) {
    std::vector<SectionRow> rows;
    const auto& stored = document.rows(section);
    rows.reserve(stored.size());
    std::size_t number = 0;
    // Rows are numbered from 1 in document order, across every section of the same name.
    for (const auto& row : stored) rows.emplace_back(section, document, row, ++number, diagnostics);
    return rows;
}

}  // namespace thq::exporter
