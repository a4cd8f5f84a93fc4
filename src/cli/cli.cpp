#include "cli/cli.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <new>
#include <optional>
#include <ostream>

#include "base/error.hpp"
#include "base/findings.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"
#include "cli/csv_dump.hpp"
#include "dbase/dbf_table.hpp"
#include "export/export_run.hpp"
#include "import/import_run.hpp"
#include "os/platform_file.hpp"
#include "os/platform_process.hpp"
#include "th_version.hpp"
#include "workfolder/work_folder.hpp"
#include "workfolder/work_folder_repair.hpp"

namespace thq::cli {
namespace {

constexpr const char* kCompletedMessage = "Proceso finalizado";
constexpr const char* kMissingMessage = "No existe archivo";

struct Command {
    std::string name;
    std::optional<std::filesystem::path> workFolder;
    std::optional<std::filesystem::path> report;  // import --report FILE
    bool csv = false;                             // check --format csv
    bool importAnyway = false;                    // import --import-anyway
    bool keepCodes = false;                       // export --keep-codes
    bool verbose = false;                         // check --verbose
    data::XmlLimits limits;                       // --max-document-size MB
    std::string operand;
};

// A command line that asks for something wrongly: the message, then the usage text.
Error usageError(const std::string& message) { return {ErrorKind::Usage, message}; }

// The standard output could not take what the run wrote (a full disk, a closed pipe).
struct OutputError {
    int error = 0;  // the errno of the failed write, 0 when unknown
};

// Stops the run as soon as the output has failed: a dump of a large table or a long list of
// findings is not produced for nothing.
void requireOutput(std::ostream& out) {
    if (!out) throw OutputError{errno};
}

// A folder or file name given as an option: empty is a mistake, never "the default".
std::filesystem::path nonEmptyPath(const std::string& text, const std::string& option) {
    if (text.empty()) throw usageError("el nombre tras " + option + " está vacío");
    return data::pathFromUtf8(text);
}

// A whole number of megabytes, 1 to 1048576 (1 TB).
std::uint64_t megabytes(const std::string& text) {
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9' || value > 1048576) throw usageError("tamaño no válido: " + text);
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (text.empty() || value == 0 || value > 1048576)
        throw usageError("tamaño no válido: " + text);
    return value << 20;
}

Command parse(const std::vector<std::string>& args) {
    if (args.empty()) throw usageError("falta la orden");
    Command command;
    command.name = args[0];
    bool operandsOnly = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!operandsOnly && (arg == "-w" || arg == "--work-folder")) {
            if (i + 1 >= args.size()) throw usageError("falta la carpeta tras " + arg);
            command.workFolder = nonEmptyPath(args[++i], arg);
        } else if (!operandsOnly && arg.rfind("--work-folder=", 0) == 0) {
            command.workFolder = nonEmptyPath(arg.substr(14), "--work-folder=");
        } else if (!operandsOnly && arg == "--max-document-size") {
            if (i + 1 >= args.size()) throw usageError("falta el tamaño tras --max-document-size");
            command.limits.maxDocumentBytes = megabytes(args[++i]);
        } else if (!operandsOnly && command.name == "import" && arg == "--report") {
            if (i + 1 >= args.size()) throw usageError("falta el archivo tras --report");
            command.report = nonEmptyPath(args[++i], arg);
        } else if (!operandsOnly && command.name == "import" && arg == "--import-anyway") {
            command.importAnyway = true;
        } else if (!operandsOnly && command.name == "export" && arg == "--keep-codes") {
            command.keepCodes = true;
        } else if (!operandsOnly && command.name == "check" && arg == "--format") {
            if (i + 1 >= args.size()) throw usageError("falta el formato tras --format");
            const std::string& format = args[++i];
            if (format != "csv" && format != "texto")
                throw usageError("formato desconocido: " + format);
            command.csv = format == "csv";
        } else if (!operandsOnly && command.name == "check" && arg == "--verbose") {
            command.verbose = true;
        } else if (!operandsOnly && arg == "--") {
            operandsOnly = true;
        } else if (!operandsOnly && arg.size() > 1 && arg[0] == '-') {
            throw usageError("opción desconocida: " + arg);
        } else if (command.operand.empty()) {
            command.operand = arg;
        } else {
            throw usageError("sobra el argumento: " + arg);
        }
    }
    if (command.operand.empty()) throw usageError("falta el documento o la tabla");
    return command;
}

// The work folder a command uses. An empty HTEMP is a mistake like an empty -w, never "the
// default": the default folder's tables would be replaced without a word.
std::filesystem::path workFolderOf(const Command& command) {
    if (!command.workFolder && platform::environmentIsEmpty("HTEMP")) {
        throw usageError(
            "la variable de entorno HTEMP está vacía: dele el nombre de la carpeta "
            "de trabajo, quítela o use -w CARPETA");
    }
    return data::resolveWorkFolder(command.workFolder);
}

