/*
 * Opens a dBase or FoxPro table and reads its records through a cursor that skips deleted ones.
 * DbfTable forwards each call to Impl. Impl::load checks the path, opens the file, parses the
 * header and field descriptors into the layout, picks the code page, and attaches the RecordStore
 * and the memo file; release() undoes all of it and also runs when open fails. Field reads take
 * the current record's bytes from Impl::record(), which reuses the store's last view, and hand
 * them to Format. Format turns them into text or numbers and reads memo fields through MemoFile,
 * which opens the memo file only at the first memo read.
 */
#include "dbase/dbf_table.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <utility>

#include "base/error.hpp"
#include "base/text.hpp"
#include "dbase/code_pages.hpp"
#include "dbase/dbf_format.hpp"
#include "dbase/dbf_record_store.hpp"
#include "dbase/little_endian.hpp"
#include "os/platform_file.hpp"

namespace thq::data {
namespace {

using dbf::quotedName;

// The encoding a text read converts to: Windows-1252 bytes, which may lose characters and report
// the loss, or UTF-8, which never reports any.
enum class Charset { Cp1252, Utf8 };

// Takes the unsigned value bytes::loadU32 gives and reinterprets it as signed, so a stored
// 0xFFFFFFFF reads as -1. `raw` must hold at least four bytes.
std::int32_t readI32(std::string_view raw) {
    return static_cast<std::int32_t>(
        bytes::loadU32(reinterpret_cast<const std::uint8_t*>(raw.data())));
}

// The memo file beside a table: same name, .DBT (dBase) or .FPT (FoxPro), opened at the
// first memo read.
class MemoFile {
public:
    // Keeps references to the table's path and display text, not copies. Impl declares both before
    // the Format that owns this object, so they are built first and live as long as it does.
    MemoFile(platform::FileSystem& files, const std::filesystem::path& table,
             const std::string& tableText)
        : files_(files), table_(table), tableText_(tableText) {}

    // The table's version byte says which memo format to expect.
    void attach(std::uint8_t version) noexcept { version_ = version; }
    // Zeroing the size and block size forgets the previous memo file's header. The next read finds
    // the file closed, and open() reads both values again.
    void close() noexcept {
        file_.close();
        size_ = 0;
        blockSize_ = 0;
    }

