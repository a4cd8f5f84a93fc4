#include "import/import_run.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"
#include "dbase/code_pages.hpp"
#include "dbase/dbf_table.hpp"
#include "import/import_guards.hpp"
#include "import/lesson_entries.hpp"
#include "import/lookup_indexes.hpp"
#include "import/result_check.hpp"
#include "os/platform_file.hpp"
#include "os/reserved_names.hpp"
#include "workfolder/table_layouts.hpp"
#include "workfolder/work_folder.hpp"
#include "workfolder/work_folder_repair.hpp"
#include "xml/document_reader.hpp"
#include "xml/xml_document.hpp"
#include "xml/xml_stream_writer.hpp"

namespace thq::importer {
namespace {

using data::WorkTable;

// The table components in the order the run opens (and closes) them: the order in which it
// takes their locks.
constexpr std::array kOpeningOrder = {
    WorkTable::Soluc,     WorkTable::Grupost,    WorkTable::Cursost,
    WorkTable::Proft,     WorkTable::Aulat,      WorkTable::Asignomt,
    WorkTable::Asignomt2, WorkTable::Diashorast, WorkTable::Asigt};

// The order lists each table of kWorkTables that the import reads (SOLUC among them) once,
// and no other.
consteval bool opensTheImportedTables() {
    for (std::size_t i = 0; i < kOpeningOrder.size(); ++i) {
        if (!data::workTable(kOpeningOrder[i]).imported) return false;
        for (std::size_t j = 0; j < i; ++j) {
            if (kOpeningOrder[j] == kOpeningOrder[i]) return false;
        }
    }
    for (const auto& entry : data::kWorkTables) {
        if (entry.imported && std::ranges::find(kOpeningOrder, entry.table) == kOpeningOrder.end())
            return false;
    }
    return std::ranges::find(kOpeningOrder, WorkTable::Soluc) != kOpeningOrder.end();
}
static_assert(opensTheImportedTables(),
              "each table of kWorkTables that the import reads needs its place in kOpeningOrder");

// Holds the nine tables open for reading, with read access only (a read-only SOLUC, share or
// mount will do) and a reader's lock, so no program writes them while the run reads; closes
// them in opening order when done, also when the run fails, so no table stays held against
// the timetable program.
class TableComponents {
public:
    TableComponents(platform::FileSystem& files, const std::filesystem::path& workFolder) {
        for (std::size_t i = 0; i < kOpeningOrder.size(); ++i) {
            tables_[i] = std::make_unique<data::DbfTable>(
                files, data::tableFile(workFolder, kOpeningOrder[i]));
        }
    }
    ~TableComponents() { closeAll(); }
    TableComponents(const TableComponents&) = delete;
    TableComponents& operator=(const TableComponents&) = delete;

