#pragma once
// One teacher's lessons of the timetable solution as lesson entries of the result document.
#include <cstddef>
#include <string>

#include "base/findings.hpp"
#include "dbase/dbf_table.hpp"
#include "import/lookup_indexes.hpp"
#include "xml/xml_stream_writer.hpp"

namespace thq::importer {

// Writes a data item: a `salida` element whose `dato` names the item and whose text is the
// value (a Windows-1252 table text). A value XML cannot carry throws naming the item.
void writeDataItem(data::XmlStreamWriter& out, const std::string& name,
                   const std::string& valueCp1252);
// The same, for an item element made beforehand: XmlStreamWriter::Element("salida", "dato",
// name).
void writeDataItem(data::XmlStreamWriter& out, const data::XmlStreamWriter::Element& item,
                   const std::string& valueCp1252);

// Writes the current PROFT record's X_EMPLEADO and F_TOMAPOS items. A value XML cannot carry
// throws naming the teacher's record and the item.
void writeTeacherItems(data::XmlStreamWriter& out,
                       const data::WorkTableReader<data::WorkTable::Proft>& teachers);

// True when the current SOLUC record has no day (an empty DIA, or 0): the lesson is not
// scheduled. A day that is not a whole number (0.4) is a day, and a wrong one.
bool hasNoDay(const data::WorkTableReader<data::WorkTable::Soluc>& soluc);

// Writes one lesson entry TRAMO_1, TRAMO_2... per lesson of the teacher whose day is not 0,
// with the six data items translated back from the short codes. Of a SOLUC record whose day
// is 0 nothing but the day is read. Returns the number of entries written. Every lookup that
// found no record is told to `report` as a warning naming the lesson's SOLUC record and the
// code looked up.
std::size_t writeLessonEntries(data::XmlStreamWriter& out, const ImportTables& tables,
                               const LookupIndexes& indexes, const std::string& teacherAbbreviation,
                               Diagnostics& report);

}  // namespace thq::importer