    // The memo a memo field points to, as the bytes of its text.
    std::string read(std::string_view raw, const FieldInfo& info) const {
        std::uint64_t block = 0;
        // A four-byte memo field holds the block number in binary; any other width holds it as
        // digits padded with blanks.
        if (info.width == 4) {  // Visual FoxPro: a binary block number
            block = bytes::loadU32(reinterpret_cast<const std::uint8_t*>(raw.data()));
        } else {
            std::string_view digits = dbf::trimTrailing(raw);
            while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
            // Leading and trailing blanks are trimmed, and any other non-digit throws; for
            // example, "  12" gives block 12.
            for (char c : digits) {
                if (c < '0' || c > '9') {
                    throw fileError(ErrorKind::DamagedTable, tableText_,
                                    "el campo " + quotedName(info.name) +
                                        " no tiene un número de bloque de "
                                        "memo válido: '" +
                                        std::string(digits) + "'");
                }
                block = block * 10 + static_cast<std::uint64_t>(c - '0');
                // Parsing stops once the value passes 32 bits, so a long run of digits cannot
                // overflow. The check below then rejects the block.
                if (block > 0xFFFFFFFFu) break;
            }
        }
        // Block 0 means the field has no memo. An empty text comes back without opening the memo
        // file, so a table whose memos are all empty needs no memo file.
        if (block == 0) return {};
        open();
        // Example: block 3 with 512-byte blocks starts at byte 1536. The block is capped near 2^32
        // and the block size at 16 bits, so the product fits easily in 64 bits.
        const std::uint64_t offset = block * blockSize_;
        if (block > 0xFFFFFFFFu || offset >= size_) {
            fail("archivo de memos dañado: el bloque " + std::to_string(block) + " del campo " +
                 quotedName(info.name) + " no está en el archivo");
        }
        std::uint8_t head[8] = {};
        // Fewer than eight bytes come back when the block lies near the end of the file.
        const std::size_t headSize = file_.readAt(offset, head, sizeof head);
        std::uint64_t start = offset;
        std::uint64_t length = 0;
        const bool fox = dbf::hasFoxProMemo(version_);
        // A block that opens with these marker bytes is read as dBase IV, whatever the table's
        // version says.
        const bool dbase4 =
            headSize == 8 && head[0] == 0xFF && head[1] == 0xFF && head[2] == 0x08 && head[3] == 0;
        // dbase4 already demands eight bytes, so in practice this catches a FoxPro block cut short
        // by the end of the file.
        if ((fox || dbase4) && headSize < 8) {
            fail("archivo de memos dañado: el bloque " + std::to_string(block) + " del campo " +
                 quotedName(info.name) + " está cortado");
        }
        if (fox) {
            start = offset + 8;
            // FoxPro keeps the text's length big-endian in head bytes 4 to 7, and the text follows
            // the eight-byte head.
            length = bytes::loadU32BigEndian(head + 4);
        } else if (dbase4) {
            // dBase IV: the length counts the eight bytes of the block's head.
            start = offset + 8;
            const std::uint32_t total = bytes::loadU32(head + 4);
            // Example: a total of 20 leaves 12 bytes of text. A total below 8 gives an empty memo
            // rather than an underflow.
            length = total >= 8 ? total - 8 : 0;
        } else {
            // dBase III: the text runs to its end mark (0x1A) or to the end of the file.
            std::string text;
            char chunk[512];
            for (std::uint64_t at = offset; at < size_;) {
                const std::size_t got = file_.readAt(at, chunk, sizeof chunk);
                if (got == 0) break;
                const std::string_view part(chunk, got);
                // When the mark is absent, find() returns npos and substr keeps the whole chunk.
                // The loop then goes on with the next chunk.
                const std::size_t end = part.find(dbf::kEndOfFile);
                text.append(part.substr(0, end));
                if (end != std::string_view::npos) break;
                at += got;
            }
            return text;
        }
        // The declared length must fit in what the file holds after the head before any memory is
        // allocated for it. A damaged length of gigabytes fails here instead of in the allocation.
        if (length > size_ - start) {
            fail("archivo de memos dañado: el memo del bloque " + std::to_string(block) +
                 " del campo " + quotedName(info.name) + " no cabe en el archivo");
        }
        std::string text(static_cast<std::size_t>(length), '\0');
        // A short read, such as from a file that shrank after open(), fails too.
        if (file_.readAt(start, text.data(), text.size()) != text.size()) {
            fail("archivo de memos dañado: el memo del bloque " + std::to_string(block) +
                 " no cabe en el archivo");
        }
        return text;
    }

private:
    // The memo file's extension in the letter case of the table's own, else in the other.
    std::filesystem::path path() const {
        // Example: for "a.dbf" with dBase memos this tries "a.dbt", then "a.DBT". When neither
        // exists it returns the first, so the message about the missing file names the expected
        // case. Only the extension's last letter decides the case.
        const bool fox = dbf::hasFoxProMemo(version_);
        const std::string extension = table_.extension().string();
        const bool lower = !extension.empty() && extension.back() >= 'a' && extension.back() <= 'z';
        const std::string upperName = fox ? ".FPT" : ".DBT";
        const std::string lowerName = fox ? ".fpt" : ".dbt";
        auto first = table_;
        first.replace_extension(lower ? lowerName : upperName);
        if (files_.fileExists(first)) return first;
        auto second = table_;
        second.replace_extension(lower ? upperName : lowerName);
        if (files_.fileExists(second)) return second;
        return first;
    }

