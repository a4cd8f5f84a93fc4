/*
 * DbfWriter keeps an Impl holding the open file, the layout read from the header, a running record
 * count, and a buffer of posted records whose file offset is bufferAt. Both ways in end in
 * takeLayout: the constructor writes a fresh empty table, and appendTo reads an existing header.
 * takeLayout sets count and bufferAt just past the declared records and attaches the pending
 * record to the layout and code page. A record is built with append, the setters and post; post
 * adds its bytes to the buffer and writes the buffer once it reaches 256 KiB. close comes last: it
 * writes the end-of-file mark after the records, and only then the final count and date into the
 * header.
 */
#include "dbase/dbf_writer.hpp"

#include <limits>
#include <span>
#include <string>
#include <utility>

#include "base/error.hpp"
#include "base/text.hpp"
#include "dbase/code_pages.hpp"
#include "dbase/dbf_format.hpp"
#include "dbase/dbf_pending_record.hpp"
#include "dbase/little_endian.hpp"
#include "os/platform_file.hpp"

namespace thq::data {
namespace {

// Records gather here before they go to the file together.
constexpr std::size_t kBufferBytes = std::size_t{256} * 1024;

// Megabytes of 2^20 bytes, rounded up, for messages.
std::string megabytesUp(std::uint64_t bytes) {
    // Adding 2^20 - 1 before the shift rounds up: 1,048,577 bytes gives "2", exactly 1,048,576
    // gives "1".
    return std::to_string((bytes + (std::uint64_t{1} << 20) - 1) >> 20);
}

}  // namespace

struct DbfWriter::Impl {
    std::filesystem::path path;
    std::string pathText;
    platform::File file;
    dbf::Layout layout;
    // appendTo starts it at the header's declared count, and close stores it back into the header.
    std::uint64_t count = 0;     // records written or buffered
    std::string buffer;          // records not yet written, in order
    // It starts right after the declared records, so appended records overwrite whatever followed
    // them, such as an old end-of-file mark.
    std::uint64_t bufferAt = 0;  // file offset of the buffer's first byte

    text::CodePage codePage;
    dbf::PendingRecord pending;

    [[noreturn]] void fail(const std::string& problem,
                           ErrorKind kind = ErrorKind::DamagedTable) const {
        throw fileError(kind, pathText, problem);
    }

    // The final 1 is the end-of-file mark that close writes. A 97-byte header with 10-byte records
    // and 3 records gives 97 + 30 + 1 = 128.
    std::uint64_t fileBytesFor(std::uint64_t records) const {
        return layout.headerLength + records * layout.recordLength + 1;
    }

    // Both the file-size limit and the 32-bit count the header stores must hold; close relies on
    // the second when it casts count.
    void requireRoomFor(std::uint64_t records) const {
        if (fileBytesFor(records) <= kLargestTableFileBytes &&
            records <= std::numeric_limits<std::uint32_t>::max()) {
            return;
        }
        fail("la tabla tendría " + std::to_string(records) + " registros de " +
                 std::to_string(layout.recordLength) + " bytes (" +
                 megabytesUp(fileBytesFor(records)) +
                 " MB), más de los 2048 MB que admite un archivo dBase",
             ErrorKind::Document);  // what the document asks for, not a fault of the disk
    }

    // The setters and post need an open file and a record started by append; lacking either is an
    // internal error, not a fault of the table.
    void requirePending() const {
        if (!file.isOpen()) fail("la tabla no está abierta", ErrorKind::Internal);
        if (!pending.active()) fail("no hay ningún registro nuevo en curso", ErrorKind::Internal);
    }

    void requirePending(std::size_t field) const {
        requirePending();
        // The message counts fields from 1, so index 4 is reported as field 5.
        if (field >= layout.fields.size()) {
            fail("la tabla no tiene el campo número " + std::to_string(field + 1),
                 ErrorKind::Internal);
        }
    }

    std::size_t fieldIndex(std::string_view name) const {
        const auto& fields = layout.fields;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (dbf::sameFieldName(fields[i].name, name)) return i;
        }
        // fail never returns, so a name that matches no field ends here with an error.
        fail("la tabla no tiene el campo " + dbf::quotedName(name));
    }

    // Advancing bufferAt by what was written keeps the next buffer contiguous with it; an empty
    // buffer writes nothing.
    void writeBuffer() {
        if (buffer.empty()) return;
        file.writeAt(bufferAt, buffer.data(), buffer.size());
        bufferAt += buffer.size();
        buffer.clear();
    }

    // The layout a header describes, as a reader of the file would find it.
    void takeLayout(std::span<const std::uint8_t> header, std::uint64_t fileSize) {
        layout = dbf::namingFile(pathText, [&] {
            return dbf::parseFileHeader(header.first(dbf::kFileHeaderSize), fileSize);
        });
        // The fixed part is parsed first only to learn headerLength; the field descriptors are
        // parsed once the bytes cover that whole length.
        if (header.size() < layout.headerLength) {
            fail("archivo dañado: la cabecera está incompleta");
        }
        dbf::namingFile(pathText,
                        [&] { dbf::parseDescriptors(header.first(layout.headerLength), layout); });
        count = layout.recordCount;
        // With a 97-byte header, 10-byte records and 3 declared records, appending starts at
        // offset 97 + 30 = 127.
        bufferAt = layout.headerLength + count * layout.recordLength;
        codePage = text::CodePage::ofLanguageDriver(layout.languageDriver);
        // An unsupported language driver refuses the table before any record is written.
        if (!codePage.supported()) {
            fail("la tabla está en la página de códigos " + codePage.name() + ", que no se admite");
        }
        pending.attach(layout, codePage, pathText);
        buffer.reserve(kBufferBytes);
    }
};

