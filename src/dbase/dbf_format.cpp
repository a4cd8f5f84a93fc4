/*
 * Reads and writes the byte format of dBase tables. parseFileHeader checks the fixed 32-byte
 * header against the file size and fills a Layout. parseDescriptors must then be given the whole
 * header, and adds the fields and their offsets to that Layout. encodeHeader and encodeEmptyTable
 * write dBase III tables with fields from fieldFor. The remaining functions turn numeric field
 * bytes, whether decimal text or the binary I, Y and B forms, into values and text and back. A
 * damaged file throws DamagedTable, and an unwritable field list throws Internal.
 */
#include "dbase/dbf_format.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

#include "base/error.hpp"
#include "dbase/little_endian.hpp"

namespace thq::data::dbf {
namespace {

// A file whose bytes are not a table's.
[[noreturn]] void problem(const std::string& message) {
    // Never returns. Every damaged-file check in this file ends here with a DamagedTable error.
    throw Error(ErrorKind::DamagedTable, message);
}

// Fields that no table can be made of.
[[noreturn]] void unwritable(const std::string& message) {
    // The field list comes from the program itself, so a bad one is an Internal error rather than
    // damage.
    throw Error(ErrorKind::Internal, message);
}

// Version bytes of the dBase family (dBase III/IV/7 with or without memo, FoxBASE, FoxPro,
// Visual FoxPro, Clipper variants). The layout itself is always taken from the header.
bool knownVersion(std::uint8_t version) {
    // Only the first header byte is checked. The dBase 7 bytes in this list are refused by
    // parseFileHeader before it gets here.
    static constexpr std::array<std::uint8_t, 18> versions = {0x02, 0x03, 0x04, 0x05, 0x30, 0x31,
                                                              0x32, 0x43, 0x63, 0x7B, 0x83, 0x8B,
                                                              0x8C, 0x8E, 0xCB, 0xE5, 0xF5, 0xFB};
    return std::find(versions.begin(), versions.end(), version) != versions.end();
}

// NUL counts as blank like a space, so NUL-padded fields trim as spaces do.
bool isBlankByte(char c) { return c == ' ' || c == '\0'; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view trimBoth(std::string_view raw) {
    std::size_t begin = 0;
    while (begin < raw.size() && isBlankByte(raw[begin])) ++begin;
    return trimTrailing(raw.substr(begin));
}

// "-007.2500" -> "-7.25"; nothing when the text is not a plain decimal number.
std::optional<std::string> normalizeDecimal(std::string_view s) {
    // A leading sign is taken off first. After that only digits and at most one point are allowed,
    // so "1.2.3" fails because its fraction "2.3" is not all digits.
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    std::size_t point = s.find('.');
    std::string_view whole = s.substr(0, point);
    std::string_view fraction =
        point == std::string_view::npos ? std::string_view{} : s.substr(point + 1);
    // A bare sign or a lone "." is not a number.
    if (whole.empty() && fraction.empty()) return std::nullopt;
    if (!std::all_of(whole.begin(), whole.end(), isDigit) ||
        !std::all_of(fraction.begin(), fraction.end(), isDigit)) {
        return std::nullopt;
    }
    while (!whole.empty() && whole.front() == '0') whole.remove_prefix(1);
    while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
    // Any zero, "-0.00" included, becomes "0" with no sign.
    if (whole.empty() && fraction.empty()) return "0";
    std::string out = negative ? "-" : "";
    // A missing whole part reads as 0, so ".50" gives "0.5".
    out += whole.empty() ? "0" : std::string(whole);
    if (!fraction.empty()) {
        out.push_back('.');
        out.append(fraction);
    }
    return out;
}

}  // namespace

std::string quotedName(std::string_view name) { return "«" + std::string(name) + "»"; }

std::string shortestNumber(double value) {
    std::array<char, 64> buffer{};
    auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    // The shortest text that reads back as the same value; "?" only if the conversion fails.
    return error == std::errc{} ? std::string(buffer.data(), end) : std::string("?");
}

std::string typeLetter(char type) {
    const auto code = static_cast<unsigned char>(type);
    // Printable ASCII other than space is shown as the letter itself; any other byte is shown in
    // hex, so 0 gives "0x00".
    if (code > 32 && code < 127) return std::string(1, type);
    static const char digits[] = "0123456789ABCDEF";
    return std::string("0x") + digits[code >> 4] + digits[code & 0xF];
}

bool isDecimalNumeric(char type) { return type == 'N' || type == 'F'; }

bool isBinaryNumber(const FieldInfo& field, std::uint8_t version) {
    // 'B' is a binary double only in Visual FoxPro. In other versions unreadableType calls it a
    // binary memo.
    return field.type == 'I' || field.type == 'Y' || (field.type == 'B' && isVisualFoxPro(version));
}

// The caller gets 'T', 'F', or 0 for any other byte, blank and '?' included, and must tell 0 apart
// from both.
char logicalOf(char letter) {
    switch (letter) {
        case 'T':
        case 't':
        case 'Y':
        case 'y':
            return 'T';
        case 'F':
        case 'f':
        case 'N':
        case 'n':
            return 'F';
        default:
            return 0;
    }
}

Layout parseFileHeader(std::span<const std::uint8_t> first32, std::uint64_t fileSize) {
    // Both the bytes given and the file itself must hold at least the fixed header.
    if (first32.size() < kFileHeaderSize || fileSize < kFileHeaderSize) {
        problem("archivo dañado: la cabecera está incompleta");
    }
    Layout layout;
    layout.version = first32[0];
    // dBase 7 (0x04, and 0x8C with memo) has a longer header and 48-byte field descriptors:
    // read as dBase III it would give nonsense fields, so it is refused by name.
    if (layout.version == 0x04 || layout.version == 0x8C) {
        problem("dBase 7 no admitido: guarde la tabla como dBase III, dBase IV o Visual FoxPro");
    }
    if (!knownVersion(layout.version)) problem("no es una tabla dBase");
    layout.languageDriver = first32[29];
    // All three are little-endian: the record count at byte 4 and the header length at 8, as 32-
    // and 16-bit numbers, and the record length at 10 as a 16-bit number.
    layout.recordCount = bytes::loadU32(first32.data() + 4);
    layout.headerLength = bytes::loadU16(first32.data() + 8);
    layout.recordLength = bytes::loadU16(first32.data() + 10);
    // A table without fields has the header and its terminator alone.
    if (layout.headerLength < kFileHeaderSize + 1) {
        problem("archivo dañado: la longitud de la cabecera (" +
                std::to_string(layout.headerLength) + ") no deja sitio para los campos");
    }
    if (layout.headerLength > fileSize) {
        problem("archivo dañado: la longitud de la cabecera (" +
                std::to_string(layout.headerLength) + ") no cabe en el archivo");
    }
    if (layout.recordLength < 1) {
        problem("archivo dañado: la longitud de registro (" + std::to_string(layout.recordLength) +
                ") no es válida");
    }
    // 64-bit arithmetic: count * length cannot overflow (2^32 * 2^16).
    std::uint64_t dataBytes = static_cast<std::uint64_t>(layout.recordCount) * layout.recordLength;
    // The header length was checked against the file size just above, so this subtraction cannot
    // wrap.
    if (dataBytes > fileSize - layout.headerLength) {
        problem("archivo dañado: el número de registros (" + std::to_string(layout.recordCount) +
                ") no cabe en el archivo");
    }
    // Whole records that fit after the header, with any partial tail dropped. The check above
    // means this is never less than recordCount, but it can be more. For example, header 65,
    // record 10 and file 200 give 13.
    layout.recordsInFile = (fileSize - layout.headerLength) / layout.recordLength;
    return layout;
}

void parseDescriptors(std::span<const std::uint8_t> header, Layout& layout) {
    // Reads are bounded by both the bytes given and headerLength, so a header length that is too
    // short cannot read past the span.
    const std::size_t length = std::min<std::size_t>(header.size(), layout.headerLength);
    layout.fields.clear();
    layout.offsets.clear();
    // Descriptors follow the fixed header back to back until the terminator byte. Reaching the
    // limit before the terminator is damage.
    std::size_t position = kFileHeaderSize;
    std::size_t recordBytes = 1;  // the deletion flag
    // The width of every character field as a 16-bit number, its high byte in the decimals.
    std::size_t wideRecordBytes = 1;
    bool narrowReadable = true;
    for (;;) {
        if (position >= length) problem("archivo dañado: falta el final de la lista de campos");
        if (header[position] == static_cast<std::uint8_t>(kHeaderTerminator)) break;
        if (position + kDescriptorSize > length) {
            problem("archivo dañado: falta el final de la lista de campos");
        }
        const std::uint8_t* d = header.data() + position;
        FieldInfo field;
        const char* name = reinterpret_cast<const char*>(d);
        // The name is at most 11 bytes, ends at the first NUL, and is kept as raw bytes with no
        // code-page conversion.
        field.name.assign(name, std::find(name, name + 11, '\0'));
        field.type = static_cast<char>(d[11]);
        // The width is descriptor byte 16 and the decimals are byte 17.
        field.width = d[16];
        field.decimals = d[17];
        // A character field of 256, 512... bytes has no low byte of its width.
        const bool wideOnly = field.type == 'C' && field.width == 0 && field.decimals != 0;
        if (field.width == 0 && !wideOnly)
            problem("archivo dañado: el campo " + quotedName(field.name) + " tiene ancho cero");
        // Once any field has a width only the wide reading can give, the narrow reading is ruled
        // out.
        narrowReadable = narrowReadable && !wideOnly;
        // Binary fields have one width; any other would read past the field.
        const int binaryWidth = field.type == 'I'                                     ? 4
                                : field.type == 'Y'                                   ? 8
                                : field.type == 'B' && isVisualFoxPro(layout.version) ? 8
                                                                                      : 0;
        if (binaryWidth != 0 && field.width != binaryWidth) {
            problem("archivo dañado: el campo " + quotedName(field.name) + " de tipo " +
                    std::string(1, field.type) + " no tiene ancho " + std::to_string(binaryWidth));
        }
        // Visual FoxPro marks its own bookkeeping fields (the null flags) as system fields.
        field.system = isVisualFoxPro(layout.version) && (d[18] & 0x01) != 0;
        recordBytes += static_cast<std::size_t>(field.width);
        // The wide reading counts a character field as width + decimals × 256. A width byte of 44
        // with decimals 1 gives 300.
        wideRecordBytes += static_cast<std::size_t>(field.width) +
                           (field.type == 'C' ? static_cast<std::size_t>(d[17]) << 8 : 0);
        layout.fields.push_back(std::move(field));
        position += kDescriptorSize;
    }
    // Fields read as their bytes say unless only the wide reading of character fields gives
    // the record length.
    if ((recordBytes != layout.recordLength || !narrowReadable) &&
        wideRecordBytes == layout.recordLength) {
        for (auto& field : layout.fields) {
            if (field.type != 'C') continue;
            field.width += field.decimals << 8;
            field.decimals = 0;
        }
        recordBytes = wideRecordBytes;
    }
    // Offsets count from the first byte after the deletion flag, so the first field is at 0.
    std::size_t offset = 0;
    for (const auto& field : layout.fields) {
        layout.offsets.push_back(offset);
        offset += static_cast<std::size_t>(field.width);
    }
    if (recordBytes != layout.recordLength) {
        problem("archivo dañado: la longitud de registro (" + std::to_string(layout.recordLength) +
                ") no coincide con la de los campos (" + std::to_string(recordBytes) + ")");
    }
}

FieldInfo fieldFor(const FieldSpec& definition) {
    switch (definition.type) {
        case FieldType::Integer:
            // Integers get 11 digits, and numbers get 18 with 4 decimals. The text width is taken
            // as given and is checked only by encodeHeader.
            return {definition.name, 'N', 11, 0};
        case FieldType::Number:
            return {definition.name, 'N', 18, 4};
        case FieldType::Logical:
            return {definition.name, 'L', 1, 0};
        case FieldType::Text:
            break;
    }
    return {definition.name, 'C', definition.width, 0};
}

std::string encodeDateAndCount(std::uint32_t recordCount, int year, int month, int day) {
    std::string out(7, '\0');
    // Each date part is clamped into its byte's range. The count is little-endian at offset 3,
    // which is header byte 4 once this is placed at byte 1.
    out[0] = static_cast<char>(std::clamp(year - 1900, 0, 255));
    out[1] = static_cast<char>(std::clamp(month, 1, 12));
    out[2] = static_cast<char>(std::clamp(day, 1, 31));
    bytes::storeU32(out.data() + 3, recordCount);
    return out;
}

std::string encodeHeader(const std::vector<FieldInfo>& fields, std::uint32_t recordCount, int year,
                         int month, int day) {
    if (fields.empty()) unwritable("la tabla no tiene campos");
    // The fixed header, one descriptor per field and one terminator byte.
    const std::size_t headerLength = kFileHeaderSize + kDescriptorSize * fields.size() + 1;
    std::size_t recordLength = 1;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const FieldInfo& field = fields[i];
        if (field.name.empty() || field.name.size() > kMaxFieldNameLength ||
            field.name.find('\0') != std::string::npos) {
            unwritable("el nombre de campo " + quotedName(field.name) + " no es válido");
        }
        // Names are compared with each earlier one, ignoring ASCII case, so "Name" and "NAME"
        // collide.
        for (std::size_t j = 0; j < i; ++j) {
            if (sameFieldName(fields[j].name, field.name)) {
                unwritable("el campo " + quotedName(field.name) + " está repetido");
            }
        }
        // Widths run from 1 to 255. Decimals must leave room for a digit and the point: width 18
        // with 4 decimals passes, and width 5 with 4 decimals is refused.
        if (field.width < 1 || field.width > 255 || field.decimals < 0 ||
            (field.decimals > 0 && field.decimals >= field.width - 1)) {
            unwritable("el campo " + quotedName(field.name) + " tiene un ancho no válido (" +
                       std::to_string(field.width) + ")");
        }
        recordLength += static_cast<std::size_t>(field.width);
    }
    // Both lengths are stored as 16-bit numbers.
    if (headerLength > 0xFFFF || recordLength > 0xFFFF)
        unwritable("la tabla tiene demasiados campos");