    // Names the memo file in the error, unlike the other errors here, which name the table.
    [[noreturn]] void fail(const std::string& problem) const {
        throw fileError(ErrorKind::DamagedTable, platform::displayPath(file_.path()), problem);
    }

    // Runs at the first memo read; the file then stays open until close().
    void open() const {
        if (file_.isOpen()) return;
        const auto memoFile = path();
        if (!files_.fileExists(memoFile) && files_.pathExists(memoFile)) {
            // A folder, a pipe or a device of that name: reading it would block or never end.
            throw fileError(
                ErrorKind::InputOutput, tableText_,
                "el archivo de memos " + platform::displayPath(memoFile.filename()) +
                    (files_.isDirectory(memoFile) ? " no es un archivo normal: es una carpeta"
                                                  : " no es un archivo normal (es una tubería, un "
                                                    "dispositivo o un socket)"));
        }
        if (!files_.fileExists(memoFile)) {
            throw fileError(
                ErrorKind::InputOutput, tableText_,
                "falta el archivo de memos " + platform::displayPath(memoFile.filename()));
        }
        file_ =
            files_.open(memoFile, platform::OpenIntent::ReadOnly, platform::ShareMode::NoWriters);
        // The size is read once; read() measures every offset and length against this value.
        size_ = file_.size();
        std::uint8_t header[24] = {};
        const std::size_t got = file_.readAt(0, header, sizeof header);
        // FoxPro stores a 16-bit block size at bytes 6 and 7; a short header leaves it at zero.
        // dBase IV keeps one at bytes 20 and 21, and zero there means 512.
        if (dbf::hasFoxProMemo(version_)) {
            blockSize_ = got >= 8 ? bytes::loadU16BigEndian(header + 6) : 0;
        } else if (version_ == dbf::kVersionDbase3Memo) {
            blockSize_ = 512;  // dBase III memos have no block size of their own
        } else {
            blockSize_ = got >= 22 ? bytes::loadU16(header + 20) : 0;
            if (blockSize_ == 0) blockSize_ = 512;
        }
        // A zero block size would put every block at offset 0. Only the FoxPro branch can reach
        // this.
        if (blockSize_ == 0) fail("archivo de memos dañado: el tamaño de bloque es cero");
    }

    platform::FileSystem& files_;
    const std::filesystem::path& table_;
    const std::string& tableText_;
    std::uint8_t version_ = dbf::kVersionDbase3;
    // Mutable because read() is const yet opens the file and keeps it for later reads.
    mutable platform::File file_;
    mutable std::uint64_t size_ = 0;
    mutable std::uint32_t blockSize_ = 0;
};

// The open table's format: its layout and code page, and how a field's bytes read as a text
// or a number.
struct Format {
    // pathText is a reference to Impl's display text, which Impl declares before this Format.
    Format(platform::FileSystem& files, const std::filesystem::path& path,
           const std::string& pathText)
        : pathText(pathText), memo(files, path, pathText) {}

    const std::string& pathText;
    dbf::Layout layout;
    text::CodePage codePage;
    MemoFile memo;
    // May be empty; convertText calls it only when one is set.
    std::function<void(const LossyText&)> lossyListener;

    [[noreturn]] void fail(const std::string& problem,
                           ErrorKind kind = ErrorKind::DamagedTable) const {
        throw fileError(kind, pathText, problem);
    }

    // Searches the fields in order by dbf::sameFieldName and returns the first match. With no
    // match, fail() throws, so nothing is returned.
    std::size_t fieldIndex(std::string_view name) const {
        const auto& fields = layout.fields;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (dbf::sameFieldName(fields[i].name, name)) return i;
        }
        fail("la tabla no tiene el campo " + quotedName(name));
    }

    std::string_view fieldBytes(std::string_view record, std::size_t field) const {
        // The 1 skips the deletion flag at the start of each record. Example: a field at offset 10
        // with width 5 takes record bytes 11 to 15.
        return record.substr(1 + layout.offsets[field],
                             static_cast<std::size_t>(layout.fields[field].width));
    }

