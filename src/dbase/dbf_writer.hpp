#pragma once
// Writing a table record by record without keeping its records.
//
// Every table we write goes through this writer: the export's work tables, the demo
// timetable program's SOLUC. A table being built may be large (ASIGT pairs every subject of a
// course with every group of it): each posted record goes to the file through a small buffer
// and is never read back, so memory stays the same however many records the table gets. A
// new table is dBase III+ (version byte 0x03, Windows-1252 code-page byte 0x57): the header,
// the records, the end-of-file mark, which any dBase reader opens. Texts cross this
// interface as Windows-1252; a table continued with appendTo() in another code page (its
// header's language driver says which) gets them converted.
// Every failure throws thq::Error naming the file.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "dbase/dbf_fields.hpp"
#include "os/file_system.hpp"

namespace thq::data {

// The largest file a dBase table may be: readers keep file offsets in 32 signed bits.
inline constexpr std::uint64_t kLargestTableFileBytes = (std::uint64_t{1} << 31) - 1;

class DbfWriter {
public:
    // Creates the table with these fields in a file system, replacing a file of that name.
    DbfWriter(platform::FileSystem& files, std::filesystem::path file,
              const std::vector<FieldSpec>& fields);
    // Continues a table that exists, after its last record.
    static DbfWriter appendTo(platform::FileSystem& files, std::filesystem::path file);

    // Without close() the file is left as far as it was written: for a table that is being
    // thrown away.
    ~DbfWriter();
    DbfWriter(DbfWriter&&) noexcept;
    DbfWriter& operator=(DbfWriter&&) noexcept;

    // Refuses, before anything more is written, a table that would hold more records than
    // fit in a dBase file.
    void expectRecords(std::uint64_t records) const;

    // Fields of the table, in file order.
    const std::vector<FieldInfo>& fields() const;

    // append starts a blank record, the setters fill it by field name (texts cut to the
    // field's width), post writes it.
    void append();
    void setText(std::string_view field, std::string_view cp1252);
    void setLogical(std::string_view field, bool value);
    void setNumber(std::string_view field, double value);
    // The number set on the record being appended (0 when not set).
    double pendingNumber(std::string_view field) const;
    // The same by the field's index in fields().
    void setTextAt(std::size_t field, std::string_view cp1252);
    void setLogicalAt(std::size_t field, bool value);
    void setNumberAt(std::size_t field, double value);
    double pendingNumberAt(std::size_t field) const;
    void post();

    std::uint64_t recordCount() const;
    // Writes what is buffered, the record count and the end-of-file mark, and flushes the
    // file to disk.
    void close();

private:
    DbfWriter();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace thq::data