    void openAll() {
        for (std::size_t i = 0; i < kOpeningOrder.size(); ++i) {
            namingMemoryUse("leer la tabla " + std::string(data::layoutOf(kOpeningOrder[i]).name),
                            [&] { tables_[i]->open(data::OpenMode::ReadOnly); });
        }
    }
    void closeAll() noexcept {
        for (auto& table : tables_) {
            try {
                table->close();
            } catch (...) {
            }
        }
    }
    // A reader of a table the run holds; a table it does not hold does not compile.
    template <WorkTable Table>
    data::WorkTableReader<Table> reader() {
        static_assert(std::ranges::find(kOpeningOrder, Table) != kOpeningOrder.end(),
                      "the import reads only the tables it holds (kOpeningOrder)");
        return data::WorkTableReader<Table>((*this)[Table]);
    }
    data::DbfTable& operator[](WorkTable which) {
        for (std::size_t i = 0; i < kOpeningOrder.size(); ++i) {
            if (kOpeningOrder[i] == which) return *tables_[i];
        }
        throw std::logic_error("table not held");
    }

private:
    std::array<std::unique_ptr<data::DbfTable>, kOpeningOrder.size()> tables_;
};

// The result's SALIDAS and its content are in no namespace: under a root in a default
// namespace they would fall into it, and a SALIDAS in a namespace is not the one replaced.
void refuseNamespace(const std::string& name, const std::optional<std::string>& uri, long line,
                     const std::filesystem::path& path) {
    if (uri) {
        throw Error(ErrorKind::Document,
                    fileMessage(platform::displayPath(path),
                                "el elemento <" + name + "> (línea " + std::to_string(line) +
                                    ") está en el espacio de nombres «" + *uri +
                                    "»: el documento que se importa no usa espacios de nombres"));
    }
}

void requireOldOutputs(const data::XmlOutline& outline, const std::filesystem::path& path) {
    if (outline.rootName.empty())
        throw Error(ErrorKind::Document, fileMessage(platform::displayPath(path),
                                                     "el documento no tiene elemento raíz"));
    refuseNamespace(outline.rootName, outline.rootNamespace, outline.rootLine, path);
    if (!outline.hasChild) {
        throw Error(ErrorKind::Document, fileMessage(platform::displayPath(path),
                                                     "el elemento raíz <" + outline.rootName +
                                                         "> no tiene elemento <SALIDAS>"));
    }
    refuseNamespace("SALIDAS", outline.childNamespace, outline.childLine, path);
    if (outline.childCount > 1) {
        throw Error(ErrorKind::Document,
                    fileMessage(platform::displayPath(path),
                                "el elemento raíz <" + outline.rootName + "> tiene " +
                                    std::to_string(outline.childCount) +
                                    " elementos <SALIDAS>: un documento solo puede tener uno"));
    }
}

void writeStatusBlock(data::XmlStreamWriter& out, std::size_t teacherCount) {
    out.startElement("ERROR");
    writeDataItem(out, "CN_ERROR", "0");
    writeDataItem(out, "TE_ERROR", "Servicio finalizado Correctamente");
    writeDataItem(out, "REGISTROS RECUPERADOS", std::to_string(teacherCount));
    out.endElement("ERROR");
}

// Lessons whose teacher no PROFT record carries appear in no teacher block at all. Only the
// day of their records is read, to tell lessons from records without a day; a day that does
// not read as a number is noted as such, never an error of the run.
void reportLessonsOfUnknownTeachers(const data::WorkTableReader<WorkTable::Soluc>& soluc,
                                    const LookupIndexes& indexes,
                                    const std::unordered_set<std::string>& teacherCodes,
                                    Diagnostics& report) {
    std::vector<std::pair<std::size_t, std::string>> lost;
    for (const auto& [teacher, records] : indexes.lessonsByTeacher) {
        if (teacherCodes.count(teacher) != 0) continue;
        for (const std::size_t record : records) lost.emplace_back(record, teacher);
    }
    std::sort(lost.begin(), lost.end());
    for (const auto& [record, teacher] : lost) {
        soluc.table().goTo(record);
        std::string day;
        try {
            if (hasNoDay(soluc)) continue;
        } catch (const Error& error) {
            day = " (su DIA no es un número: " + std::string(error.what()) + ")";
        }
        report.add(Severity::Warning, "SOLUC", record + 1,
                   "el profesor " + text::quoted(text::cp1252ToUtf8(teacher)) +
                       " no está en PROFT: la lección no aparece en el resultado" + day,
                   "registro");
    }
}

// A SOLUC whose header names no code page reads as Windows-1252. Written in DOS code page
// 850, its codes with Ñ or º then find no record. When the codes that failed (only those, and
// only those with a character beyond ASCII) would find one read as code page 850, that is
// said once; the lessons stay reported one by one.
void reportUnmarkedCodePage(const ImportTables& tables, const LookupIndexes& indexes,
                            const std::unordered_set<std::string>& teacherCodes,
                            const std::function<void(const std::string&)>& notice,
                            Diagnostics& report) {
    const auto& soluc = tables.soluc;
    if (soluc.table().languageDriver() != 0) return;
    const text::CodePage dos = text::CodePage::ofLanguageDriver(0x02);
    auto beyondAscii = [](const std::string& code) {
        return std::any_of(code.begin(), code.end(),
                           [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    };
    auto asDos = [&](const std::string& code) {
        bool lost = false;
        return dos.toCp1252(code, lost);
    };
    std::size_t lessons = 0;
    std::string example;
    auto found = [&](const std::string& code) {
        ++lessons;
        if (example.empty()) example = code;
    };
    // A record without a day is no lesson; one whose day does not read counts as one.
    auto isLesson = [&](std::size_t record) {
        soluc.table().goTo(record);
        try {
            return soluc.integer(data::SOLUC::DIA) != 0;
        } catch (const Error&) {
            return true;
        }
    };
    // Teachers that PROFT lacks.
    for (const auto& [teacher, records] : indexes.lessonsByTeacher) {
        if (teacherCodes.count(teacher) != 0 || !beyondAscii(teacher)) continue;
        if (teacherCodes.count(asDos(teacher)) == 0) continue;
        for (const std::size_t record : records) {
            if (isLesson(record)) found(teacher);
        }
    }
    // Groups, rooms and activities of the lessons whose teacher was found.
    auto missesButDosFinds = [&](const RecordIndex& index, const std::string& code) {
        return beyondAscii(code) && !index.contains(code) && index.contains(asDos(code));
    };
    for (const auto& teacher : teacherCodes) {
        const RecordRuns* lessonsOf = indexes.lessonsByTeacher.find(teacher);
        if (lessonsOf == nullptr) continue;
        for (const std::size_t record : *lessonsOf) {
            using Field = data::TableField<WorkTable::Soluc>;
            try {
                if (!isLesson(record)) continue;
                // A subject is looked up with its group.
                const std::string subject = soluc.text(data::SOLUC::ASIG);
                const std::string group = soluc.text(data::SOLUC::CODGRUPO);
                if ((beyondAscii(subject) || beyondAscii(group)) &&
                    !indexes.assignmentByKey.contains(pairKey(subject, group)) &&
                    indexes.assignmentByKey.contains(pairKey(asDos(subject), asDos(group)))) {
                    found(beyondAscii(subject) ? subject : group);
                    continue;
                }
                for (const auto& [index, field] : {std::pair<const RecordIndex*, Field>{
                                                       &indexes.groupByCode, data::SOLUC::CODGRUPO},
                                                   {&indexes.roomByCode, data::SOLUC::AULA},
                                                   {&indexes.taskByCode, data::SOLUC::TAREA}}) {
                    const std::string code = soluc.text(field);
                    if (missesButDosFinds(*index, code)) {
                        found(code);
                        break;
                    }
                }
            } catch (const Error&) {
                // A record that does not read was reported as the lesson was written.
            }
        }
    }
    if (lessons == 0) return;
    const std::string problem =
        "SOLUC parece estar en la página de códigos 850 sin marcarlo; se ha leído como "
        "Windows-1252 y " +
        std::to_string(lessons) + (lessons == 1 ? " lección" : " lecciones") +
        " con códigos como " + text::quoted(text::cp1252ToUtf8(example)) +
        " no encuentran su registro, que sí encontrarían leídas en la página 850. Haga que "
        "el programa de horarios guarde SOLUC en Windows-1252 o con su página de códigos "
        "marcada en la cabecera, y vuelva a importar";
    if (notice) notice(problem);
    report.add(Severity::Warning, "SOLUC", 0, problem, "registro");
}

// Notes in the report a text of table `name` read with characters that Windows-1252 lacks.
void reportLossyText(Diagnostics& report, const std::string& name, const data::LossyText& lossy) {
    report.add(Severity::Warning, name, lossy.recordNumber + 1,
               "el campo " + text::cp1252ToUtf8(lossy.field) + " " + text::quoted(lossy.original) +
                   " tiene caracteres que Windows-1252 no tiene y se lee como " +
                   text::quoted(text::cp1252ToUtf8(lossy.read)),
               "registro");
}

// Hands `heard` every text of the tables read with characters that Windows-1252 lacks, with
// its table's name.
template <typename Heard>
void listenForLossyTexts(TableComponents& tables, Heard heard) {
    for (const WorkTable which : kOpeningOrder) {
        const std::string name(data::layoutOf(which).name);
        tables[which].setLossyTextListener(
            [heard, name](const data::LossyText& lossy) { heard(name, lossy); });
    }
}

// Notes in the report every text read with characters that Windows-1252 lacks.
void reportLossyTexts(TableComponents& tables, Diagnostics& report) {
    listenForLossyTexts(tables, [&report](const std::string& name, const data::LossyText& lossy) {
        reportLossyText(report, name, lossy);
    });
}

// The lookup indexes, built on a thread of their own while the run reads the document: the
// two take about as long at any size, and neither needs the other. The building has the
// tables to itself until wait(). What it meets is told where the result's writing asks for
// the indexes, as if they were built there: the texts Windows-1252 lacks, in the order they
// were read, then its failure if it failed. Where no thread can be had, the indexes are built
// there and then.
class IndexBuilding {
public:
    IndexBuilding(TableComponents& tables, const ImportTables& components, Diagnostics& report)
        : tables_(tables), report_(report) {
        if (report_.recording()) {
            listenForLossyTexts(tables_,
                                [this](const std::string& name, const data::LossyText& lossy) {
                                    lossy_.emplace_back(name, lossy);
                                });
        }
        try {
            thread_ = std::thread([this, &components] {
                try {
                    indexes_ = buildLookupIndexes(components);
                } catch (...) {
                    failure_ = std::current_exception();
                }
            });
        } catch (const std::system_error&) {
            if (report_.recording()) reportLossyTexts(tables_, report_);
            components_ = &components;
        }
    }
    // A run that fails before wait() reads no table again.
    ~IndexBuilding() {
        if (!thread_.joinable()) return;
        thread_.join();
        for (const WorkTable which : kOpeningOrder) tables_[which].setLossyTextListener(nullptr);
    }
    IndexBuilding(const IndexBuilding&) = delete;
    IndexBuilding& operator=(const IndexBuilding&) = delete;

    // Waits for the building to end; the tables are the run's again.
    void wait() {
        if (!thread_.joinable()) return;
        thread_.join();
        if (report_.recording()) reportLossyTexts(tables_, report_);
    }

    // The indexes (once), after telling what the building met; throws what it threw.
    LookupIndexes take() {
        if (components_ != nullptr) return buildLookupIndexes(*components_);
        wait();
        for (const auto& [name, lossy] : lossy_) reportLossyText(report_, name, lossy);
        lossy_.clear();
        if (failure_) std::rethrow_exception(failure_);
        return std::move(indexes_);
    }

private:
    TableComponents& tables_;
    Diagnostics& report_;
    const ImportTables* components_ = nullptr;  // set when built by take() itself
    std::thread thread_;
    // The building's side, until it ends.
    LookupIndexes indexes_;
    std::exception_ptr failure_;
    std::vector<std::pair<std::string, data::LossyText>> lossy_;
};

// What the user should know about the tables as files: records past a header's count (said
// on the notice too, as they are not read) and deletion flags neither blank nor '*'.
void reportTableFiles(TableComponents& tables,
                      const std::function<void(const std::string&)>& notice, Diagnostics& report) {
    for (const WorkTable which : kOpeningOrder) {
        const std::string name(data::layoutOf(which).name);
        const data::DbfTable& table = tables[which];
        if (auto problem = data::uncountedRecordsProblem(table)) {
            if (notice) notice(platform::displayPath(table.path()) + ": " + *problem);
            report.add(Severity::Warning, name, 0, *problem, "registro");
        }
        if (!report.recording()) continue;
        for (const auto& [record, flag] : table.unusualDeletionFlags()) {
            report.add(Severity::Warning, name, record + 1, data::unusualDeletionFlagProblem(flag),
                       "registro");
        }
    }
}

// What goes to the result file, gathered into pieces of a megabyte: few writes however the
// result is made up, and a small result is written at once.
class ResultOutput {
public:
    ResultOutput(platform::StagedFile& file, const ImportOptions::WriteFault& fault,
                 ResultCheck& check)
        : file_(file), fault_(fault), check_(check) {}
    void write(std::string_view bytes) {
        if (buffer_.size() + bytes.size() > kPiece) flush();
        if (bytes.size() >= kPiece) {
            append(bytes);
        } else {
            buffer_.append(bytes);
        }
    }
    void flush() {
        if (!buffer_.empty()) append(buffer_);
        buffer_.clear();
    }

private:
    void append(std::string_view bytes) {
        if (!fault_) {
            file_.append(bytes);
        } else {
            std::string piece(bytes);
            fault_(file_.size(), piece);
            file_.append(piece);
        }
        check_.readBack(file_.size());
    }

    static constexpr std::size_t kPiece = 1 << 20;
    platform::StagedFile& file_;
    const ImportOptions::WriteFault& fault_;
    ResultCheck& check_;
    std::string buffer_;
};

// Writes the result document: the document's own bytes with its first SALIDAS left out and a
// new one written before the document element's end tag, holding the status block and one
// block per PROFT teacher with the teacher's lessons. The new elements are written in the
// document's encoding as they are made, teacher by teacher, so that the result never has to
// be held whole. Returns how many bytes the new SALIDAS took.
std::uint64_t writeResult(const data::XmlOutline& document, ResultOutput& output,
                          const ImportTables& tables, IndexBuilding& indexing,
                          const ImportOptions& options, Diagnostics& report, ImportResult& result) {
    const std::string_view bytes = document.bytes;
    output.write(bytes.substr(0, document.childBegin));
    output.write(bytes.substr(document.childEnd, document.rootEnd - document.childEnd));

    const LookupIndexes indexes = indexing.take();

    std::uint64_t written = 0;
    data::XmlStreamWriter out(document.encoding, [&](std::string_view encoded) {
        written += encoded.size();
        output.write(encoded);
    });
    const auto& teachers = tables.proft;
    data::DbfTable& teacherTable = teachers.table();
    out.startElement("SALIDAS");
    writeStatusBlock(out, teacherTable.recordCount());
    std::size_t counter = 1;
    std::unordered_set<std::string> teacherCodes;
    for (teacherTable.first(); !teacherTable.eof(); teacherTable.next()) {
        out.startElement("listasal", "seq", "EMP_" + std::to_string(counter++));
        writeTeacherItems(out, teachers);
        const std::string abbreviation = teachers.text(data::PROFT::ABREV);
        const std::size_t entries = writeLessonEntries(out, tables, indexes, abbreviation, report);
        out.endElement("listasal");
        result.lessons += entries;
        teacherCodes.insert(abbreviation);
        if (entries == 0) {
            // A teacher on leave, or with duties the timetable does not hold: a fact.
            report.inform("PROFT", teacherTable.currentRecordNumber() + 1,
                          "el profesor " + text::quoted(text::cp1252ToUtf8(abbreviation)) +
                              " no tiene lecciones",
                          "registro", "profesor sin lecciones");
        }
    }
    out.endElement("SALIDAS");
    out.flush();
    output.write(bytes.substr(document.rootEnd));
    output.flush();
    result.teachers = counter - 1;
    if (report.recording())
        reportLessonsOfUnknownTeachers(tables.soluc, indexes, teacherCodes, report);
    reportUnmarkedCodePage(tables, indexes, teacherCodes, options.notice, report);
    return written;
}

}  // namespace

std::filesystem::path resultPathFor(const std::filesystem::path& document) {
    // Joined as native paths: the file name never passes through a narrow code page, which
    // on Windows would fail or mangle names outside it.
    std::filesystem::path name("ResultadoHoralis");
    name += document.filename();
    return document.parent_path() / name;
}

namespace {

// True when both paths lead to one file, or would once it is made: the same file reached
// through links, hard links or a relative path, or the same name once resolved.
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code error;
    if (std::filesystem::equivalent(a, b, error)) return true;
    const auto resolvedA = std::filesystem::weakly_canonical(a, error);
    if (error) return false;
    const auto resolvedB = std::filesystem::weakly_canonical(b, error);
    return !error && resolvedA == resolvedB;
}

// A save that a killed run left half done beside the result: our temporary files, and those
// of earlier versions of this program, which were named after the result.
bool isAbandonedSaveName(const std::string& name, const std::string& resultName) {
    if (platform::isTemporaryFileName(name)) return true;
    const std::string earlier = "." + resultName + ".tmp-";
    if (!name.starts_with(earlier) || name.size() != earlier.size() + 10) return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(earlier.size()), name.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); });
}