    // The header starts zero-filled, so name padding and every descriptor byte not set below stay
    // NUL.
    std::string out(headerLength, '\0');
    out[0] = static_cast<char>(kVersionDbase3);
    out.replace(1, 7, encodeDateAndCount(recordCount, year, month, day));
    bytes::storeU16(out.data() + 8, static_cast<std::uint16_t>(headerLength));
    bytes::storeU16(out.data() + 10, static_cast<std::uint16_t>(recordLength));
    // Every table written here names Windows-1252 in byte 29.
    out[29] = static_cast<char>(kCodePageWindows1252);
    std::size_t position = kFileHeaderSize;
    for (const FieldInfo& field : fields) {
        out.replace(position, field.name.size(), field.name);
        out[position + 11] = field.type;
        out[position + 16] = static_cast<char>(field.width);
        out[position + 17] = static_cast<char>(field.decimals);
        position += kDescriptorSize;
    }
    out[position] = kHeaderTerminator;
    return out;
}

// A header with a record count of zero, followed directly by the end-of-file marker and no
// records.
std::string encodeEmptyTable(const std::vector<FieldSpec>& fields, int year, int month, int day) {
    std::vector<FieldInfo> infos;
    infos.reserve(fields.size());
    for (const auto& definition : fields) infos.push_back(fieldFor(definition));
    std::string out = encodeHeader(infos, 0, year, month, day);
    out += kEndOfFile;
    return out;
}

// Writes the value in fixed notation with exactly `decimals` digits, right-aligned with spaces.
// For example, 3.14159 with width 8 and decimals 2 gives "    3.14". Nothing is returned for a
// non-finite value, a width of zero or less, or a text longer than the width; the value is never
// truncated.
std::optional<std::string> formatNumber(double value, int width, int decimals) {
    if (!std::isfinite(value) || width <= 0) return std::nullopt;
    std::array<char, 400> buffer{};  // DBL_MAX in fixed notation has 309 digits
    auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed, decimals);
    if (error != std::errc{}) return std::nullopt;
    std::string text(buffer.data(), end);
    // A value that rounds to zero is written without a sign.
    if (text.front() == '-' && text.find_first_of("123456789") == std::string::npos) {
        text.erase(0, 1);
    }
    if (text.size() > static_cast<std::size_t>(width)) return std::nullopt;
    return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
}

