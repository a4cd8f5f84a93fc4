/*
 * Reads the codes that a work folder's tables give to teachers, rooms, groups, subjects and slots,
 * compares an old set with a new one, and words what changed. readCodeSet fills a CodeSet with one
 * key-ordered map per kind, from key to code, name and task flag. compareCodes walks each kind's
 * old and new maps side by side to count shared keys, decide whether the two sets are unrelated
 * and collect the codes that moved. describeCodeChanges turns that result into lines for the user.
 */
#include "workfolder/code_changes.hpp"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "base/error.hpp"
#include "base/text.hpp"
#include "dbase/dbf_table.hpp"
#include "os/platform_file.hpp"
#include "workfolder/table_layouts.hpp"
#include "workfolder/work_table_reader.hpp"

namespace thq::exporter {
namespace {

template <data::WorkTable Table>
std::string keyOf(const data::WorkTableReader<Table>& reader, data::TableField<Table> keyField) {
    // Slot rows repeat their key field once per day, so the day field is appended to keep each
    // row's key distinct; every other table is keyed by its key field alone.
    if constexpr (Table == data::WorkTable::Diashorast) {
        // An interval's code is the same on every day: the day makes the key.
        return reader.text(keyField) +
               ", d\xED"
               "a " +
               reader.text(data::DIASHORAST::DIA);
    }
    return reader.text(keyField);
}

template <data::WorkTable Table>
void readCodes(platform::FileSystem& files, const std::filesystem::path& folder,
               std::map<std::string, KeyedCode>& into, data::TableField<Table> keyField,
               data::TableField<Table> codeField, data::TableField<Table> nameField) {
    const auto file = data::tableFile(folder, Table);
    if (!files.fileExists(file)) return;
    // Rows gather in `read` and replace `into` only once the whole table was read, so a missing
    // table or any failure except running out of memory leaves `into` as it was.
    std::map<std::string, KeyedCode> read;
    try {
        data::DbfTable table(files, file);
        table.open(data::OpenMode::ReadOnly);
        const data::WorkTableReader<Table> reader(table);
        reader.require({keyField, codeField, nameField});
        for (table.first(); !table.eof(); table.next()) {
            KeyedCode code{reader.text(codeField), reader.text(nameField), false};
            if constexpr (Table == data::WorkTable::Asignomt) {
                // Only the subject table carries the task flag; it is true when ESTAREA holds
                // exactly "T".
                code.task = reader.text(data::ASIGNOMT::ESTAREA) == "T";
            }
            // try_emplace keeps the first row of a repeated key, so later duplicates are dropped.
            read.try_emplace(keyOf(reader, keyField), std::move(code));
        }
        table.close();
    } catch (const Error& error) {
        if (error.kind() == ErrorKind::OutOfMemory) throw;
        return;  // not a table of ours to compare with
    }
    into = std::move(read);
}

// Subject is answered after the switch so that the task flag can pick between its two words.
std::string_view kindLabel(CodeKind kind, bool task) {
    switch (kind) {
        case CodeKind::Teacher:
            return "profesor";
        case CodeKind::Room:
            return "aula";
        case CodeKind::Group:
            return "grupo";
        case CodeKind::Slot:
            return "tramo";
        case CodeKind::Subject:
            break;
    }
    return task ? "tarea" : "materia";
}

// "profesor «García López, Ana» (clave 1001)"
std::string described(CodeKind kind, bool task, const std::string& name, const std::string& key) {
    return std::string(kindLabel(kind, task)) + " «" +
           text::escapeControls(text::cp1252ToUtf8(name)) + "» (clave " +
           text::escapeControls(text::cp1252ToUtf8(key)) + ")";
}

std::string shownCode(const std::string& code) {
    return code.empty() ? std::string("(vacío)") : text::escapeControls(text::cp1252ToUtf8(code));
}

}  // namespace

std::string_view codeKindWord(CodeKind kind) {
    switch (kind) {
        case CodeKind::Teacher:
            return "teacher";
        case CodeKind::Room:
            return "room";
        case CodeKind::Group:
            return "group";
        case CodeKind::Slot:
            return "slot";
        case CodeKind::Subject:
            break;
    }
    return "subject";
}

// Slots are left out, so the key counts and the unrelatedness test rest on teachers, rooms, groups
// and subjects only.
std::size_t CodeSet::keyCount() const {
    std::size_t count = 0;
    for (const CodeKind kind : kCodeKinds) {
        if (kind != CodeKind::Slot) count += of(kind).size();
    }
    return count;
}

CodeSet readCodeSet(platform::FileSystem& files, const std::filesystem::path& folder) {
    CodeSet set;
    readCodes<data::WorkTable::Proft>(files, folder, set.of(CodeKind::Teacher),
                                      data::PROFT::X_EMPLEADO, data::PROFT::ABREV,
                                      data::PROFT::NOMBRE);
    readCodes<data::WorkTable::Aulat>(files, folder, set.of(CodeKind::Room), data::AULAT::DEPCENTRO,
                                      data::AULAT::ABREV, data::AULAT::NOMBRE);
    readCodes<data::WorkTable::Grupost>(files, folder, set.of(CodeKind::Group),
                                        data::GRUPOST::CLAVE, data::GRUPOST::ABREV,
                                        data::GRUPOST::DESCRIP);
    readCodes<data::WorkTable::Asignomt>(files, folder, set.of(CodeKind::Subject),
                                         data::ASIGNOMT::CODLARGO, data::ASIGNOMT::COD,
                                         data::ASIGNOMT::NOMBRE);
    readCodes<data::WorkTable::Diashorast>(files, folder, set.of(CodeKind::Slot),
                                           data::DIASHORAST::CODDIHO, data::DIASHORAST::DIHO,
                                           data::DIASHORAST::TEXTOHOR);
    return set;
}

// True when any kind's set of moved codes is non-empty.
bool CodeComparison::anyMoved() const {
    return std::any_of(movedOldCodes.begin(), movedOldCodes.end(),
                       [](const auto& codes) { return !codes.empty(); });
}

CodeComparison compareCodes(const CodeSet& before, const CodeSet& after) {
    CodeComparison comparison;
    comparison.oldKeys = before.keyCount();
    comparison.newKeys = after.keyCount();
    // With no old keys there is nothing to compare with: the result has no changes and no moved
    // codes, and it is not marked unrelated.
    if (comparison.oldKeys == 0) return comparison;
    // Both sets hold their keys in order: each kind's old key of a new key is found by
    // walking the two side by side.
    using Entry = std::pair<const std::string, KeyedCode>;
    const auto eachWithOld = [](const std::map<std::string, KeyedCode>& oldKeys,
                                const std::map<std::string, KeyedCode>& newKeys, auto visit) {
        // The old iterator only moves forward, so each kind costs one pass over both maps; this
        // relies on both being std::map with the same key order.
        auto old = oldKeys.begin();
        for (const Entry& entry : newKeys) {
            while (old != oldKeys.end() && old->first < entry.first) ++old;
            visit(entry, old != oldKeys.end() && old->first == entry.first ? &*old : nullptr);
        }
    };
    for (const CodeKind kind : kCodeKinds) {
        if (kind == CodeKind::Slot) continue;  // as keyCount()
        eachWithOld(before.of(kind), after.of(kind), [&](const Entry&, const Entry* old) {
            if (old != nullptr) ++comparison.sharedKeys;
        });
    }
    // Unrelated when fewer than half the keys of the smaller side are shared. With 100 old keys,
    // 80 new and 30 shared, 60 < 80 marks the sets unrelated; with 40 shared, 80 < 80 does not.
    comparison.unrelated =
        comparison.sharedKeys * 2 < std::min(comparison.oldKeys, comparison.newKeys);
    for (const CodeKind kind : kCodeKinds) {
        const auto& oldKeys = before.of(kind);
        auto& moved = comparison.movedOldCodes[static_cast<std::size_t>(kind)];
        // Unrelated sets mark every old code of every kind as moved, slots included, and record no
        // changes.
        if (comparison.unrelated) {
            for (const auto& [key, old] : oldKeys) moved.insert(old.code);
            continue;
        }
        // The old tables' holder of each code: of several, the one of the first key.
        std::unordered_map<std::string_view, const Entry*> oldHolders;
        oldHolders.reserve(oldKeys.size());
        // The string_view keys point into the codes held by `before`, which outlives this map.
        for (const auto& entry : oldKeys) oldHolders.try_emplace(entry.second.code, &entry);
        eachWithOld(oldKeys, after.of(kind), [&](const Entry& entry, const Entry* old) {
            const auto& [key, now] = entry;
            CodeChange change{kind, key, now, {}, {}, {}};
            bool changed = false;
            // A key present on both sides whose code differs records its old code, which now means
            // something else.
            if (old != nullptr && old->second.code != now.code) {
                change.oldCode = old->second.code;
                moved.insert(old->second.code);
                changed = true;
            }
            // A code that the old tables gave to another key records that key and its name. A key
            // new to these tables is reported only through this branch, and keys found only in the
            // old tables are never visited. Example: old 1001→AB and 1002→CD, new 1001→CD gives
            // oldCode AB and formerKey 1002, and both AB and CD go into moved.
            const auto holder = oldHolders.find(now.code);
            if (holder != oldHolders.end() && holder->second->first != key) {
                change.formerKey = holder->second->first;
                change.formerName = holder->second->second.name;
                moved.insert(now.code);
                changed = true;
            }
            if (changed) comparison.changes.push_back(std::move(change));
        });
    }
    if (comparison.unrelated) comparison.changes.clear();
    return comparison;
}

std::vector<std::string> describeCodeChanges(const CodeComparison& comparison) {
    std::vector<std::string> lines;
    // Unrelated sets get a single line with the shared and old key counts instead of one line per
    // change.
    if (comparison.unrelated) {
        lines.push_back("las tablas que había en la carpeta de trabajo comparten solo " +
                        std::to_string(comparison.sharedKeys) + " de sus " +
                        std::to_string(comparison.oldKeys) +
                        " claves con este documento (son de otro centro o de otro curso): "
                        "todos sus códigos cambian de sentido; ejecute el programa de horarios "
                        "con las tablas nuevas antes de importar");
        return lines;
    }
    for (const auto& change : comparison.changes) {
        std::string line = described(change.kind, change.now.task, change.now.name, change.key);
        // An empty old code is worded as a new code, whether the key itself is new or its old code
        // was empty.
        if (change.oldCode.empty()) {
            line += ", nuevo: código " + shownCode(change.now.code);
        } else {
            line += ": código " + shownCode(change.oldCode) + " -> " + shownCode(change.now.code);
        }
        if (!change.formerKey.empty()) {
            line += ", que era de «" + text::escapeControls(text::cp1252ToUtf8(change.formerName)) +
                    "» (clave " + text::escapeControls(text::cp1252ToUtf8(change.formerKey)) + ")";
        }
        lines.push_back(std::move(line));
    }
    // The closing count is added only when at least one change was listed, so a comparison without
    // changes gives no lines.
    if (!lines.empty()) {
        const std::size_t count = lines.size();
        lines.push_back(std::to_string(count) +
                        (count == 1 ? " código cambia" : " códigos cambian") +
                        " respecto a las tablas anteriores: una solución SOLUC hecha con ellas "
                        "ya no vale; ejecute de nuevo el programa de horarios antes de importar");
    }
    return lines;
}

}  // namespace thq::exporter