// Removes what killed saves left in `folder`, leaving alone the files that are being written
// right now. Housekeeping: a folder that cannot be read is left as it is.
void removeAbandonedSaves(platform::FileSystem& files, const std::filesystem::path& folder,
                          const std::string& resultName) {
    try {
        const auto where = folder.empty() ? std::filesystem::path(".") : folder;
        for (const auto& entry : files.listFolder(where)) {
            if (!entry.isFolder && isAbandonedSaveName(entry.name.string(), resultName)) {
                files.removeAbandonedFile(where / entry.name);
            }
        }
    } catch (const Error&) {
    }
}

// The report lists every finding, the warnings before the information.
std::string reportText(const Findings& findings) { return formatText(findings, true); }

}  // namespace

std::optional<std::string> reportOverwrites(const std::filesystem::path& report,
                                            const std::filesystem::path& document,
                                            const std::filesystem::path& workFolder) {
    const std::string shown = platform::displayPath(report);
    if (sameFile(report, document)) return shown + " es el documento";
    if (sameFile(report, resultPathFor(document))) return shown + " es el documento de resultado";
    for (const auto table : kOpeningOrder) {
        const std::string name(data::layoutOf(table).name);
        if (sameFile(report, data::tableFile(workFolder, table))) {
            // A message built once, on the way out of the loop.
            // NOLINTNEXTLINE(performance-inefficient-string-concatenation)
            return shown + " es la tabla " + name;
        }
        if (sameFile(report, data::indexFile(workFolder, table))) {
            // NOLINTNEXTLINE(performance-inefficient-string-concatenation)
            return shown + " es el índice de la tabla " + name;
        }
        for (const char* extension : {".DBT", ".dbt", ".FPT", ".fpt"}) {
            auto memo = data::tableFile(workFolder, table);
            memo.replace_extension(extension);
            if (sameFile(report, memo)) {
                // NOLINTNEXTLINE(performance-inefficient-string-concatenation)
                return shown + " es el archivo de memos de la tabla " + name;
            }
        }
    }
    // Any table, index or memo file of the work folder, whoever it belongs to.
    std::error_code error;
    std::error_code folderError;
    const auto resolved = std::filesystem::weakly_canonical(report, error);
    const auto folder = std::filesystem::weakly_canonical(workFolder, folderError);
    const std::string extension = text::upperAscii(data::utf8Of(resolved.extension()));
    if (!error && !folderError && resolved.parent_path() == folder &&
        (extension == ".DBF" || extension == ".MDX" || extension == ".DBT" ||
         extension == ".FPT")) {
        return shown + " es un archivo de tablas de la carpeta de trabajo";
    }
    // Our own names, wherever they are: the next run would take the report for a leftover of
    // ours, or a plan.
    if (data::isReservedName(data::utf8Of(report.filename())) ||
        (!error && data::isReservedName(data::utf8Of(resolved.filename())))) {
        return shown + " lleva un nombre reservado para los archivos de esta aplicación (" +
               std::string(data::kReservedPrefix) + "...)";
    }
    return std::nullopt;
}