    void requireReadable(std::size_t field) const {
        const FieldInfo& info = layout.fields[field];
        if (auto why = dbf::unreadableType(info, layout.version)) {
            fail("el campo " + quotedName(info.name) + " es de tipo " + dbf::typeLetter(info.type) +
                 " (" + *why + "), que no se puede leer");
        }
    }

    // A text or memo field's bytes in the table's code page, converted. With `notifyAs` (a
    // text() read, not one for textUtf8() or a message), the listener hears of characters
    // Windows-1252 lacks, with that record number.
    // With `lostOut`, it is told whether characters were lost.
    std::string convertText(std::string_view bytes, std::size_t field, Charset out,
                            std::optional<std::size_t> notifyAs, bool* lostOut = nullptr) const {
        if (out == Charset::Utf8) return codePage.toUtf8(bytes);
        bool lost = false;
        std::string converted = codePage.toCp1252(bytes, lost);
        if (lostOut != nullptr) *lostOut = lost;
        // The listener gets the field name and record number, the original text in UTF-8 and what
        // the conversion produced.
        if (lost && notifyAs && lossyListener) {
            lossyListener(
                LossyText{*notifyAs, layout.fields[field].name, codePage.toUtf8(bytes), converted});
        }
        return converted;
    }

    std::string textOf(std::string_view rec, std::size_t field, Charset out = Charset::Cp1252,
                       std::optional<std::size_t> notifyAs = std::nullopt,
                       bool* lostOut = nullptr) const {
        const FieldInfo& info = layout.fields[field];
        requireReadable(field);
        std::string_view raw = fieldBytes(rec, field);
        if (dbf::isBinaryNumber(info, layout.version)) {
            // Currency and integer fields have their own text forms; other binary numbers are
            // parsed and printed as doubles.
            if (info.type == 'Y') return dbf::currencyText(raw);
            if (info.type == 'I') return std::to_string(readI32(raw));
            auto value = dbf::binaryNumber(info, raw);
            if (!value) fail("el campo " + quotedName(info.name) + " no tiene un número válido");
            return dbf::doubleText(*value);
        }
        switch (info.type) {
            case 'N':
            case 'F':
                return dbf::numberText(raw);
            case 'L': {
                // dbf::logicalOf gives 0 for a value it does not recognise, which reads as an
                // empty text.
                char value = dbf::logicalOf(raw[0]);
                return value == 0 ? std::string() : std::string(1, value);
            }
            case 'D':
                // A blank date reads as empty. Any other date is returned as its raw bytes,
                // untrimmed and unchecked.
                return dbf::trimTrailing(raw).empty() ? std::string() : std::string(raw);
            case 'M':
                // The memo's bytes are in the table's code page too, so they go through the same
                // conversion and loss report as a character field.
                return convertText(memo.read(raw, info), field, out, notifyAs, lostOut);
            default:
                return convertText(dbf::trimTrailing(raw), field, out, notifyAs, lostOut);
        }
    }

    // The numeric value of a field; nothing when it is empty.
    std::optional<double> numberOf(std::string_view rec, std::size_t field) const {
        const FieldInfo& info = layout.fields[field];
        requireReadable(field);
        std::string_view raw = fieldBytes(rec, field);
        if (dbf::isBinaryNumber(info, layout.version)) {
            auto value = dbf::binaryNumber(info, raw);
            if (!value) fail("el campo " + quotedName(info.name) + " no tiene un número válido");
            return value;
        }
        // Character and memo fields have no numeric value and throw instead of being parsed.
        if (dbf::isTextMemo(info)) fail("el campo " + quotedName(info.name) + " no es numérico");
        // A field of only blanks is empty and yields no value rather than zero.
        if (dbf::trimTrailing(raw).find_first_not_of(' ') == std::string_view::npos) {
            return std::nullopt;
        }
        auto value = dbf::parseNumber(raw);
        if (!value) {
            // Only blanks are trimmed: a control character is part of what is shown.
            std::string_view shown = dbf::trimTrailing(raw);
            // The min keeps remove_prefix in range when find_first_not_of returns npos.
            shown.remove_prefix(std::min(shown.find_first_not_of(' '), shown.size()));
            fail("el campo " + quotedName(info.name) + " no tiene un número válido: " +
                 text::quoted(convertText(shown, field, Charset::Utf8, std::nullopt)));
        }
        return value;
    }
};

// Where a scan of the records stands.
struct Cursor {
    std::size_t current = 0;
    // Starts at end of file; open() and first() place it on the first live record.
    bool atEof = true;
};

}  // namespace

