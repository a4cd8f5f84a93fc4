#pragma once
// The nine work tables (kWorkTables, table_fields.hpp) with their fields as the table engine
// takes them.
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dbase/dbf_fields.hpp"
#include "workfolder/table_fields.hpp"

namespace thq::data {

struct TableLayout {
    WorkTable table;
    std::string_view name;           // "ASIGNOMT"
    std::string_view componentName;  // "wwTableNomAsg"
    std::vector<FieldSpec> fields;   // fieldsOf(table), as the table engine creates them
};

const TableLayout& layoutOf(WorkTable table);

// The tables that the export rebuilds, in the order the export writes them (kExportTables).
std::span<const WorkTable> exportTables();

// folder / "NAME.DBF" and folder / "NAME.MDX".
std::filesystem::path tableFile(const std::filesystem::path& folder, WorkTable table);
std::filesystem::path indexFile(const std::filesystem::path& folder, WorkTable table);

}  // namespace thq::data
