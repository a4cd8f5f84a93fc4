#include "demo_soluc/demo_solution.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "base/error.hpp"
#include "dbase/dbf_table.hpp"
#include "dbase/dbf_writer.hpp"
#include "os/platform_file.hpp"
#include "workfolder/table_layouts.hpp"
#include "workfolder/work_table_reader.hpp"

namespace thq::demo {
namespace {

using data::DbfTable;
using data::WorkTable;

// One ASIGT row. readAssignments clamps hours to at least 1, so every assignment yields at least
// one record.
struct Assignment {
    std::string subject, group, level, course, letter, task;
    int hours = 1;
};

// Day 0 marks a lesson with no slot; readTeachingSlots only yields days 1 to 5.
struct Slot {
    int day = 0;
    int hour = 0;
};

// Reads one text field from every row, in table order. For PROFT and AULAT that order decides
// which teacher wins a load tie and which room each assignment gets.
template <WorkTable Which>
std::vector<std::string> column(platform::FileSystem& files, const std::filesystem::path& folder,
                                data::TableField<Which> field) {
    DbfTable table(files, data::tableFile(folder, Which));
    table.open(data::OpenMode::Shared);
    const data::WorkTableReader<Which> read(table);
    std::vector<std::string> values;
    for (table.first(); !table.eof(); table.next()) values.push_back(read.text(field));
    return values;
}

std::vector<Assignment> readAssignments(platform::FileSystem& files,
                                        const std::filesystem::path& folder) {
    using namespace data::ASIGT;
    DbfTable table(files, data::tableFile(folder, WorkTable::Asigt));
    table.open(data::OpenMode::Shared);
    const data::WorkTableReader<WorkTable::Asigt> read(table);
    std::vector<Assignment> assignments;
    for (table.first(); !table.eof(); table.next()) {
        assignments.push_back({read.text(CASIG), read.text(CGRUP), read.text(NIVEL),
                               read.text(CURSO), read.text(GRUPO), read.text(CTAREA),
                               std::max(1, read.integer(HORAS))});
    }
    return assignments;
}

// Gives 0 when the text has no leading number or is out of int range, since std::stoi throws in
// both cases. A day read as 0 drops the row in readTeachingSlots.
int numberOr0(const std::string& text) {
    try {
        return std::stoi(text);
    } catch (const std::exception&) {
        return 0;
    }
}

// Teaching slots: Monday to Friday, every slot of the day that lasts at least 45 minutes.
std::vector<Slot> readTeachingSlots(platform::FileSystem& files,
                                    const std::filesystem::path& folder) {
    using namespace data::DIASHORAST;
    DbfTable table(files, data::tableFile(folder, WorkTable::Diashorast));
    table.open(data::OpenMode::Shared);
    const data::WorkTableReader<WorkTable::Diashorast> read(table);
    std::vector<Slot> slots;
    for (table.first(); !table.eof(); table.next()) {
        const int day = numberOr0(read.text(DIA));
        if (day < 1 || day > 5 || numberOr0(read.text(MINUTOS)) < 45) continue;
        slots.push_back({day, numberOr0(read.text(HORA))});
    }
    return slots;
}

}  // namespace

DemoSolution writeDemoSolution(platform::FileSystem& files, const std::filesystem::path& folder) {
    const auto teachers = column(files, folder, data::PROFT::ABREV);
    const auto rooms = column(files, folder, data::AULAT::ABREV);
    const auto assignments = readAssignments(files, folder);
    const auto slots = readTeachingSlots(files, folder);
    // The code below takes the index modulo rooms.size() and slots.size() and indexes teachers by
    // min_element, so none of these may be empty. An empty ASIGT is allowed and gives a table with
    // no records.
    if (teachers.empty() || rooms.empty() || slots.empty()) {
        throw Error(ErrorKind::InputOutput,
                    fileMessage(platform::displayPath(folder),
                                "las tablas de trabajo no tienen profesores, aulas o tramos"));
    }

    const auto solucPath = data::tableFile(folder, WorkTable::Soluc);
    namespace SOLUC = data::SOLUC;
    data::DbfWriter soluc(files, solucPath, data::layoutOf(WorkTable::Soluc).fields);

    // The P, G and A prefixes keep a teacher, a group and a room that share an abbreviation from
    // blocking each other.
    std::set<std::tuple<std::string, int, int>> busy;  // (teacher|group|room, day, hour)
    DemoSolution result;
    std::size_t rotation = 0;
    std::vector<int> load(teachers.size(), 0);
    for (std::size_t i = 0; i < assignments.size(); ++i) {
        const auto& a = assignments[i];
        // Each assignment goes to the teacher with the fewest lessons so far.
        const std::size_t t =
            static_cast<std::size_t>(std::min_element(load.begin(), load.end()) - load.begin());
        load[t] += a.hours;
        const std::string& teacher = teachers[t];
        // Rooms cycle by assignment index: with 3 rooms, assignment 4 gets room 1.
        const std::string& room = rooms[i % rooms.size()];
        // The first assignment gets one lesson more than the week holds for it, as the timetable
        // program leaves a lesson it could not place: without a day.
        const int lessons = a.hours + (i == 0 ? 1 : 0);
        for (int lesson = 0; lesson < lessons; ++lesson) {
            Slot chosen;
            // False only for the extra lesson of the first assignment, which skips the search so
            // chosen.day stays 0.
            const bool place = !(i == 0 && lesson == lessons - 1);
            // The loop ends at the first free slot, because chosen.day then becomes nonzero.
            for (std::size_t k = 0; place && k < slots.size() && chosen.day == 0; ++k) {
                const Slot& s = slots[(rotation + k) % slots.size()];
                if (busy.count({"P" + teacher, s.day, s.hour}) ||
                    busy.count({"G" + a.group, s.day, s.hour}) ||
                    busy.count({"A" + room, s.day, s.hour})) {
                    continue;
                }
                chosen = s;
            }
            // The start advances even when nothing was placed. With 30 slots the scans start at 0,
            // 7, 14, 21, 28, then 5 (35 mod 30).
            rotation += 7;
            if (chosen.day != 0) {
                busy.insert({"P" + teacher, chosen.day, chosen.hour});
                busy.insert({"G" + a.group, chosen.day, chosen.hour});
                busy.insert({"A" + room, chosen.day, chosen.hour});
                ++result.lessons;
            } else {
                ++result.unscheduled;  // no room left in the week: left without a day
            }
            // One record per lesson with SESIONES 1; an unplaced lesson is written with DIA and
            // HORA 0.
            soluc.append();
            soluc.setText(SOLUC::ASIG.name, a.subject);
            soluc.setText(SOLUC::PROF.name, teacher);
            soluc.setText(SOLUC::CODGRUPO.name, a.group);
            soluc.setText(SOLUC::NIVEL.name, a.level);
            soluc.setText(SOLUC::CURSO.name, a.course);
            soluc.setText(SOLUC::GRUPO.name, a.letter);
            soluc.setText(SOLUC::AULA.name, room);
            soluc.setText(SOLUC::TAREA.name, a.task);
            soluc.setNumber(SOLUC::DIA.name, chosen.day);
            soluc.setNumber(SOLUC::HORA.name, chosen.hour);
            soluc.setNumber(SOLUC::SESIONES.name, 1);
            soluc.post();
        }
    }
    // Closed first, because the file is reopened below with exclusive sharing to patch the header.
    soluc.close();

    // The timetable program keeps a production index (SOLUC.MDX) and flags it in the header.
    auto file =
        files.open(solucPath, platform::OpenIntent::ReadWrite, platform::ShareMode::Exclusive);
    const unsigned char flag = 0x01;
    file.writeAt(28, &flag, 1);
    file.flushToDisk();
    file.close();

    // Counts distinct abbreviations across all of PROFT, including teachers who got no lesson.
    std::set<std::string> teaching;
    for (const auto& t : teachers) teaching.insert(t);
    result.teachers = teaching.size();
    return result;
}

}  // namespace thq::demo