// Member order matters here. files, path and pathText must be built before format, which keeps
// references to them, and layout is a reference into format.
struct DbfTable::Impl {
    Impl(platform::FileSystem& fileSystem, std::filesystem::path file)
        : files(fileSystem),
          path(std::move(file)),
          pathText(platform::displayPath(path)),
          format(files, path, pathText) {}

    platform::FileSystem& files;
    std::filesystem::path path;
    std::string pathText;
    platform::File file;
    bool isOpen = false;
    Format format;
    // Only load() writes the layout, through format.layout, and every reader sees the change
    // through this reference.
    const dbf::Layout& layout = format.layout;

    // The records, read from the file as they are asked for. A view that record() gives is
    // good only until the next record() (see RecordStore): nothing here keeps one longer.
    RecordStore records;
    // Records not marked deleted: counted at the first recordCount() (a scan of the whole
    // table).
    mutable std::optional<std::size_t> liveCount;

    Cursor cursor;

    [[noreturn]] void fail(const std::string& problem,
                           ErrorKind kind = ErrorKind::DamagedTable) const {
        format.fail(problem, kind);
    }

    void requireOpen() const {
        if (!isOpen) fail("la tabla no está abierta", ErrorKind::Internal);
    }

    std::size_t fieldIndex(std::string_view name) const {
        requireOpen();
        return format.fieldIndex(name);
    }

    void requireField(std::size_t index) const {
        requireOpen();
        if (index >= layout.fields.size()) {
            fail("la tabla no tiene el campo número " + std::to_string(index + 1),
                 ErrorKind::Internal);
        }
    }

    // The view record() gave last and its record: reads of the same record in a row (a
    // lesson's fields) ask the store once. Every read goes through here, so the view is always
    // the store's latest and still good.
    static constexpr std::size_t kNoView = static_cast<std::size_t>(-1);
    // With kNoView, no cached view is reused.
    mutable std::size_t viewIndex = kNoView;
    mutable std::string_view view;

    std::string_view record(std::size_t index) const {
        if (index != viewIndex) {
            // The index is cleared before the store is asked. If record() throws, the next call
            // asks again rather than returning a view of another record under this index.
            viewIndex = kNoView;
            view = records.record(index);
            viewIndex = index;
        }
        return view;
    }

    // Counts once, by reading every declared record, and keeps the result until load() or
    // release() resets it.
    std::size_t countLive() const {
        if (!liveCount) {
            std::size_t live = 0;
            for (std::size_t i = 0; i < layout.recordCount; ++i) {
                if (isLive(i)) ++live;
            }
            liveCount = live;
        }
        return *liveCount;
    }

    // The record that reads see.
    std::string_view currentRecord() const {
        requireOpen();
        // Reads with the cursor past the last live record are an internal error, not damage to the
        // file.
        if (cursor.atEof) fail("no hay registro actual", ErrorKind::Internal);
        return record(cursor.current);
    }

    // The physical number a lossy text read is reported with.
    std::size_t readRecordNumber() const {
        // At end of file, the declared record count is reported.
        return cursor.atEof ? layout.recordCount : cursor.current;
    }

    // Only the deleted flag hides a record, so an unusual flag reads as live;
    // unusualDeletionFlags() lists those records.
    bool isLive(std::size_t index) const { return record(index)[0] != dbf::kDeletedFlag; }

