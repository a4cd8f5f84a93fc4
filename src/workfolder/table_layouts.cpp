/*
 * Builds the table engine's view of every work table once, from kWorkTables, and gives the paths
 * of a table's .DBF and .MDX files. makeLayouts copies each entry's field names into owned
 * strings. allLayouts keeps the result in a function-local static built on first use, so layoutOf
 * can index it by the enumerator's value.
 */
#include "workfolder/table_layouts.hpp"

#include <array>
#include <stdexcept>

namespace thq::data {
namespace {

std::vector<TableLayout> makeLayouts() {
    std::vector<TableLayout> layouts;
    for (const auto& entry : kWorkTables) {
        std::vector<FieldSpec> fields;
        for (const auto& field : entry.fields)
            fields.push_back({std::string(field.name), field.type, field.width});
        layouts.push_back({entry.table, entry.name, entry.componentName, std::move(fields)});
    }
    return layouts;
}

const std::vector<TableLayout>& allLayouts() {
    static const std::vector<TableLayout> layouts = makeLayouts();
    return layouts;
}

}  // namespace

const TableLayout& layoutOf(WorkTable table) {
    const auto index = static_cast<std::size_t>(table);
    // A cast value outside the enumerators throws instead of reading past the list.
    if (index >= allLayouts().size()) throw std::logic_error("unknown work table");
    return allLayouts()[index];
}

std::span<const WorkTable> exportTables() { return kExportTables; }

std::filesystem::path tableFile(const std::filesystem::path& folder, WorkTable table) {
    return folder / (std::string(workTable(table).name) + ".DBF");
}

std::filesystem::path indexFile(const std::filesystem::path& folder, WorkTable table) {
    return folder / (std::string(workTable(table).name) + ".MDX");
}

}  // namespace thq::data