// A table name (PROFT) stands for its file in the work folder; anything naming a file
// (a folder part or a .DBF ending) is taken as a path.
std::filesystem::path dumpTarget(const Command& command) {
    std::filesystem::path operand = data::pathFromUtf8(command.operand);
    const std::string extension = text::upperAscii(data::utf8Of(operand.extension()));
    if (operand.has_parent_path() || extension == ".DBF") return operand;
    const auto workFolder = workFolderOf(command);
    data::requireWorkFolder(platform::systemFileSystem(), workFolder);
    return workFolder / data::pathFromUtf8(command.operand + ".DBF");
}

// What the repair of the work folder has to tell goes to stderr, one notice a line.
std::function<void(const std::string&)> noticesTo(std::ostream& err) {
    return [&err](const std::string& notice) { err << text::noticeLine(notice) << '\n'; };
}

int runExport(const Command& command, std::ostream& out, std::ostream& err) {
    exporter::ExportOptions options;
    options.limits = command.limits;
    options.notice = noticesTo(err);
    if (command.keepCodes) options.keepCodes = exporter::KeepCodes::Yes;
    options.files = &platform::systemFileSystem();
    const auto outcome =
        exporter::runExport(data::pathFromUtf8(command.operand), workFolderOf(command), options);
    if (outcome == exporter::ExportOutcome::MissingDocument) {
        err << kMissingMessage << '\n';
        return kMissingDocument;
    }
    out << kCompletedMessage << '\n';
    return kCompleted;
}

int runImport(const Command& command, std::ostream& out, std::ostream& err) {
    const auto workFolder = workFolderOf(command);
    if (command.report) {
        if (auto overwritten = importer::reportOverwrites(
                *command.report, data::pathFromUtf8(command.operand), workFolder)) {
            throw usageError(
                "el informe de --report no puede escribirse encima de lo que la "
                "importación lee o escribe: " +
                *overwritten);
        }
    }
    // Kept also without --report: their count is said, so that none goes unnoticed.
    Findings report;
    importer::ImportOptions options;
    options.report = &report;
    options.reportFile = command.report;
    options.limits = command.limits;
    options.notice = noticesTo(err);
    options.importAnyway = command.importAnyway;
    options.files = &platform::systemFileSystem();
    const auto result =
        importer::runImport(data::pathFromUtf8(command.operand), workFolder, options);
    if (result.outcome == importer::ImportOutcome::MissingDocument) {
        err << kMissingMessage << '\n';
        return kMissingDocument;
    }
    if (!command.report && !report.empty()) {
        const std::size_t count = report.list().size();
        err << "Aviso: la importación ha encontrado " << count
            << (count == 1 ? " aviso" : " avisos")
            << " (lecciones que no se pudieron traducir del todo, códigos que no están en una "
               "tabla...); --report ARCHIVO los anota uno por línea.\n";
    }
    out << kCompletedMessage << '\n';
    return kCompleted;
}

// Every problem the export would meet, one line each, the summary last.
int runCheck(const Command& command, std::ostream& out, std::ostream& err) {
    // The check reads the work folder only for its codes (named with -w), but it is a run on
    // it like the others: an interrupted export there is put right first. Should that fail,
    // the check goes on.
    const auto workFolder = workFolderOf(command);
    platform::FileSystem& files = platform::systemFileSystem();
    try {
        for (const auto& notice : exporter::repairWorkFolder(files, workFolder)) {
            noticesTo(err)(notice);
        }
    } catch (const Error& error) {
        noticesTo(err)(error.what());
    }
    Findings findings;
    // Named with -w, the work folder's tables are compared with the document's codes.
    std::optional<std::filesystem::path> codesOf;
    if (command.workFolder) codesOf = workFolder;
    if (exporter::checkDocument(data::pathFromUtf8(command.operand), findings, command.limits,
                                codesOf ? &*codesOf : nullptr,
                                files) == exporter::ExportOutcome::MissingDocument) {
        err << kMissingMessage << '\n';
        return kMissingDocument;
    }
    if (command.csv) {
        out << formatCsvHeader() << "\r\n";
        for (const Finding* finding : bySeverity(findings)) {
            out << formatCsvLine(*finding) << "\r\n";
            requireOutput(out);
        }
    } else {
        out << formatText(findings, command.verbose);
    }
    // Information alone is no reason to look: the check ends as for a clean document.
    if (findings.count(Severity::Error) > 0) return kFailed;
    return findings.count(Severity::Warning) == 0 ? kCompleted : kWarningsOnly;
}

int runDump(const Command& command, std::ostream& out, std::ostream& err) {
    const std::filesystem::path target = dumpTarget(command);
    const std::filesystem::path folder = target.parent_path();
    platform::FileSystem& files = platform::systemFileSystem();
    for (const auto& notice : exporter::repairWorkFolder(files, folder.empty() ? "." : folder)) {
        noticesTo(err)(notice);
    }
    data::DbfTable table(files, target);
    table.open(data::OpenMode::ReadOnly);
    const std::string tableName = platform::displayPath(target);
    writeCsv(table, out,
             [&](const std::string& notice) { noticesTo(err)(tableName + ": " + notice); });
    requireOutput(out);
    table.close();
    return kCompleted;
}