DbfWriter::DbfWriter() : impl_(std::make_unique<Impl>()) {}

DbfWriter::DbfWriter(platform::FileSystem& files, std::filesystem::path file,
                     const std::vector<FieldSpec>& fields)
    : DbfWriter() {
    impl_->path = std::move(file);
    impl_->pathText = platform::displayPath(impl_->path);
    // The creation date goes into the new header; close later overwrites it with the date of
    // closing.
    const auto today = platform::localToday();
    std::string bytes = dbf::namingFile(impl_->pathText, [&] {
        return dbf::encodeEmptyTable(fields, today.year, today.month, today.day);
    });
    impl_->file = files.create(impl_->path, platform::ShareMode::Exclusive);
    impl_->file.writeAt(0, bytes.data(), bytes.size());
    // The bytes just written are parsed as a reader of the file would parse them, so a new table
    // and a continued one get their layout by the same path.
    impl_->takeLayout(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                      bytes.size());
}

DbfWriter DbfWriter::appendTo(platform::FileSystem& files, std::filesystem::path file) {
    DbfWriter writer;
    Impl& impl = *writer.impl_;
    impl.path = std::move(file);
    impl.pathText = platform::displayPath(impl.path);
    // Checked first so that a missing table is reported as such instead of as a failed open.
    if (!files.fileExists(impl.path)) impl.fail("la tabla no existe", ErrorKind::InputOutput);
    impl.file =
        files.open(impl.path, platform::OpenIntent::ReadWrite, platform::ShareMode::Exclusive);
    const std::uint64_t size = impl.file.size();
    std::vector<std::uint8_t> header(dbf::kFileHeaderSize);
    // resize to the bytes actually read: a short file leaves a short header, which is refused
    // below.
    header.resize(impl.file.readAt(0, header.data(), header.size()));
    if (header.size() == dbf::kFileHeaderSize) {
        // Bytes 8–9 of the fixed header give the full header length; when it exceeds the fixed
        // part, the header is read again at that length.
        const std::size_t headerLength = bytes::loadU16(header.data() + 8);
        if (headerLength > header.size()) {
            header.resize(headerLength);
            header.resize(impl.file.readAt(0, header.data(), header.size()));
        }
    }
    if (header.size() < dbf::kFileHeaderSize)
        impl.fail("archivo dañado: la cabecera está incompleta");
    impl.takeLayout(header, size);
    return writer;
}

DbfWriter::~DbfWriter() = default;
DbfWriter::DbfWriter(DbfWriter&&) noexcept = default;
DbfWriter& DbfWriter::operator=(DbfWriter&&) noexcept = default;

void DbfWriter::expectRecords(std::uint64_t records) const {
    // A table already holding 10 records and expecting 5 more is checked as 15.
    impl_->requireRoomFor(impl_->count + records);
}

void DbfWriter::append() {
    if (!impl_->file.isOpen()) impl_->fail("la tabla no está abierta", ErrorKind::Internal);
    // An append before post posts the record in progress instead of losing it.
    if (impl_->pending.active()) post();
    impl_->pending.start();
}

const std::vector<FieldInfo>& DbfWriter::fields() const { return impl_->layout.fields; }

void DbfWriter::setText(std::string_view field, std::string_view cp1252) {
    setTextAt(impl_->fieldIndex(field), cp1252);
}

void DbfWriter::setLogical(std::string_view field, bool value) {
    setLogicalAt(impl_->fieldIndex(field), value);
}

void DbfWriter::setNumber(std::string_view field, double value) {
    setNumberAt(impl_->fieldIndex(field), value);
}

double DbfWriter::pendingNumber(std::string_view field) const {
    return pendingNumberAt(impl_->fieldIndex(field));
}

void DbfWriter::setTextAt(std::size_t field, std::string_view cp1252) {
    impl_->requirePending(field);
    impl_->pending.setText(field, cp1252);
}

void DbfWriter::setLogicalAt(std::size_t field, bool value) {
    impl_->requirePending(field);
    impl_->pending.setLogical(field, value);
}

void DbfWriter::setNumberAt(std::size_t field, double value) {
    impl_->requirePending(field);
    impl_->pending.setNumber(field, value);
}

double DbfWriter::pendingNumberAt(std::size_t field) const {
    impl_->requirePending(field);
    return impl_->pending.number(field);
}

void DbfWriter::post() {
    impl_->requirePending();
    // The room is checked before the bytes join the buffer, so a refused record changes neither
    // count nor buffer.
    impl_->requireRoomFor(impl_->count + 1);
    impl_->buffer += impl_->pending.bytes();
    impl_->pending.clear();
    ++impl_->count;
    if (impl_->buffer.size() >= kBufferBytes) impl_->writeBuffer();
}

std::uint64_t DbfWriter::recordCount() const { return impl_->count; }

void DbfWriter::close() {
    // A second close, or a close after a failed open, does nothing.
    if (!impl_->file.isOpen()) return;
    // A record appended but not posted is dropped.
    impl_->pending.clear();
    // The end-of-file mark follows the last record and goes out in the same write as the rest of
    // the buffer.
    impl_->buffer += dbf::kEndOfFile;
    impl_->writeBuffer();
    const auto today = platform::localToday();
    // The header's date and count, written at offset 1, are updated only once every record is in
    // the file.
    const std::string header = dbf::encodeDateAndCount(static_cast<std::uint32_t>(impl_->count),
                                                       today.year, today.month, today.day);
    impl_->file.writeAt(1, header.data(), header.size());
    // The flush comes before the close, so close returns only after the data has reached the disk.
    impl_->file.flushToDisk();
    impl_->file.close();
}

}  // namespace thq::data