    // Scans forward to the next live record. When none is left, it sets the cursor at end of file
    // with current equal to the declared count.
    void moveFrom(std::size_t start) {
        for (std::size_t i = start; i < layout.recordCount; ++i) {
            if (isLive(i)) {
                cursor.current = i;
                cursor.atEof = false;
                return;
            }
        }
        cursor.current = layout.recordCount;
        cursor.atEof = true;
    }

    void load(OpenMode mode) {
        // The checks run in this order so each failure gets its own message: a parent that is not
        // a folder, a missing folder, the table being a folder, a special file, or a missing
        // table.
        if (!files.fileExists(path)) {
            auto parent = path.parent_path();
            if (!parent.empty() && !files.isDirectory(parent)) {
                if (files.pathExists(parent)) {
                    fail(platform::displayPath(parent) + " es un archivo, no una carpeta",
                         ErrorKind::InputOutput);
                }
                fail("la carpeta no existe", ErrorKind::InputOutput);
            }
            if (files.isDirectory(path))
                fail("es una carpeta, no una tabla", ErrorKind::InputOutput);
            // A pipe, a device or a socket: opening it for reading could wait for ever.
            if (files.pathExists(path)) {
                fail("no es un archivo normal (es una tubería, un dispositivo o un socket)",
                     ErrorKind::InputOutput);
            }
            fail("la tabla no existe", ErrorKind::InputOutput);
        }
        dbf::Layout& layout = format.layout;
        text::CodePage& codePage = format.codePage;
        const bool readOnly = mode == OpenMode::ReadOnly;
        // Exclusive mode locks out others. Read-only opens for reading and keeps writers out, and
        // any other mode reads and writes while sharing the file.
        file = files.open(
            path, readOnly ? platform::OpenIntent::ReadOnly : platform::OpenIntent::ReadWrite,
            mode == OpenMode::Exclusive  ? platform::ShareMode::Exclusive
            : mode == OpenMode::ReadOnly ? platform::ShareMode::NoWriters
                                         : platform::ShareMode::Shared);
        const std::uint64_t size = file.size();
        std::uint8_t first[dbf::kFileHeaderSize] = {};
        // A file shorter than the fixed header gives fewer bytes, and parseFileHeader gets only
        // those bytes together with the file's size.
        std::size_t got = file.readAt(0, first, sizeof first);
        layout = dbf::namingFile(pathText, [&] {
            return dbf::parseFileHeader(std::span<const std::uint8_t>(first, got), size);
        });
        // The full header is read a second time now that its length is known, for the field
        // descriptors.
        std::vector<std::uint8_t> header(layout.headerLength);
        if (file.readAt(0, header.data(), header.size()) != header.size()) {
            fail("archivo dañado: la cabecera está incompleta");
        }
        dbf::namingFile(pathText, [&] { dbf::parseDescriptors(header, layout); });
        codePage = text::CodePage::ofLanguageDriver(layout.languageDriver);
        if (!codePage.supported()) {
            fail("la tabla está en la página de códigos " + codePage.name() + ", que no se admite");
        }
        // Field names are converted to Windows-1252 so that fieldIndex compares them in the
        // encoding callers use; any lost characters are ignored here.
        for (auto& field : layout.fields) {
            bool lost = false;
            field.name = codePage.toCp1252(field.name, lost);
        }
        // parseFileHeader checked that the records fit in the file; a file cut short later
        // is found when the missing records are read.
        // Records past the declared ones count only where no end-of-file mark ends the data.
        if (layout.recordsInFile > layout.recordCount) {
            char next = 0;
            const std::uint64_t end =
                layout.headerLength +
                static_cast<std::uint64_t>(layout.recordCount) * layout.recordLength;
            if (file.readAt(end, &next, 1) == 1 && next == dbf::kEndOfFile) {
                layout.recordsInFile = layout.recordCount;
            }
        }
        viewIndex = kNoView;
        // The store serves only the declared records; records past them are counted but never
        // read.
        records.attach(file, pathText, layout.headerLength, layout.recordLength,
                       layout.recordCount);
        liveCount.reset();
        format.memo.attach(layout.version);
        // Set last: if any step above throws, open() calls release(), which leaves nothing
        // attached.
        isOpen = true;
    }

