/*
 * Turns a CodeNote into a line-oriented text file and back, and takes the two values an export
 * records in it. noteText writes a fixed first line, then single "exported", "soluc" and
 * "unrelated" lines, then base, reserved and moved lines per kind, then "end". Every value is
 * escaped into one blank-free word. parseNote splits that text back and rejects any unknown,
 * repeated or malformed line, and readCodeNote turns a rejected note into a Mismatch error.
 * solucFingerprint hashes SOLUC's bytes with FNV-1a behind its size, and noteTimeNow formats the
 * current UTC time to the second.
 */
#include "workfolder/code_note.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "base/error.hpp"
#include "os/platform_file.hpp"
#include "workfolder/table_layouts.hpp"

namespace thq::exporter {
namespace {

// parseNote accepts a note only when its first line is exactly this and its last line is "end", so
// a file cut off before its end is refused.
constexpr std::string_view kFirstLine = "transhoralis codes 1";
constexpr std::string_view kLastLine = "end";
// A school's codes take a few kilobytes; a district's a few hundred.
constexpr std::uint64_t kLargestNote = std::uint64_t{64} << 20;

// Keys and codes are Windows-1252 texts of the tables: any byte but the few that would break
// a line into words is written as it is.
std::string escaped(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // A lone "%" can stand for the empty value because a '%' inside any other value is always
    // written as three characters.
    if (value.empty()) return "%";  // an empty value is a word too
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        // Control bytes, the blank, '%' and DEL become "%XX": a blank (0x20) gives "%20" and '%'
        // (0x25) gives "%25". Bytes above 0x7F pass as they are.
        if (byte <= 0x20 || c == '%' || byte == 0x7F) {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

// Only uppercase hex digits count, the same ones escaped writes, so a word holding "%2a" fails to
// parse.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> unescaped(std::string_view word) {
    if (word == "%") return std::string();
    std::string out;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (word[i] != '%') {
            out += word[i];
            continue;
        }
        // A '%' needs two more characters after it in the word, so a word ending in "%2" is
        // refused rather than read past its end.
        if (i + 2 >= word.size()) return std::nullopt;
        const int high = hexValue(word[i + 1]);
        const int low = hexValue(word[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        // For "%20": high 2 and low 0 give 2 * 16 + 0 = 32, a blank.
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

// Empty pieces are kept: "a  b" gives "a", "" and "b". A line with a doubled blank therefore has
// too many words and its note fails to parse.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    while (true) {
        const auto end = text.find(separator);
        parts.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return parts;
}

std::optional<CodeKind> kindNamed(std::string_view word) {
    for (const CodeKind kind : kCodeKinds) {
        if (codeKindWord(kind) == word) return kind;
    }
    return std::nullopt;
}

// Lines follow kCodeKinds and, within a kind, the order of the maps and sets, so the same note
// always gives the same text.
std::string noteText(const CodeNote& note) {
    std::string text = std::string(kFirstLine) + "\n";
    text += "exported " + escaped(note.exportedAt) + "\n";
    text += "soluc " + escaped(note.solucFingerprint) + "\n";
    text += std::string("unrelated ") + (note.unrelated ? "1" : "0") + "\n";
    for (const CodeKind kind : kCodeKinds) {
        for (const auto& [key, code] : note.base.of(kind)) {
            // Base lines carry no name; parseNote gives base entries an empty name.
            text += "base " + std::string(codeKindWord(kind)) + " " + escaped(code.code) + " " +
                    escaped(key) + "\n";
        }
    }
    for (const CodeKind kind : kCodeKinds) {
        for (const auto& [key, code] : note.reserved.of(kind)) {
            text += "reserved " + std::string(codeKindWord(kind)) + " " + escaped(code.code) + " " +
                    escaped(key) + " " + escaped(code.name) + "\n";
        }
    }
    for (const CodeKind kind : kCodeKinds) {
        for (const auto& code : note.moved[static_cast<std::size_t>(kind)]) {
            text += "moved " + std::string(codeKindWord(kind)) + " " + escaped(code) + "\n";
        }
    }
    return text + std::string(kLastLine) + "\n";
}

std::optional<CodeNote> parseNote(std::string_view text) {
    // The final newline is removed so that "end" is the last piece rather than an empty one.
    if (!text.ends_with('\n')) return std::nullopt;
    text.remove_suffix(1);
    const auto lines = split(text, '\n');
    // Five is the least: the first line, the three single-valued lines and "end".
    if (lines.size() < 5 || lines.front() != kFirstLine || lines.back() != kLastLine) {
        return std::nullopt;
    }
    CodeNote note;
    bool sawTime = false;
    bool sawSoluc = false;
    bool sawUnrelated = false;
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        const auto words = split(lines[i], ' ');
        const std::string_view key = words.front();
        // A second "exported", "soluc" or "unrelated" line fails these tests and reaches the last
        // else, which refuses the note.
        if (key == "exported" && words.size() == 2 && !sawTime) {
            const auto value = unescaped(words[1]);
            if (!value) return std::nullopt;
            note.exportedAt = *value;
            sawTime = true;
        } else if (key == "soluc" && words.size() == 2 && !sawSoluc) {
            const auto value = unescaped(words[1]);
            if (!value) return std::nullopt;
            note.solucFingerprint = *value;
            sawSoluc = true;
        } else if (key == "unrelated" && words.size() == 2 && !sawUnrelated &&
                   (words[1] == "0" || words[1] == "1")) {
            note.unrelated = words[1] == "1";
            sawUnrelated = true;
        } else if (key == "base" && words.size() == 4 && kindNamed(words[1])) {
            const auto code = unescaped(words[2]);
            const auto keyText = unescaped(words[3]);
            if (!code || !keyText) return std::nullopt;
            // try_emplace keeps the first line for a key repeated within a kind, as CodeSet keeps
            // a key's first record.
            note.base.of(*kindNamed(words[1])).try_emplace(*keyText, KeyedCode{*code, {}, false});
        } else if (key == "reserved" && words.size() == 5 && kindNamed(words[1])) {
            const auto code = unescaped(words[2]);
            const auto keyText = unescaped(words[3]);
            const auto name = unescaped(words[4]);
            if (!code || !keyText || !name) return std::nullopt;
            note.reserved.of(*kindNamed(words[1]))
                .try_emplace(*keyText, KeyedCode{*code, *name, false});
        } else if (key == "moved" && words.size() == 3 && kindNamed(words[1])) {
            const auto code = unescaped(words[2]);
            if (!code) return std::nullopt;
            note.moved[static_cast<std::size_t>(*kindNamed(words[1]))].insert(*code);
        } else {
            return std::nullopt;
        }
    }
    // Each of the three single-valued lines must appear once; base, reserved and moved lines may
    // all be absent.
    if (!sawTime || !sawSoluc || !sawUnrelated) return std::nullopt;
    return note;
}

// FNV-1a, 64 bits: enough to tell one solution from another, not a defence against forgery.
class Fnv1a {
public:
    // Each byte is XORed in and then multiplied by the 64-bit FNV prime, and unsigned arithmetic
    // wraps modulo 2^64.
    void add(const char* bytes, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            hash_ ^= static_cast<unsigned char>(bytes[i]);
            hash_ *= 0x100000001b3ULL;
        }
    }
    std::uint64_t value() const { return hash_; }

private:
    std::uint64_t hash_ = 0xcbf29ce484222325ULL;
};

std::string hex(std::uint64_t value) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text(16, '0');
    // The digits are filled from the right, so the text is always sixteen lowercase digits: 255
    // gives "00000000000000ff".
    for (std::size_t i = text.size(); i-- > 0; value >>= 4) text[i] = kDigits[value & 0x0F];
    return text;
}

}  // namespace

bool CodeNote::anyMoved() const {
    // An unrelated note counts as moving codes even when it holds no moved line.
    return unrelated || std::any_of(moved.begin(), moved.end(),
                                    [](const auto& codes) { return !codes.empty(); });
}

std::filesystem::path codeNotePath(const std::filesystem::path& folder) {
    return folder / std::string(kCodeNoteName);
}

void writeCodeNote(platform::FileSystem& files, const std::filesystem::path& folder,
                   const CodeNote& note) {
    const std::string text = noteText(note);
    auto file = files.create(codeNotePath(folder), platform::ShareMode::Shared);
    // The note's bytes are flushed here; replaceWorkTables flushes only the staging folder's names
    // before it writes its plan.
    file.writeAt(0, text.data(), text.size());
    file.flushToDisk();
    file.close();
}

std::optional<CodeNote> readCodeNote(platform::FileSystem& files,
                                     const std::filesystem::path& folder) {
    const auto path = codeNotePath(folder);
    if (!files.fileExists(path)) return std::nullopt;
    auto file = files.open(path, platform::OpenIntent::ReadOnly, platform::ShareMode::Shared);
    const std::uint64_t size = file.size();
    std::string text;
    // A file larger than kLargestNote is not read: the text stays empty, parseNote refuses it and
    // the note is reported as damaged. A short read is trimmed to the bytes read.
    if (size <= kLargestNote) {
        text.resize(static_cast<std::size_t>(size));
        text.resize(file.readAt(0, text.data(), text.size()));
    }
    file.close();
    auto note = parseNote(text);
    // A note that exists but does not parse stops the run rather than being ignored.
    if (!note) {
        throw Error(ErrorKind::Mismatch,
                    fileMessage(platform::displayPath(path),
                                "la nota de la última exportación sobre los códigos que "
                                "cambiaron está dañada"),
                    "No se puede saber si la solución SOLUC es anterior a esa exportación. "
                    "Vuelva a exportar el documento y ejecute de nuevo el programa de horarios.");
    }
    return note;
}

std::string solucFingerprint(platform::FileSystem& files, const std::filesystem::path& folder) {
    const auto path = data::tableFile(folder, data::WorkTable::Soluc);
    if (!files.fileExists(path)) return {};
    auto file = files.open(path, platform::OpenIntent::ReadOnly, platform::ShareMode::Shared);
    Fnv1a hash;
    std::vector<char> buffer(std::size_t{1} << 20);
    std::uint64_t offset = 0;
    // The file is read in 1 MiB pieces until a short read, so a size that is an exact multiple of
    // 1 MiB ends with a read of zero bytes. offset ends as the byte count: a file of 3 MiB and 10
    // bytes gives "3145738-" followed by the hash.
    while (true) {
        const std::size_t read = file.readAt(offset, buffer.data(), buffer.size());
        hash.add(buffer.data(), read);
        offset += read;
        if (read < buffer.size()) break;
    }
    file.close();
    return std::to_string(offset) + "-" + hex(hash.value());
}

std::string noteTimeNow() {
    using namespace std::chrono;
    // The time is cut to whole seconds before being split into date and time of day, so 10:40:00.7
    // is written as 10:40:00.
    const auto now = floor<seconds>(system_clock::now());
    const auto day = floor<days>(now);
    const year_month_day date{day};
    const hh_mm_ss time{now - day};
    char text[40] = {};
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d UTC",
                  static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<int>(time.hours().count()),
                  static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text;
}

}  // namespace thq::exporter
