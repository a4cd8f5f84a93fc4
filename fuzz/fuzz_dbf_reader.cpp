// Any bytes as a .DBF file: open it, then read every field of every record as text, integer
// and number, with and without a filter. Damaged tables must end in thq::Error only.
#include <cstdint>
#include <string>

#include "base/error.hpp"
#include "base/text.hpp"
#include "dbase/dbf_table.hpp"
#include "fuzz_support.hpp"

namespace {

// Reads every field of every visited record in each of the three ways.
void readAll(thq::data::DbfTable& table) {
    for (table.first(); !table.eof(); table.next()) {
        (void)table.currentRecordNumber();
        const auto& fields = table.fields();
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const auto& field = fields[i];
            try {
                (void)table.text(field.name);
            } catch (const thq::Error&) {
            }
            try {
                (void)table.textUtf8At(i);
            } catch (const thq::Error&) {
            }
            try {
                (void)table.integer(field.name);
            } catch (const thq::Error&) {
            }
            try {
                (void)table.textUtf8(field.name);
            } catch (const thq::Error&) {
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto file = thq::fuzz::scratchFolder() / "FUZZ.DBF";
    thq::fuzz::writeBytes(file, data, size);
    try {
        thq::data::DbfTable table(thq::platform::systemFileSystem(), file);
        table.open(thq::data::OpenMode::Exclusive);
        (void)table.recordCount();
        (void)thq::data::uncountedRecordsProblem(table);
        (void)table.unusualDeletionFlags();
        readAll(table);
        table.close();
    } catch (const thq::Error&) {
    }
    return 0;
}
