// horalia-demo-soluc [-w CARPETA]: writes a demo SOLUC.DBF from the work tables.
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"
#include "demo_soluc/demo_solution.hpp"
#include "os/platform_process.hpp"
#include "workfolder/work_folder.hpp"

int main(int argc, char** argv) {
    const thq::platform::ConsoleOutput console;
    const std::vector<std::string> args = thq::platform::programArguments(argc, argv);
    std::optional<std::filesystem::path> folder;
    // Only -w or --work-folder followed by a value is accepted. Any other argument, or a -w at the
    // end with nothing after it, prints the usage and ends the program.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if ((arg == "-w" || arg == "--work-folder") && i + 1 < args.size()) {
            folder = thq::data::pathFromUtf8(args[++i]);
        } else {
            std::cerr << "Uso: horalia-demo-soluc [-w CARPETA]\n"
                         "Escribe en la carpeta de trabajo un SOLUC.DBF de demostración a partir\n"
                         "de las tablas que ha dejado la exportación.\n";
            // --help exits with 0; any other unexpected argument exits with 2.
            return arg == "--help" ? 0 : 2;
        }
    }
    try {
        // folder stays empty when no -w is given, and is passed on as it is.
        const auto workFolder = thq::data::resolveWorkFolder(folder);
        const auto solution =
            thq::demo::writeDemoSolution(thq::platform::systemFileSystem(), workFolder);
        std::cout << "SOLUC.DBF: " << solution.lessons << " lecciones con día y hora, "
                  << solution.unscheduled << " sin día\n";
        return 0;
    } catch (const thq::Error& error) {
        std::cerr << thq::text::errorBoxText(error.what()) << '\n';
        return 1;
    }
}