std::optional<double> parseNumber(std::string_view raw) {
    // Blanks are trimmed at both ends. A single leading '+' is removed by hand, since from_chars
    // does not take one.
    std::string_view s = trimBoth(raw);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    double value = 0;
    auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The whole text must be read as the number. "12abc" and "inf" both give nothing.
    if (error != std::errc{} || end != s.data() + s.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::string numberText(std::string_view raw) {
    std::string_view s = trimBoth(raw);
    // A blank field gives an empty text. Plain decimals are normalized, and exponent forms are
    // written out in fixed notation. Any other text comes back trimmed as it was.
    if (s.empty()) return {};
    if (auto decimal = normalizeDecimal(s)) return *decimal;
    if (auto value = parseNumber(s)) {
        // An exponent form ("1.5E+3") in a float field: shortest fixed notation.
        std::array<char, 400> buffer{};
        // -0 becomes 0, so the text never reads "-0". "1.5E+3" gives "1500".
        double v = *value == 0 ? 0.0 : *value;
        auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), v,
                                          std::chars_format::fixed);
        if (error == std::errc{}) return std::string(buffer.data(), end);
    }
    return std::string(s);
}

bool isVisualFoxPro(std::uint8_t version) {
    // The three Visual FoxPro version bytes.
    return version == 0x30 || version == 0x31 || version == 0x32;
}

