#include "import/lesson_entries.hpp"

#include <algorithm>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "base/text.hpp"

namespace thq::importer {

void writeDataItem(data::XmlStreamWriter& out, const data::XmlStreamWriter::Element& item,
                   const std::string& valueCp1252) {
    try {
        // Most values are ASCII, the same bytes in both.
        const bool ascii = std::all_of(valueCp1252.begin(), valueCp1252.end(),
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (ascii) {
            out.textElement(item, valueCp1252);
        } else {
            out.textElement(item, text::cp1252ToUtf8(valueCp1252));
        }
    } catch (const Error& error) {
        // A table text XML cannot carry (a control character): say which item it was.
        throw error.withDetail("dato " + item.value() + ": " +
                               text::quoted(text::cp1252ToUtf8(valueCp1252)));
    }
}

void writeDataItem(data::XmlStreamWriter& out, const std::string& name,
                   const std::string& valueCp1252) {
    writeDataItem(out, data::XmlStreamWriter::Element("salida", "dato", name), valueCp1252);
}

namespace {

// The data items of a lesson entry, made once.
struct LessonItems {
    data::XmlStreamWriter::Element activity{"salida", "dato", "X_ACTIVIDAD"};
    data::XmlStreamWriter::Element weekday{"salida", "dato", "N_DIASEMANA"};
    data::XmlStreamWriter::Element slot{"salida", "dato", "X_TRAMO"};
    data::XmlStreamWriter::Element room{"salida", "dato", "X_DEPCENTRO"};
    data::XmlStreamWriter::Element subject{"salida", "dato", "X_MATERIAOMC"};
    data::XmlStreamWriter::Element group{"salida", "dato", "X_UNIDAD"};
};

}  // namespace

void writeTeacherItems(data::XmlStreamWriter& out,
                       const data::WorkTableReader<data::WorkTable::Proft>& teachers) {
    try {
        writeDataItem(out, "X_EMPLEADO", teachers.text(data::PROFT::X_EMPLEADO));
        writeDataItem(out, "F_TOMAPOS", teachers.text(data::PROFT::F_TOMAPOS));
    } catch (const Error& error) {
        const std::string place = "profesor del registro " +
                                  std::to_string(teachers.table().currentRecordNumber() + 1) +
                                  " de PROFT";
        throw error.withDetail(error.detail().empty() ? place : place + ", " + error.detail());
    }
}

namespace {

// A number's text as the table reader gives it ("2", "-1", "2.5", "3.0000"): true when it
// has no fraction. Empty is 0.
bool isWholeNumber(std::string_view number) {
    if (!number.empty() && number.front() == '-') number.remove_prefix(1);
    const auto point = number.find('.');
    const std::string_view whole = number.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : number.substr(point + 1);
    return std::all_of(whole.begin(), whole.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
           std::all_of(fraction.begin(), fraction.end(), [](char c) { return c == '0'; });
}

// A day read as an integer and as text: none when it is 0 without a fraction.
bool isNoDay(std::int32_t day, std::string_view dayText) {
    return day == 0 && isWholeNumber(dayText);
}

}  // namespace

bool hasNoDay(const data::WorkTableReader<data::WorkTable::Soluc>& soluc) {
    return isNoDay(soluc.integer(data::SOLUC::DIA), soluc.text(data::SOLUC::DIA));
}

namespace {

// The record an index holds for a key, made current in its table; false when none.
template <typename Reader>
bool lookUp(const Reader& reader, const RecordIndex& index, const std::string& key) {
    const std::uint32_t* record = index.find(key);
    if (record == nullptr) return false;
    reader.table().goTo(*record);
    return true;
}

// What a lesson's SOLUC record says: read ahead of the lesson's turn (see LessonsAhead), or
// field by field as the lesson needs them.
struct Lesson {
    std::size_t recordNumber = 0;  // physical record number in SOLUC, from 0
    bool readAhead = false;        // every field below is read
    bool scheduled = false;        // when read ahead: the record has a day
    std::string subject;           // ASIG
    std::string group;             // CODGRUPO
    std::string activity;          // TAREA
    std::string dayText;           // DIA as text
    std::int32_t hour = 0;         // HORA as an integer
    std::string hourText;          // HORA as text
    std::string room;              // AULA
};

// What one lesson translates back to; every value starts empty for every lesson.
struct ResolvedLesson {
    std::string activity;
    std::string weekday;
    std::string slotCode;
    std::string room;
    std::string subjectKey;
    std::string groupKey;
};

// Notes, for the report, a lookup of a lesson that found no record.
class MissReporter {
public:
    MissReporter(Diagnostics& report, const Lesson& lesson) : report_(report), lesson_(lesson) {}
    // `code` is what was looked up; a blank one is a lesson without it, not a miss.
    void miss(const std::string& code, const std::string& what) const {
        if (text::isBlank(code)) return;
        note(what);
    }
    void note(const std::string& what) const {
        report_.add(Severity::Warning, "SOLUC", lesson_.recordNumber + 1, what, "registro");
    }

private:
    Diagnostics& report_;
    const Lesson& lesson_;
};

std::string quotedText(const std::string& cp1252) {
    return text::quoted(text::cp1252ToUtf8(cp1252));
}

// Resolves a lesson, reading the fields of its record (the current SOLUC record) that were
// not read ahead in the order they are needed: subject and group, activity, group, subject
// fallback, slot, room.
ResolvedLesson resolve(const ImportTables& tables, const LookupIndexes& indexes, Lesson& lesson,
                       const MissReporter& reporter) {
    using namespace data;
    const auto& soluc = tables.soluc;
    const auto read = [&](std::string& into, const TableField<WorkTable::Soluc>& field) {
        if (!lesson.readAhead) into = soluc.text(field);
    };
    ResolvedLesson resolved;
    read(lesson.subject, SOLUC::ASIG);
    read(lesson.group, SOLUC::CODGRUPO);
    if (lookUp(tables.asigt, indexes.assignmentByKey, pairKey(lesson.subject, lesson.group))) {
        resolved.subjectKey = tables.asigt.text(ASIGT::CLAVE);
    }
    read(lesson.activity, SOLUC::TAREA);
    resolved.activity = lesson.activity;
    if (lookUp(tables.asignomt, indexes.taskByCode, lesson.activity)) {
        resolved.activity = tables.asignomt.text(ASIGNOMT::CODTAREA);
    } else {
        reporter.miss(lesson.activity,
                      "la actividad " + quotedText(lesson.activity) +
                          " no está en ASIGNOMT: X_ACTIVIDAD lleva el código tal cual");
    }

    std::string courseKey;
    if (lookUp(tables.grupost, indexes.groupByCode, lesson.group)) {
        resolved.groupKey = tables.grupost.text(GRUPOST::CLAVE);
        courseKey = tables.grupost.text(GRUPOST::CLAVECURSO);
    } else {
        reporter.miss(lesson.group, "el grupo " + quotedText(lesson.group) +
                                        " no está en GRUPOST: X_UNIDAD queda vacío");
    }
    // Subjects taught outside the assignment table (tasks, or a group the export did not
    // pair) are found by their code within the group's course.
    if (text::isBlank(resolved.subjectKey)) {
        if (lookUp(tables.asignomt2, indexes.subjectByCodeAndCourse,
                   pairKey(lesson.subject, courseKey))) {
            resolved.subjectKey = text::isBlank(tables.asignomt2.text(ASIGNOMT2::ALECTIVA))
                                      ? std::string()
                                      : tables.asignomt2.text(ASIGNOMT2::MATERIA);
        } else {
            reporter.miss(lesson.subject,
                          "la materia " + quotedText(lesson.subject) + " del grupo " +
                              quotedText(lesson.group) +
                              " no está en ASIGT ni en ASIGNOMT2: X_MATERIAOMC queda vacío");
        }
    }
    read(lesson.dayText, SOLUC::DIA);
    if (!lesson.readAhead) lesson.hour = soluc.integer(SOLUC::HORA);
    const std::string slotKey = lesson.dayText + std::to_string(lesson.hour);
    // A day or hour with a fraction names no slot: rounded, it would place the lesson in one
    // the timetable never gave it.
    read(lesson.hourText, SOLUC::HORA);
    const std::string& hourText = lesson.hourText;
    if (!isWholeNumber(lesson.dayText) || !isWholeNumber(hourText)) {
        const bool day = !isWholeNumber(lesson.dayText);
        reporter.note((day ? "el día " : "la hora ") + quotedText(day ? lesson.dayText : hourText) +
                      " no es un número entero: N_DIASEMANA y X_TRAMO quedan vacíos");
    } else if (lookUp(tables.diashorast, indexes.slotByKey, slotKey)) {
        resolved.weekday = tables.diashorast.text(DIASHORAST::DIA);
        resolved.slotCode = tables.diashorast.text(DIASHORAST::CODDIHO);
    } else {
        reporter.miss(slotKey, "el tramo " + quotedText(slotKey) + " (día " +
                                   text::escapeControls(text::cp1252ToUtf8(lesson.dayText)) +
                                   ", hora " + std::to_string(lesson.hour) +
                                   ") no está en DIASHORAST: N_DIASEMANA y X_TRAMO quedan vacíos");
    }
    read(lesson.room, SOLUC::AULA);
    if (lookUp(tables.aulat, indexes.roomByCode, lesson.room)) {
        resolved.room = tables.aulat.text(AULAT::DEPCENTRO);
    } else {
        reporter.miss(lesson.room, "el aula " + quotedText(lesson.room) +
                                       " no está en AULAT: X_DEPCENTRO queda vacío");
    }
    return resolved;
}

std::string lessonPlace(std::size_t recordNumber) {
    return "lección del registro " + std::to_string(recordNumber + 1) + " de SOLUC";
}

// A teacher's lessons, read a few at a time ahead of their turn. A district's ASIGT index is
// larger than the processor's caches, and each lesson's assignment lies somewhere else in
// it: with the lessons read first, the lookups of all of them are on their way from memory
// together, instead of one after another. SOLUC is still read in record order.
class LessonsAhead {
public:
    static constexpr std::size_t kLessons = 16;

    // Reads the next lessons of [*at, end), leaving *at after them.
    template <typename Iterator>
    std::vector<Lesson>& next(const ImportTables& tables, const LookupIndexes& indexes,
                              Iterator& at, const Iterator& end) {
        lessons_.resize(kLessons);
        std::size_t count = 0;
        bool readable = true;
        for (; at != end && count < kLessons; ++at, ++count) {
            Lesson& lesson = lessons_[count];
            lesson.recordNumber = *at;
            lesson.readAhead = false;
            // What fails here fails again when the lesson's turn comes: from a failure on,
            // the lessons are read as they are written, so that the failure, and everything
            // written and reported before it, stay as they are without reading ahead.
            if (readable) readable = readAhead(tables, indexes, lesson);
        }
        lessons_.resize(count);
        return lessons_;
    }

private:
    // Reads the day, and for a scheduled lesson every other field in the order resolve()
    // needs them; starts the lookups. False when a read failed, or when a text has characters
    // that Windows-1252 lacks: the report says so as the lesson reads it in its turn.
    static bool readAhead(const ImportTables& tables, const LookupIndexes& indexes,
                          Lesson& lesson) {
        using namespace data;
        const auto& soluc = tables.soluc;
        const auto read = [&](std::string& into, const TableField<WorkTable::Soluc>& field) {
            auto text = soluc.exactText(field);
            if (!text) return false;
            into = std::move(*text);
            return true;
        };
        try {
            soluc.table().goTo(lesson.recordNumber);
            // As hasNoDay().
            const std::int32_t day = soluc.integer(SOLUC::DIA);
            if (!read(lesson.dayText, SOLUC::DIA)) return false;
            lesson.scheduled = !isNoDay(day, lesson.dayText);
            if (lesson.scheduled) {
                if (!read(lesson.subject, SOLUC::ASIG) || !read(lesson.group, SOLUC::CODGRUPO)) {
                    return false;
                }
                indexes.assignmentByKey.prefetch(pairKey(lesson.subject, lesson.group));
                if (!read(lesson.activity, SOLUC::TAREA)) return false;
                lesson.hour = soluc.integer(SOLUC::HORA);
                if (!read(lesson.hourText, SOLUC::HORA) || !read(lesson.room, SOLUC::AULA)) {
                    return false;
                }
                indexes.taskByCode.prefetch(lesson.activity);
                indexes.groupByCode.prefetch(lesson.group);
                indexes.roomByCode.prefetch(lesson.room);
            }
        } catch (const Error&) {
            return false;
        }
        lesson.readAhead = true;
        return true;
    }

    std::vector<Lesson> lessons_;
};

}  // namespace

std::size_t writeLessonEntries(data::XmlStreamWriter& out, const ImportTables& tables,
                               const LookupIndexes& indexes, const std::string& teacherAbbreviation,
                               Diagnostics& report) {
    const RecordRuns* lessons = indexes.lessonsByTeacher.find(teacherAbbreviation);
    if (lessons == nullptr) return 0;
    static const LessonItems items;
    std::size_t counter = 1;
    LessonsAhead ahead;
    for (auto at = lessons->begin(); at != lessons->end();) {
        for (Lesson& lesson : ahead.next(tables, indexes, at, lessons->end())) {
            const std::size_t record = lesson.recordNumber;
            ResolvedLesson resolved;
            try {
                // The day decides first; a lesson without a day is not scheduled, and nothing
                // else of its record is read.
                if (lesson.readAhead) {
                    if (!lesson.scheduled) continue;
                } else {
                    tables.soluc.table().goTo(record);
                    if (hasNoDay(tables.soluc)) continue;
                }
                out.startElement("listasal", "seq", "TRAMO_" + std::to_string(counter++));
                resolved = resolve(tables, indexes, lesson, MissReporter(report, lesson));
                writeDataItem(out, items.activity, resolved.activity);
                writeDataItem(out, items.weekday, resolved.weekday);
                writeDataItem(out, items.slot, resolved.slotCode);
                writeDataItem(out, items.room, resolved.room);
                writeDataItem(out, items.subject, resolved.subjectKey);
                writeDataItem(out, items.group, resolved.groupKey);
                out.endElement("listasal");
            } catch (const Error& error) {
                const std::string detail = error.detail().empty()
                                               ? lessonPlace(record)
                                               : lessonPlace(record) + ", " + error.detail();
                throw error.withDetail(detail);
            }
        }
    }
    return counter - 1;
}

}  // namespace thq::importer
