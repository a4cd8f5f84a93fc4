#pragma once
// dBase work tables: our own engine for reading .DBF files.
//
// Reads dBase III/IV, FoxPro and Visual FoxPro tables, ours and those written by other
// programs (the timetable program's SOLUC carries a production-index flag; the index itself
// is never read). Tables are written by DbfWriter (dbf_writer.hpp). Texts cross this
// interface as Windows-1252 bytes: a table in another code page (its header's language
// driver says which) is converted when read.
// Every failure throws thq::Error naming the file.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dbase/dbf_fields.hpp"
#include "os/file_system.hpp"

namespace thq::data {

// A text read from a table that had characters Windows-1252 lacks: they read as '?'.
struct LossyText {
    std::size_t recordNumber = 0;  // physical, from 0
    std::string field;
    std::string original;  // the text as the table holds it, as UTF-8
    std::string read;      // what the read gave (Windows-1252)
};

enum class OpenMode {
    Shared,     // a builder's own table object
    Exclusive,  // a table component: no one else may hold the table meanwhile
    // Reading only, with read access alone (a read-only file, share or mount will do):
    // others may read the table too, no one may write it meanwhile.
    ReadOnly,
};

class DbfTable {
public:
    // Makes a table object on a file (folder / "PROFT.DBF") of a file system; nothing is
    // touched yet.
    DbfTable(platform::FileSystem& files, std::filesystem::path file);
    ~DbfTable();
    DbfTable(const DbfTable&) = delete;
    DbfTable& operator=(const DbfTable&) = delete;

    const std::filesystem::path& path() const noexcept;

    // Open and close are idempotent. Opening takes the layout that the file holds.
    void open(OpenMode mode = OpenMode::Shared);
    void close();
    bool isOpen() const noexcept;

    // Fields of the open table, in file order (names as Windows-1252).
    const std::vector<FieldInfo>& fields() const;
    // The code page of the table's texts: its language-driver number (850, 1252...).
    int codePage() const;
    // The header's language-driver byte (byte 29); 0 when the header names no code page.
    std::uint8_t languageDriver() const;
    // Throws, naming the table, the field and its type, when the field's type is one this
    // engine cannot read (an OLE object, a Visual FoxPro date-time...).
    void requireReadable(std::string_view field) const;
    // Told of every text() whose characters Windows-1252 lacks.
    void setLossyTextListener(std::function<void(const LossyText&)> listener);

    // Navigation over the records not marked deleted.
    void first();
    void next();
    bool eof() const;
    // 0-based physical record number of the current record (for diagnostics).
    std::size_t currentRecordNumber() const;
    // Makes a record the current one by its physical number (as currentRecordNumber gives
    // it). A record marked deleted, or one past the end, is an error.
    void goTo(std::size_t recordNumber);

    // Reading the current record. text(): text fields without trailing blanks, memo fields
    // with the text of their memo, numbers (N, F, I, Y and Visual FoxPro's B) in their
    // shortest decimal form (a whole number without separator), logicals "T"/"F", dates as
    // stored (YYYYMMDD). integer(): rounded half to even. Empty gives "" / 0. A type this
    // engine cannot read throws (see requireReadable).
    std::string text(std::string_view field) const;
    // As text(), in UTF-8 and exactly as the table holds it, also where Windows-1252 lacks
    // a character (for showing a table).
    std::string textUtf8(std::string_view field) const;
    std::int32_t integer(std::string_view field) const;
    // The index in fields() of a field (names compare without regard to case); throws,
    // naming the table and the field, when the table has none of that name.
    std::size_t fieldIndex(std::string_view field) const;
    // text() and integer() by the field's index in fields().
    std::string textAt(std::size_t field) const;
    // As textAt(), without telling the listener anything: nothing when Windows-1252 lacks a
    // character of the text (textAt() then reads it, and tells).
    std::optional<std::string> exactTextAt(std::size_t field) const;
    std::string textUtf8At(std::size_t field) const;
    std::int32_t integerAt(std::size_t field) const;

    // Records that a scan from the first record visits: those not marked deleted.
    std::size_t recordCount() const;
    // The records the header declares, and the whole records the file holds after the header
    // (up to an end-of-file mark where the declared ones end). Only the declared ones are
    // read; more in the file means a writer added records without updating the count.
    std::size_t declaredRecordCount() const;
    std::size_t recordsInFile() const;
    // The records (physical numbers from 0) whose deletion flag is neither blank nor '*',
    // with that flag. They read as records not deleted.
    std::vector<std::pair<std::size_t, char>> unusualDeletionFlags() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// For a table whose file holds more whole records than its header declares: "la cabecera
// declara 5 registros, pero el archivo tiene 7 completos: ..."; nothing otherwise.
std::optional<std::string> uncountedRecordsProblem(const DbfTable& table);
// For a record whose deletion flag is neither blank nor '*'.
std::string unusualDeletionFlagProblem(char flag);

}  // namespace thq::data