bool hasFoxProMemo(std::uint8_t version) {
    return isVisualFoxPro(version) || version == 0xF5 || version == 0xFB;
}

bool isTextMemo(const FieldInfo& field) { return field.type == 'M'; }

std::optional<std::string> unreadableType(const FieldInfo& field, std::uint8_t version) {
    // Nothing is returned for the types the table engine reads. Any other type gets a Spanish
    // description for messages; 'B' is readable only in Visual FoxPro.
    switch (field.type) {
        case 'C':
        case 'N':
        case 'F':
        case 'L':
        case 'D':
        case 'I':
        case 'Y':
        case 'M':
            return std::nullopt;
        case 'B':
            if (isVisualFoxPro(version)) return std::nullopt;
            return "memo binario";
        case 'G':
            return "objeto OLE";
        case 'P':
            return "imagen";
        case 'W':
            return "blob";
        case 'T':
            return "fecha y hora";
        case 'V':
            return "varchar";
        case 'Q':
            return "varbinary";
        case '0':
            return "indicadores de nulos";
        case '@':
            return "marca de tiempo";
        case '+':
            return "autoincremento";
        case 'O':
            return "doble de dBase 7";
        default:
            return "desconocido";
    }
}

std::optional<double> binaryNumber(const FieldInfo& field, std::string_view raw) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(raw.data());
    switch (field.type) {
        case 'I':
            // A type 'I' field is a little-endian signed 32-bit integer. Fewer bytes than a type
            // needs give nothing.
            if (raw.size() < 4) return std::nullopt;
            return static_cast<std::int32_t>(bytes::loadU32(p));
        case 'Y': {
            if (raw.size() < 8) return std::nullopt;
            const std::uint64_t bits = bytes::loadU64(p);
            // A currency field is a signed 64-bit count of ten-thousandths, so 15000 reads as 1.5.
            return static_cast<double>(static_cast<std::int64_t>(bits)) / 10000.0;
        }
        case 'B': {
            if (raw.size() < 8) return std::nullopt;
            const std::uint64_t bits = bytes::loadU64(p);
            // The raw IEEE double. A bit pattern for NaN or infinity gives nothing.
            const double value = std::bit_cast<double>(bits);
            if (!std::isfinite(value)) return std::nullopt;
            return value;
        }
        default:
            return std::nullopt;
    }
}

