#pragma once
// Reading the school-management document: sections, rows and values.
//
// A section is a `listasal` element under /SERVICIO/SALIDAS whose `seq` names it; its rows
// are its `listasal` children and a row's values are its `salida` children, numbered from 0.
// Every section of the same name contributes its rows, in document order. The document is
// read once, as it streams through the parser, keeping only the values of the sections.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/findings.hpp"
#include "xml/xml_document.hpp"

namespace thq::exporter {

enum class Section { Materias, Tareas, Profesores, Aulas, Cursos, Grupos, Intervalos };
inline constexpr std::size_t kSectionCount = 7;

std::string_view sectionName(Section section);

// One `salida` of a row: its whole text as written (UTF-8, all the text it contains, not
// trimmed) and its `dato` attribute, if it has one. Views on the document.
struct RowValue {
    std::string_view text;
    std::optional<std::string_view> dato;
};

// The sections of a school document. Reading it refuses, naming the file, what loading its
// tree would refuse; a document that is not a school's reads as one without sections.
class SchoolDocument {
public:
    static SchoolDocument read(const std::filesystem::path& path, const data::XmlLimits& limits);
    // The same on bytes in memory; `name` stands for the file in messages.
    static SchoolDocument parse(std::string_view bytes, const std::string& name);
    // Refuses, naming the file as `shown`, a document that is not a school's: a root other than
    // <SERVICIO>, elements of the sections' names in a namespace, more than one <SALIDAS>.
    void requireSchool(const std::string& shown) const;

    SchoolDocument(SchoolDocument&&) noexcept = default;
    SchoolDocument& operator=(SchoolDocument&&) noexcept = default;
    SchoolDocument(const SchoolDocument&) = delete;
    SchoolDocument& operator=(const SchoolDocument&) = delete;
    ~SchoolDocument() = default;

    // Where one value's texts stand in texts_ (kept small: a document has many values).
    struct StoredValue {
        std::uint32_t text = 0;
        std::uint32_t textSize = 0;
        std::uint32_t dato = kNoDato;
        std::uint32_t datoSize = 0;
    };
    static constexpr std::uint32_t kNoDato = 0xFFFFFFFF;
    // A row: its first value and how many it has.
    struct StoredRow {
        std::size_t first = 0;
        std::size_t count = 0;
    };

    const std::vector<StoredRow>& rows(Section section) const {
        return rows_[static_cast<std::size_t>(section)];
    }
    RowValue value(std::size_t index) const;

private:
    SchoolDocument() = default;
    friend class SchoolDocumentReader;
    // Every value's text and `dato`, one after another.
    std::string texts_;
    std::vector<StoredValue> values_;  // row after row
    std::vector<StoredRow> rows_[kSectionCount];
    // What tells a school's document from another.
    struct Namespaced {
        std::string name;
        std::string uri;
        long line = 0;
    };
    std::optional<Namespaced> namespaced_;  // the first element of the sections' names in one
    std::string rootName_;
    std::size_t outputs_ = 0;  // the root's children named SALIDAS
};

// Gathers the sections as a document streams by (XmlDocument::read or ::outline): the values
// of the rows of /SERVICIO/SALIDAS/listasal[@seq]/listasal, of the sections asked for, and what
// tells a school's document from another.
class SchoolDocumentReader final : public data::XmlEvents {
public:
    SchoolDocumentReader()
        : SchoolDocumentReader({Section::Materias, Section::Tareas, Section::Profesores,
                                Section::Aulas, Section::Cursos, Section::Grupos,
                                Section::Intervalos}) {}
    explicit SchoolDocumentReader(std::initializer_list<Section> sections);

    void startElement(const data::XmlElementView& element) override;
    void text(std::string_view utf8) override;
    void endElement(int depth) override;

    // The document, once read whole.
    SchoolDocument finish();

private:
    std::uint32_t place() const;
    static std::optional<Section> sectionOf(const data::XmlElementView& element);

    SchoolDocument document_;
    std::array<bool, kSectionCount> wanted_{};
    bool inSchool_ = false;
    bool inOutputs_ = false;
    std::optional<Section> section_;
    bool inRow_ = false;
    std::size_t rowStart_ = 0;
    bool inValue_ = false;
};

class SectionRow {
public:
    // `diagnostics` hears of values that Windows-1252 cannot hold; it and the document outlive
    // the row.
    SectionRow(Section section, const SchoolDocument& document, SchoolDocument::StoredRow row,
               std::size_t number, Diagnostics& diagnostics)
        : section_(section),
          number_(number),
          document_(&document),
          row_(row),
          diagnostics_(&diagnostics) {}

    Section section() const { return section_; }
    // 1-based position of the row within its section, in document order.
    std::size_t number() const { return number_; }
    std::size_t valueCount() const { return row_.count; }
    // Rows with fewer than two values are skipped by the position-reading steps.
    bool hasEnoughValues() const { return row_.count >= 2; }
    // Value n trimmed of the characters 0 to 32 and converted to Windows-1252;
    // a value the row lacks reads as empty.
    std::string value(std::size_t n) const;
    // Value n trimmed, as the document wrote it (UTF-8), for messages.
    std::string written(std::size_t n) const;
    // The row's values in order.
    std::vector<RowValue> values() const;
    // The trimmed Windows-1252 text of one of the row's values; `what` names it in a finding
    // ("valor 2", "dato NOMBRE").
    std::string textOf(const RowValue& value, const std::string& what) const;

private:
    Section section_;
    std::size_t number_;
    const SchoolDocument* document_;
    SchoolDocument::StoredRow row_;
    Diagnostics* diagnostics_;
};

std::vector<SectionRow> readSection(const SchoolDocument& document, Section section,
                                    Diagnostics& diagnostics);

}  // namespace thq::exporter
