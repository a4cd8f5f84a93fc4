#include "xml/document_reader.hpp"

#include <algorithm>

#include "base/text.hpp"

namespace thq::exporter {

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

SectionRow::SectionRow(Section section, data::XmlNode node, std::size_t number,
                       Diagnostics& diagnostics)
    : section_(section),
      number_(number),
      values_(node.childElements("salida")),
      diagnostics_(&diagnostics) {}

std::string SectionRow::value(std::size_t n) const {
    return n < values_.size() ? textOf(values_[n], "valor " + std::to_string(n)) : std::string();
}

std::string SectionRow::written(std::size_t n) const {
    return n < values_.size() ? std::string(text::trim(values_[n].text())) : std::string();
}

std::string SectionRow::textOf(const data::XmlNode& value, const std::string& what) const {
    const std::string content = value.text();
    const std::string_view trimmed = text::trim(content);
    std::string converted = text::utf8ToCp1252(trimmed);
    if (diagnostics_->recording() && !text::representableInCp1252(trimmed)) {
        diagnostics_->add(Severity::Warning, sectionName(section_), number_,
                          what + ": " + text::quoted(trimmed) +
                              " tiene caracteres que Windows-1252 no tiene y se guarda como " +
                              text::quoted(text::cp1252ToUtf8(converted)));
    }
    return converted;
}

std::vector<SectionRow> readSection(const data::XmlDocument& document, Section section,
                                    Diagnostics& diagnostics) {
    // The rows of /SERVICIO/SALIDAS/listasal[@seq="NAME"]/listasal in document order, found by
    // walking the tree: the names in no namespace, as the path would match them.
    const auto children = [](const data::XmlNode& parent, std::string_view name) {
        std::vector<data::XmlNode> found = parent.childElements(name);
        found.erase(std::remove_if(
                        found.begin(), found.end(),
                        [](const data::XmlNode& node) { return node.namespaceUri().has_value(); }),
                    found.end());
        return found;
    };
    std::vector<SectionRow> rows;
    const data::XmlNode root = document.documentElement();
    if (!root || root.name() != "SERVICIO" || root.namespaceUri()) return rows;
    const std::string_view wanted = sectionName(section);
    std::size_t number = 0;
    for (const auto& outputs : children(root, "SALIDAS")) {
        for (const auto& part : children(outputs, "listasal")) {
            if (part.attributeInNoNamespace("seq") != wanted) continue;
            for (const auto& node : children(part, "listasal"))
                rows.emplace_back(section, node, ++number, diagnostics);
        }
    }
    return rows;
}

}  // namespace thq::exporter