    // Runs both for close() and after a failed load, so it must be safe on partly loaded state. It
    // leaves the lossy-text listener in place.
    void release() noexcept {
        isOpen = false;
        cursor.atEof = true;
        file.close();
        format.memo.close();
        records.detach();
        viewIndex = kNoView;
        liveCount.reset();
        format.layout = {};
    }
};

DbfTable::DbfTable(platform::FileSystem& files, std::filesystem::path file)
    : impl_(std::make_unique<Impl>(files, std::move(file))) {}

// Any exception from close() is caught and release() is called directly, so destruction does not
// throw.
DbfTable::~DbfTable() {
    try {
        close();
    } catch (...) {
        impl_->release();
    }
}

const std::filesystem::path& DbfTable::path() const noexcept { return impl_->path; }

void DbfTable::open(OpenMode mode) {
    // An open table stays as it is, and the new mode is ignored.
    if (impl_->isOpen) return;
    try {
        impl_->load(mode);
    } catch (...) {
        impl_->release();
        throw;
    }
    // The cursor starts on the first live record, or at end of file if there is none.
    impl_->moveFrom(0);
}

void DbfTable::close() {
    if (!impl_->isOpen) return;
    impl_->release();
}

bool DbfTable::isOpen() const noexcept { return impl_->isOpen; }

const std::vector<FieldInfo>& DbfTable::fields() const {
    impl_->requireOpen();
    return impl_->layout.fields;
}

int DbfTable::codePage() const {
    impl_->requireOpen();
    return impl_->format.codePage.number();
}

std::uint8_t DbfTable::languageDriver() const {
    impl_->requireOpen();
    return impl_->layout.languageDriver;
}

void DbfTable::requireReadable(std::string_view field) const {
    impl_->format.requireReadable(impl_->fieldIndex(field));
}

// Kept across close() and open(), since release() does not clear it.
void DbfTable::setLossyTextListener(std::function<void(const LossyText&)> listener) {
    impl_->format.lossyListener = std::move(listener);
}

void DbfTable::first() {
    impl_->requireOpen();
    impl_->moveFrom(0);
}

void DbfTable::next() {
    impl_->requireOpen();
    // At end of file the cursor stays there.
    if (!impl_->cursor.atEof) impl_->moveFrom(impl_->cursor.current + 1);
}

bool DbfTable::eof() const {
    impl_->requireOpen();
    return impl_->cursor.atEof;
}

std::size_t DbfTable::currentRecordNumber() const {
    impl_->requireOpen();
    return impl_->readRecordNumber();
}

// Record numbers here start at 0, while the message counts from 1. A deleted or missing record
// throws an internal error.
void DbfTable::goTo(std::size_t recordNumber) {
    impl_->requireOpen();
    if (recordNumber >= impl_->layout.recordCount || !impl_->isLive(recordNumber)) {
        impl_->fail("no hay registro " + std::to_string(recordNumber + 1), ErrorKind::Internal);
    }
    impl_->cursor.current = recordNumber;
    impl_->cursor.atEof = false;
}

// Converts to Windows-1252 and tells the listener of lost characters, with the current record
// number.
std::string DbfTable::text(std::string_view field) const { return textAt(fieldIndex(field)); }

// Reads in UTF-8, so nothing is lost and the listener is not told.
std::string DbfTable::textUtf8(std::string_view field) const {
    std::size_t index = impl_->fieldIndex(field);
    return impl_->format.textOf(impl_->currentRecord(), index, Charset::Utf8);
}

std::int32_t DbfTable::integer(std::string_view field) const {
    return integerAt(fieldIndex(field));
}

std::size_t DbfTable::fieldIndex(std::string_view field) const { return impl_->fieldIndex(field); }