ImportResult runImport(const std::filesystem::path& document,
                       const std::filesystem::path& workFolder, Findings* report,
                       const data::XmlLimits& limits) {
    ImportOptions options;
    options.report = report;
    options.limits = limits;
    return runImport(document, workFolder, options);
}

ImportResult runImport(const std::filesystem::path& document,
                       const std::filesystem::path& workFolder, const ImportOptions& options) {
    platform::FileSystem& files =
        options.files != nullptr ? *options.files : platform::systemFileSystem();
    ImportResult result;
    if (!files.fileExists(document)) return result;
    if (options.reportFile) {
        if (auto overwritten = reportOverwrites(*options.reportFile, document, workFolder)) {
            throw Error(ErrorKind::InputOutput,
                        "El informe no puede escribirse en " + *overwritten);
        }
    }
    data::requireWorkFolder(files, workFolder);
    for (const auto& notice : exporter::repairWorkFolder(files, workFolder)) {
        if (options.notice) options.notice(notice);
    }
    result.resultPath = resultPathFor(document);
    const std::string resultName = platform::displayPath(result.resultPath.filename());
    removeAbandonedSaves(files, result.resultPath.parent_path(), resultName);
    if (options.reportFile) {
        removeAbandonedSaves(files, options.reportFile->parent_path(), resultName);
    }

    // The findings are kept when the caller asks for them or a report file is written.
    Findings ownFindings;
    NoDiagnostics noDiagnostics;
    Findings* findings = options.report;
    if (findings == nullptr && options.reportFile) findings = &ownFindings;
    Diagnostics& report =
        findings != nullptr ? static_cast<Diagnostics&>(*findings) : noDiagnostics;

    const InputGuards guards(files, workFolder, options.importAnyway, report);
    TableComponents tables(files, workFolder);
    tables.openAll();
    reportTableFiles(tables, options.notice, report);
    if (report.recording()) reportLossyTexts(tables, report);
    const ImportTables components{
        tables.reader<WorkTable::Soluc>(),      tables.reader<WorkTable::Grupost>(),
        tables.reader<WorkTable::Proft>(),      tables.reader<WorkTable::Aulat>(),
        tables.reader<WorkTable::Asignomt>(),   tables.reader<WorkTable::Asignomt2>(),
        tables.reader<WorkTable::Diashorast>(), tables.reader<WorkTable::Asigt>()};
    requireImportFields(components);
    IndexBuilding indexing(tables, components, report);
    // One reading of the document gives where its SALIDAS stands and the teachers it lists.
    exporter::SchoolDocumentReader teachers({exporter::Section::Profesores});
    auto xml = namingMemoryUse("leer el documento " + platform::displayPath(document), [&] {
        return data::XmlDocument::outline(document, "SALIDAS", options.limits, &teachers);
    });
    indexing.wait();
    guards.checkTeachers(teachers.finish(), components);
    guards.checkSolution(components);
    requireOldOutputs(xml, document);
    platform::StagedFile resultFile(files, result.resultPath);
    ResultCheck check(xml, resultFile, platform::displayPath(result.resultPath));
    ResultOutput output(resultFile, options.writeFault, check);
    const std::uint64_t written = namingMemoryUse("componer el documento de resultado", [&] {
        return writeResult(xml, output, components, indexing, options, report, result);
    });
    tables.closeAll();
    resultFile.finish();
    namingMemoryUse("comprobar el documento de resultado",
                    [&] { check.finish(written, result.teachers); });

    // Both files ready before either replaces anything; the report first, so that the
    // earlier result stays unless the report is in place.
    std::optional<platform::StagedFile> reportFile;
    if (options.reportFile) reportFile.emplace(files, *options.reportFile, reportText(*findings));
    if (reportFile) reportFile->commit();
    resultFile.commit();
    result.outcome = ImportOutcome::Completed;
    return result;
}

}  // namespace thq::importer
