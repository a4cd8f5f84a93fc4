// th_fault_runner N export DOCUMENT WORKFOLDER
// th_fault_runner N import DOCUMENT WORKFOLDER
// th_fault_runner N repair WORKFOLDER
// Runs an export, an import or a repair of a work folder on the system's files through a
// FaultyFileSystem that ends the process at its N-th mutating call, before the call is made
// (exit code 86, nothing cleaned up, as a kill or a power cut leaves the files). Ends with 0
// when the run finished first, with 1 and the message on stderr when it failed.
#include <cstddef>
#include <iostream>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "export/export_run.hpp"
#include "faulty_file_system.hpp"
#include "import/import_run.hpp"
#include "os/platform_process.hpp"
#include "test_support.hpp"
#include "workfolder/work_folder_repair.hpp"

int main(int argc, char** argv) {
    using namespace thq;
    const std::vector<std::string> args = platform::programArguments(argc, argv);
    const bool withDocument = args.size() == 4 && (args[1] == "export" || args[1] == "import");
    if (!withDocument && !(args.size() == 3 && args[1] == "repair")) {
        std::cerr << "uso: th_fault_runner N export|import DOCUMENTO CARPETA | N repair CARPETA\n";
        return 2;
    }
    test::FaultyFileSystem files;
    files.stopAtNthCall(static_cast<std::size_t>(std::stoull(args[0])));
    try {
        if (args[1] == "repair") {
            exporter::repairWorkFolder(files, test::fromUtf8(args[2]));
        } else if (args[1] == "export") {
            exporter::ExportOptions options;
            options.files = &files;
            exporter::runExport(test::fromUtf8(args[2]), test::fromUtf8(args[3]), options);
        } else {
            importer::ImportOptions options;
            options.files = &files;
            importer::runImport(test::fromUtf8(args[2]), test::fromUtf8(args[3]), options);
        }
    } catch (const Error& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
    return 0;
}
