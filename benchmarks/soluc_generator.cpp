/*
 * Builds a SOLUC table in a work folder out of that folder's own teachers, rooms, assignments and
 * task codes, and returns counts of what it wrote. Small readers each open one source table in
 * shared mode, copy fields record by record and close it. writeBenchmarkSolution then gives every
 * teacher lessonsPerTeacher records through one DbfWriter, each record going through append, the
 * field setters and post, and closes the writer at the end.
 */
#include "soluc_generator.hpp"

#include <string>
#include <vector>

#include "dbase/dbf_table.hpp"
#include "dbase/dbf_writer.hpp"
#include "workfolder/table_layouts.hpp"

namespace thq::bench {
namespace {

using data::DbfTable;
using data::WorkTable;

// One ASIGT record as text, filled in the order CASIG, CGRUP, NIVEL, CURSO, GRUPO, CTAREA.
struct Assignment {
    std::string subject;
    std::string group;
    std::string level;
    std::string course;
    std::string letter;
    std::string task;
};

// Days are written as 1 to 5 and hours as 1 to 14; day 0 marks an unscheduled lesson.
constexpr int kDays = 5;
constexpr int kHours = 14;
// Every tenth lesson is a task (a guard duty, a meeting...) rather than teaching.
constexpr std::size_t kTaskEvery = 10;

// The text of one field from every record of a work table, in record order.
std::vector<std::string> column(const std::filesystem::path& folder, WorkTable which,
                                const char* field) {
    DbfTable table(thq::platform::systemFileSystem(), data::tableFile(folder, which));
    table.open(data::OpenMode::Shared);
    std::vector<std::string> values;
    values.reserve(table.recordCount());
    for (table.first(); !table.eof(); table.next()) values.push_back(table.text(field));
    table.close();
    return values;
}

std::vector<Assignment> readAssignments(const std::filesystem::path& folder) {
    DbfTable table(thq::platform::systemFileSystem(), data::tableFile(folder, WorkTable::Asigt));
    table.open(data::OpenMode::Shared);
    std::vector<Assignment> assignments;
    assignments.reserve(table.recordCount());
    for (table.first(); !table.eof(); table.next()) {
        assignments.push_back({table.text("CASIG"), table.text("CGRUP"), table.text("NIVEL"),
                               table.text("CURSO"), table.text("GRUPO"), table.text("CTAREA")});
    }
    table.close();
    return assignments;
}

// Only the COD of records whose ESTAREA is exactly "T" counts as a task code.
std::vector<std::string> readTaskCodes(const std::filesystem::path& folder) {
    DbfTable table(thq::platform::systemFileSystem(), data::tableFile(folder, WorkTable::Asignomt));
    table.open(data::OpenMode::Shared);
    std::vector<std::string> codes;
    for (table.first(); !table.eof(); table.next()) {
        if (table.text("ESTAREA") == "T") codes.push_back(table.text("COD"));
    }
    table.close();
    return codes;
}

}  // namespace

SolutionSummary writeBenchmarkSolution(const std::filesystem::path& workFolder,
                                       std::size_t lessonsPerTeacher) {
    const auto teachers = column(workFolder, WorkTable::Proft, "ABREV");
    const auto rooms = column(workFolder, WorkTable::Aulat, "ABREV");
    const auto assignments = readAssignments(workFolder);
    const auto tasks = readTaskCodes(workFolder);

    SolutionSummary summary;
    summary.teachers = teachers.size();
    summary.assignments = assignments.size();

    data::DbfWriter soluc(thq::platform::systemFileSystem(),
                          data::tableFile(workFolder, WorkTable::Soluc),
                          data::layoutOf(WorkTable::Soluc).fields);
    std::size_t next = 0;  // assignments are handed out in turn
    for (std::size_t t = 0; t < teachers.size(); ++t) {
        for (std::size_t l = 0; l < lessonsPerTeacher; ++l) {
            // The last lesson of each teacher is left unscheduled; with lessonsPerTeacher at 0 a
            // teacher gets no records.
            const bool unscheduled = l + 1 == lessonsPerTeacher;
            // Lessons walk the days in turn: lesson 7 goes to day 7 % 5 + 1 = 3.
            const int day = unscheduled ? 0 : static_cast<int>(l % kDays) + 1;
            // The hour moves on every five lessons and shifts by teacher: teacher 2, lesson 7
            // gives (1 + 2) % 14 + 1 = 4.
            const int hour = static_cast<int>((l / kDays + t) % kHours) + 1;
            soluc.append();
            soluc.setText("PROF", teachers[t]);
            // With no rooms, AULA is left unset.
            if (!rooms.empty()) soluc.setText("AULA", rooms[(t * 7 + l) % rooms.size()]);
            // Lessons 9, 19, 29... become tasks, picked by (t + l) modulo the task count; with no
            // task codes they take an assignment instead.
            if (l % kTaskEvery == kTaskEvery - 1 && !tasks.empty()) {
                const std::string& task = tasks[(t + l) % tasks.size()];
                soluc.setText("ASIG", task);
                soluc.setText("TAREA", task);
            } else if (!assignments.empty()) {
                // The counter runs across all teachers and skips task lessons, so assignments
                // repeat round-robin once used up.
                const Assignment& a = assignments[next++ % assignments.size()];
                soluc.setText("ASIG", a.subject);
                soluc.setText("CODGRUPO", a.group);
                soluc.setText("NIVEL", a.level);
                soluc.setText("CURSO", a.course);
                soluc.setText("GRUPO", a.letter);
                soluc.setText("TAREA", a.task);
            }
            // Day, hour and sessions are written even when there are neither tasks nor
            // assignments.
            soluc.setNumber("DIA", day);
            soluc.setNumber("HORA", hour);
            soluc.setNumber("SESIONES", 1);
            soluc.post();
            ++summary.lessons;
            if (unscheduled) ++summary.unscheduled;
        }
    }
    soluc.close();
    return summary;
}

}  // namespace thq::bench