// Writes the currency as an exact decimal straight from the integer, with no double in between.
// `raw` must hold at least 8 bytes.
std::string currencyText(std::string_view raw) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(raw.data());
    const std::uint64_t bits = bytes::loadU64(p);
    const auto value = static_cast<std::int64_t>(bits);
    // The magnitude as unsigned, so that the most negative value has one too.
    const std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::string out = value < 0 ? "-" : "";
    out += std::to_string(magnitude / 10000);
    std::string fraction = std::to_string(magnitude % 10000);
    // The fraction is padded to four digits and its trailing zeros are then removed. For example,
    // -12345 gives "-1.2345", 15000 gives "1.5" and 10000 gives "1".
    fraction.insert(0, 4 - fraction.size(), '0');
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    if (!fraction.empty()) out += "." + fraction;
    return out;
}

std::string doubleText(double value) {
    if (value == 0) value = 0;  // no "-0"
    std::array<char, 400> buffer{};
    auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed);
    // An empty text is returned only if the conversion fails.
    return error == std::errc{} ? std::string(buffer.data(), end) : std::string();
}

std::optional<std::string> encodeBinaryNumber(const FieldInfo& field, double value) {
    std::uint64_t bits = 0;
    std::size_t size = 8;
    if (field.type == 'I') {
        // nearbyint rounds in the current rounding mode. The range test is written negated so that
        // NaN fails it too.
        const double rounded = std::nearbyint(value);
        if (!(rounded >= std::numeric_limits<std::int32_t>::min() &&
              rounded <= std::numeric_limits<std::int32_t>::max())) {
            return std::nullopt;
        }
        bits = static_cast<std::uint32_t>(static_cast<std::int32_t>(rounded));
        size = 4;
    } else if (field.type == 'Y') {
        // The value is scaled to ten-thousandths before rounding, so 1.23456 becomes 12346 units.
        const double units = std::nearbyint(value * 10000.0);
        // 2^63 is exactly representable; anything from there on does not fit.
        if (!(units >= -9223372036854775808.0 && units < 9223372036854775808.0)) {
            return std::nullopt;
        }
        bits = static_cast<std::uint64_t>(static_cast<std::int64_t>(units));
    } else if (field.type == 'B') {
        if (!std::isfinite(value)) return std::nullopt;
        bits = std::bit_cast<std::uint64_t>(value);
    } else {
        return std::nullopt;
    }
    std::string out(size, '\0');
    // Little-endian, using 4 bytes for 'I' and 8 for 'Y' and 'B'.
    bytes::store(out.data(), bits, size);
    return out;
}

std::string_view trimTrailing(std::string_view raw) {
    std::size_t end = raw.size();
    while (end > 0 && isBlankByte(raw[end - 1])) --end;
    return raw.substr(0, end);
}

bool sameFieldName(std::string_view a, std::string_view b) {
    // Only ASCII a to z is folded. Bytes from 0x80 up must match exactly.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 32) : a[i];
        char y = b[i] >= 'a' && b[i] <= 'z' ? static_cast<char>(b[i] - 32) : b[i];
        if (x != y) return false;
    }
    return true;
}

}  // namespace thq::data::dbf
