#pragma once
#include <functional>
#include <iosfwd>
#include <string>

namespace thq::data {
class DbfTable;
}

namespace thq::cli {

// Writes an open table as CSV (RFC 4180, UTF-8, CRLF line ends): a header row of field
// names, then one row per record not marked deleted; texts and memos as the table holds them
// in its own code page. A field of a type that cannot be shown throws before any output.
// Fields are shown by their place, duplicate names included. A row is written only whole: a
// record that cannot be read throws with the rows before it written and none of its own.
// `notice` hears, before the rows, what the user should know about the table: records past
// the header's count, no fields, deletion flags neither blank nor '*'.
// Stops at the first record that the stream fails to take; the caller sees the stream's state.
void writeCsv(data::DbfTable& table, std::ostream& out,
              const std::function<void(const std::string&)>& notice = {});

}  // namespace thq::cli