std::string DbfTable::textAt(std::size_t index) const {
    impl_->requireField(index);
    return impl_->format.textOf(impl_->currentRecord(), index, Charset::Cp1252,
                                impl_->readRecordNumber());
}

// Yields nothing when any character has no Windows-1252 form, without telling the listener.
std::optional<std::string> DbfTable::exactTextAt(std::size_t index) const {
    impl_->requireField(index);
    bool lost = false;
    std::string text =
        impl_->format.textOf(impl_->currentRecord(), index, Charset::Cp1252, std::nullopt, &lost);
    if (lost) return std::nullopt;
    return text;
}

std::string DbfTable::textUtf8At(std::size_t index) const {
    impl_->requireField(index);
    return impl_->format.textOf(impl_->currentRecord(), index, Charset::Utf8);
}

std::int32_t DbfTable::integerAt(std::size_t index) const {
    impl_->requireField(index);
    const FieldInfo& info = impl_->layout.fields[index];
    std::string_view rec = impl_->currentRecord();
    // Integer fields are read directly, without passing through a double.
    if (info.type == 'I') {
        impl_->format.requireReadable(index);
        return readI32(impl_->format.fieldBytes(rec, index));
    }
    // A blank field counts as 0.
    double value = impl_->format.numberOf(rec, index).value_or(0.0);
    double rounded = std::nearbyint(value);  // to nearest, ties to even
    // The test is negated so that a NaN fails too. Example: 2.5 rounds to 2 and 3.5 to 4, while
    // 3e9 is out of range and throws.
    if (!(rounded >= std::numeric_limits<std::int32_t>::min() &&
          rounded <= std::numeric_limits<std::int32_t>::max())) {
        impl_->fail("el valor " + dbf::shortestNumber(value) + " del campo " +
                        quotedName(info.name) + " no cabe en un entero",
                    ErrorKind::Conversion);
    }
    return static_cast<std::int32_t>(rounded);
}

// Counts only records not marked deleted; the first call reads the whole table.
std::size_t DbfTable::recordCount() const {
    impl_->requireOpen();
    return impl_->countLive();
}

std::size_t DbfTable::declaredRecordCount() const {
    impl_->requireOpen();
    return impl_->layout.recordCount;
}

std::size_t DbfTable::recordsInFile() const {
    impl_->requireOpen();
    return static_cast<std::size_t>(impl_->layout.recordsInFile);
}

// Every declared record is read and checked. Any flag that is neither the live nor the deleted
// mark is listed with its record number.
std::vector<std::pair<std::size_t, char>> DbfTable::unusualDeletionFlags() const {
    impl_->requireOpen();
    std::vector<std::pair<std::size_t, char>> found;
    for (std::size_t i = 0; i < impl_->layout.recordCount; ++i) {
        const char flag = impl_->record(i)[0];
        if (flag != dbf::kLiveFlag && flag != dbf::kDeletedFlag) found.emplace_back(i, flag);
    }
    return found;
}

// Example: a header that declares 10 records in a file with 12 whole ones gives a message that
// only the 10 are read.
std::optional<std::string> uncountedRecordsProblem(const DbfTable& table) {
    const std::size_t declared = table.declaredRecordCount();
    const std::size_t whole = table.recordsInFile();
    if (whole <= declared) return std::nullopt;
    return "la cabecera declara " + std::to_string(declared) +
           " registros, pero el archivo tiene " + std::to_string(whole) +
           " completos: se leen solo los " + std::to_string(declared) +
           " declarados (el programa que la escribió no actualizó la cuenta)";
}

std::string unusualDeletionFlagProblem(char flag) {
    // The flag byte is taken as Windows-1252 and shown in UTF-8.
    return "la marca de borrado " + text::quoted(text::cp1252ToUtf8(std::string(1, flag))) +
           " no es ni un blanco ni '*': el registro se lee como no borrado";
}

}  // namespace thq::data