int dispatch(const Command& command, std::ostream& out, std::ostream& err) {
    if (command.name == "export") return runExport(command, out, err);
    if (command.name == "import") return runImport(command, out, err);
    if (command.name == "dump") return runDump(command, out, err);
    if (command.name == "check") return runCheck(command, out, err);
    throw usageError("orden desconocida: " + command.name);
}

}  // namespace

std::string usageText() {
    return "Uso:\n"
           "  transhoralis export [-w CARPETA | --work-folder CARPETA] [--keep-codes] DOCUMENTO\n"
           "      Reconstruye las ocho tablas de trabajo del programa de horarios a partir de\n"
           "      un documento XML de Quelva. Con --keep-codes, cada profesor, aula, grupo,\n"
           "      materia y tarea que ya está en las tablas conserva su código, y el de quien\n"
           "      se va queda reservado por si vuelve (solo con tablas del mismo centro).\n"
           "  transhoralis import [-w CARPETA | --work-folder CARPETA] [--report ARCHIVO]\n"
           "                      [--import-anyway] DOCUMENTO\n"
           "      Lee la solución SOLUC con las tablas de trabajo y escribe, junto al documento,\n"
           "      ResultadoHoralis seguido del nombre del documento. Con --report, anota en\n"
           "      ARCHIVO las lecciones que no se pudieron traducir del todo; sin él, dice\n"
           "      cuántas hay. Se niega a importar una solución SOLUC anterior a una\n"
           "      exportación que cambió códigos, o tablas que no son las del documento;\n"
           "      con --import-anyway importa de todos modos y lo anota en el informe.\n"
           "  transhoralis check [-w CARPETA] [--format texto|csv] [--verbose] DOCUMENTO\n"
           "      Hace la exportación aparte, sin tocar la carpeta de trabajo, y enumera todos\n"
           "      los problemas: errores que la pararían, avisos donde un dato cambiaría o\n"
           "      se perdería sin decirlo y notas (hechos normales, contados por clase; la\n"
           "      lista completa con --verbose o en csv). Con -w, avisa también de los\n"
           "      códigos de las tablas de CARPETA que una exportación cambiaría.\n"
           "  transhoralis dump [-w CARPETA | --work-folder CARPETA] TABLA\n"
           "      Muestra una tabla de trabajo (PROFT, ASIGT...) o un archivo .DBF como CSV.\n"
           "  transhoralis --help | --version\n"
           "\n"
           "Carpeta de trabajo: la opción -w; si falta, la variable de entorno HTEMP; si falta,\n"
           "$HOME/HTEMP (C:\\HTEMP en Windows).\n"
           "--max-document-size MB: el mayor documento que se lee (64 MB si no se indica).\n"
           "Código de salida: 0 proceso finalizado, 1 error, 2 uso incorrecto, 3 no existe el\n"
           "documento, 4 (check) solo avisos.\n";
}

namespace {

// What reaches the terminal: the error box's text, with no control character of a value or a
// path let through.
void printError(std::ostream& err, const std::string& message, const std::string& detail = {}) {
    err << text::escapeControls(text::errorBoxText(message)) << '\n';
    if (!detail.empty()) err << text::escapeControls(detail) << '\n';
}

int outputFailed(std::ostream& err, int error) {
    // A reader that stopped early (| head) is no failure to speak of; a full disk is.
    if (error == EPIPE) return kFailed;
    std::string message = "transhoralis: no se puede escribir la salida";
    if (error != 0) message += ": " + platform::errnoText(error);
    printError(err, message);
    return kFailed;
}

int runCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h" || args[0] == "help")) {
        out << usageText();
        return kCompleted;
    }
    if (args.size() == 1 && (args[0] == "--version" || args[0] == "-V")) {
        out << "transhoralis (TransHoralisQuelva) " TH_VERSION "\n";
        return kCompleted;
    }
    try {
        return dispatch(parse(args), out, err);
    } catch (const OutputError&) {
        throw;
    } catch (const Error& error) {
        if (error.kind() == ErrorKind::Usage) {
            err << "transhoralis: " << text::escapeControls(error.what()) << "\n\n" << usageText();
            return kUsage;
        }
        printError(err, error.what(), error.detail());
        if (error.kind() == ErrorKind::Mismatch) {
            err << "Para importar de todos modos, repita la orden con --import-anyway.\n";
        }
        return kFailed;
    } catch (const std::bad_alloc&) {
        printError(err, "No hay memoria suficiente para terminar la orden");
        return kFailed;
    } catch (const std::exception& error) {
        printError(err, error.what());
        return kFailed;
    }
}

}  // namespace

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    int code = kFailed;
    try {
        code = runCommand(args, out, err);
        errno = 0;
        out.flush();
        requireOutput(out);
    } catch (const OutputError& failure) {
        return outputFailed(err, failure.error);
    }
    return code;
}

}  // namespace thq::cli
