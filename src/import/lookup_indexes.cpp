/*
 * Builds the lookups that lesson resolution uses: SOLUC record numbers grouped by the text of
 * PROF, and one key-to-record index for each of six other work tables. Each is filled by a single
 * scan of its table from the first record. Keys built from two fields go through pairKey.
 * requireImportFields names, table by table, the fields these scans and resolve() read.
 */
#include "import/lookup_indexes.hpp"

#include <algorithm>

namespace thq::importer {

void LessonsByTeacher::add(std::string_view teacher, std::size_t record) {
    const auto next = static_cast<std::uint32_t>(teachers_.size());
    // The code treats a returned position equal to `next` as a new teacher, so its pair is
    // appended at exactly that slot and `at` stays a valid index into teachers_.
    const std::uint32_t at = positions_.insert(teacher, next);
    if (at == next) teachers_.emplace_back(std::string(teacher), RecordRuns{});
    teachers_[at].second.add(record);
}

// The length prefix keeps pairs apart that would join to the same text: ("ab","c") gives "2:abc",
// while ("a","bc") gives "1:abc".
std::string pairKey(const std::string& first, const std::string& second) {
    std::string key = std::to_string(first.size());
    key.push_back(':');
    key.append(first).append(second);
    return key;
}

namespace {

// Calls `visit` on every record of the table, from the first.
template <typename Reader, typename Visit>
void scan(const Reader& reader, Visit visit) {
    data::DbfTable& table = reader.table();
    for (table.first(); !table.eof(); table.next()) visit(reader);
}

// Key -> the first record that carries it.
template <typename Reader, typename Key>
RecordIndex indexBy(const Reader& reader, Key key) {
    RecordIndex index;
    // Room for every record the table holds, at once.
    const data::DbfTable& table = reader.table();
    // The smaller of the two counts is used, so a header that declares more records than the file
    // holds does not enlarge the reservation.
    index.reserve(std::min(table.declaredRecordCount(), table.recordsInFile()));
    scan(reader, [&](const Reader& r) { index.add(key(r), r.table().currentRecordNumber()); });
    return index;
}

}  // namespace

// The field list for SOLUC includes PROF, which buildLookupIndexes reads of every record. The
// other lists are the key and value fields of each index and of resolve().
void requireImportFields(const ImportTables& tables) {
    using namespace data;
    tables.soluc.require({SOLUC::PROF, SOLUC::DIA, SOLUC::HORA, SOLUC::ASIG, SOLUC::CODGRUPO,
                          SOLUC::TAREA, SOLUC::AULA});
    tables.grupost.require({GRUPOST::ABREV, GRUPOST::CLAVE, GRUPOST::CLAVECURSO});
    tables.proft.require({PROFT::X_EMPLEADO, PROFT::F_TOMAPOS, PROFT::ABREV});
    tables.aulat.require({AULAT::ABREV, AULAT::DEPCENTRO});
    tables.asignomt.require({ASIGNOMT::COD, ASIGNOMT::CODTAREA});
    tables.asignomt2.require(
        {ASIGNOMT2::COD, ASIGNOMT2::CLAVECURSO, ASIGNOMT2::ALECTIVA, ASIGNOMT2::MATERIA});
    tables.diashorast.require({DIASHORAST::DIHO, DIASHORAST::DIA, DIASHORAST::CODDIHO});
    tables.asigt.require({ASIGT::CASIG, ASIGT::CGRUP, ASIGT::CLAVE});
}

LookupIndexes buildLookupIndexes(const ImportTables& tables) {
    using namespace data;
    LookupIndexes indexes;
    // SOLUC's filter field, read of every record as the filter on PROF reads it.
    scan(tables.soluc, [&](const auto& t) {
        indexes.lessonsByTeacher.add(t.text(SOLUC::PROF), t.table().currentRecordNumber());
    });
    indexes.assignmentByKey = indexBy(tables.asigt, [](const auto& t) {
        return pairKey(t.text(ASIGT::CASIG), t.text(ASIGT::CGRUP));
    });
    indexes.taskByCode =
        indexBy(tables.asignomt, [](const auto& t) { return t.text(ASIGNOMT::COD); });
    indexes.groupByCode =
        indexBy(tables.grupost, [](const auto& t) { return t.text(GRUPOST::ABREV); });
    indexes.subjectByCodeAndCourse = indexBy(tables.asignomt2, [](const auto& t) {
        return pairKey(t.text(ASIGNOMT2::COD), t.text(ASIGNOMT2::CLAVECURSO));
    });
    indexes.slotByKey =
        indexBy(tables.diashorast, [](const auto& t) { return t.text(DIASHORAST::DIHO); });
    indexes.roomByCode = indexBy(tables.aulat, [](const auto& t) { return t.text(AULAT::ABREV); });
    return indexes;
}

}  // namespace thq::importer
