// ASIGT: one record for every pair of a subject row and a group of that subject's course,
// with the hours, the SESIONES text and the task the assignment belongs to. CASIG is the
// subject's code in the catalogue, so the timetable program and the import find each subject
// of a group by its own code.
//
// GRUPOST and ASIGNOMT, as the earlier steps of the run wrote them, are read once into
// indexes that keep first-match order, so the step costs one pass over the subject rows.
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "base/text.hpp"
#include "base/text_index.hpp"
#include "export/export_state.hpp"

namespace thq::exporter {
namespace {

struct Group {
    std::string code;
    std::string level;
    std::string course;
    std::string letter;
};

// Groups by their course key, each list in GRUPOST record order.
std::unordered_map<std::string, std::vector<Group>> groupsByCourse(const ExportState& state) {
    auto table = openBuiltTable(state, data::WorkTable::Grupost);
    const data::WorkTableReader<data::WorkTable::Grupost> built(*table);
    std::unordered_map<std::string, std::vector<Group>> groups;
    for (table->first(); !table->eof(); table->next()) {
        groups[built.text(data::GRUPOST::CLAVECURSO)].push_back(
            Group{built.text(data::GRUPOST::ABREV), built.text(data::GRUPOST::NIVEL),
                  built.text(data::GRUPOST::CURSO), built.text(data::GRUPOST::GRUPO)});
    }
    table->close();
    return groups;
}

constexpr std::array<std::string_view, 3> kTaskCodes = {"156", "281", "286"};

// The COD of the first ASIGNOMT record whose CODTAREA is each task code.
std::unordered_map<std::string, std::string> taskShortCodes(const ExportState& state) {
    auto table = openBuiltTable(state, data::WorkTable::Asignomt);
    const data::WorkTableReader<data::WorkTable::Asignomt> built(*table);
    std::unordered_map<std::string, std::string> codes;
    for (table->first(); !table->eof(); table->next()) {
        const std::string taskId = built.text(data::ASIGNOMT::CODTAREA);
        for (auto wanted : kTaskCodes) {
            if (taskId == wanted) codes.try_emplace(taskId, built.text(data::ASIGNOMT::COD));
        }
    }
    table->close();
    return codes;
}

// Guard duties and library duties are tasks of their own; every other subject is teaching.
std::string_view taskCodeFor(const std::string& subjectName) {
    const std::string upper = text::upperAscii(subjectName);
    std::string_view code = "156";
    if (upper.find("GUARD") != std::string::npos) code = "281";
    if (upper.find("BIBLIO") != std::string::npos) code = "286";
    return code;
}

// Whole hours from minutes: at least 1, and 1 when no minutes are given. Nothing when the
// minutes are not a whole number (while checking; a normal run stops there).
std::optional<double> hoursFromMinutes(const ExportState& state, const SectionRow& row,
                                       const std::string& minutes) {
    double hours = 0;
    if (!minutes.empty()) {
        const std::string written = row.written(4);
        const auto m = state.toInt32(row, "valor 4 (minutos)", written, minutes, written);
        if (!m) return std::nullopt;
        hours = std::ceil(*m / 60.0);
    }
    return hours < 1 ? 1 : hours;
}

// One "1" per lesson up to 13; beyond, the count above 13 followed by thirteen "1".
std::string sessionsText(double hours) {
    const auto lessons = static_cast<long long>(std::ceil(hours));
    if (lessons <= 13) return std::string(static_cast<std::size_t>(lessons), '1');
    return std::to_string(lessons - 13) + std::string(13, '1');
}

// The records the step will write, at most: the table is refused before it is written when
// they would not fit in a dBase file.
std::uint64_t assignmentsAtMost(const std::vector<SectionRow>& rows,
                                const std::unordered_map<std::string, std::vector<Group>>& groups) {
    std::uint64_t records = 0;
    for (const auto& row : rows) {
        if (!row.hasEnoughValues()) continue;
        const auto courseGroups = groups.find(row.value(3));
        if (courseGroups != groups.end()) records += courseGroups->second.size();
    }
    return records;
}

// A subject row's key as ASIGT's CLAVE holds it.
std::string storedKey(const SectionRow& row) {
    return std::string(text::trimTrailingBlanks(
        text::firstChars(row.value(0), static_cast<std::size_t>(data::ASIGT::CLAVE.width))));
}

// The import finds a lesson's subject by its code and group, first record first: two rows of
// one course under one code with different keys would give every lesson of the second the
// first one's key. Said for the second row, once.
class SharedCodes {
public:
    explicit SharedCodes(const std::vector<SectionRow>& rows) : rows_(rows) {
        places_.reserve(rows.size());
    }
    // `row` is rows[index]; `key` its stored key.
    void see(ExportState& state, std::size_t index, const std::string& code,
             const std::string& courseKey, const std::string& key) {
        place_.assign(code).push_back('\0');
        place_.append(courseKey);
        const auto row = static_cast<std::uint32_t>(index);
        const std::uint32_t first = places_.insert(place_, row);
        if (first == row) return;
        const std::string firstKey = storedKey(rows_[first]);
        if (firstKey == key) return;
        state.notify(rows_[index],
                     "la materia " + text::quoted(text::cp1252ToUtf8(key)) +
                         " tiene el mismo código " + text::cp1252ToUtf8(code) + " que la materia " +
                         text::quoted(text::cp1252ToUtf8(firstKey)) + " en los grupos del curso " +
                         text::quoted(text::cp1252ToUtf8(courseKey)) +
                         ": sus lecciones se importarán como de la primera");
    }

private:
    const std::vector<SectionRow>& rows_;
    TextIndex places_;   // code and course -> the first row with them
    std::string place_;  // the place being looked up
};

}  // namespace

void BuildAssignmentTable(ExportState& state) {
    TableWriter<data::WorkTable::Asigt> table(state);
    const auto groups = groupsByCourse(state);
    const auto taskCodes = taskShortCodes(state);
    const auto rows = state.rows(Section::Materias);
    table.expectRecords(assignmentsAtMost(rows, groups));
    SharedCodes shared(rows);
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const SectionRow& row = rows[index];
        if (!state.usable(row)) continue;
        const std::string key = row.value(0);
        const std::string subjectName = row.value(1);
        const std::string subjectCode = state.catalogueCode(row.value(2));
        const std::string courseKey = row.value(3);
        const std::string minutes = row.value(4);
        const auto courseGroups = groups.find(courseKey);
        if (courseGroups == groups.end()) {
            state.warn(row, "el curso " + text::quoted(text::cp1252ToUtf8(courseKey)) +
                                " no tiene grupos: la materia no se asigna a ninguno");
            continue;
        }
        shared.see(state, index, storedCodeForm(subjectCode), courseKey, storedKey(row));
        const auto task = taskCodes.find(std::string(taskCodeFor(subjectName)));
        for (const auto& group : courseGroups->second) {
            const auto hours = hoursFromMinutes(state, row, minutes);
            if (!hours) break;
            table.append();
            table.setDerivedValue(data::ASIGT::CASIG, subjectCode);
            table.setDerivedValue(data::ASIGT::CGRUP, group.code);
            table.setDerivedValue(data::ASIGT::NIVEL, group.level);
            table.setDerivedValue(data::ASIGT::CURSO, group.course);
            table.setDerivedValue(data::ASIGT::GRUPO, group.letter);
            table.setNumber(data::ASIGT::HORAS, *hours);
            table.setDerivedValue(data::ASIGT::SESIONES,
                                  sessionsText(table.pendingNumber(data::ASIGT::HORAS)));
            table.setDocumentValue(row, data::ASIGT::CLAVE, key);
            table.setDocumentValue(row, data::ASIGT::CLAVECURSO, courseKey);
            if (task != taskCodes.end()) table.setDerivedValue(data::ASIGT::CTAREA, task->second);
            table.post();
        }
    }
    table.close();
}

}  // namespace thq::exporter
