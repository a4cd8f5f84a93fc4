#include "app/controller/form_controller.hpp"

#include <exception>
#include <optional>
#include <system_error>

#include "app/controller/status_file.hpp"
#include "base/error.hpp"
#include "base/findings.hpp"
#include "base/text.hpp"
#include "import/import_run.hpp"

namespace thq::app {
namespace {

// The wait cursor for as long as a run's steps work. It goes back to the default before
// any box that ends the run: before "Proceso finalizado", and before the error box too, as
// a failed run leaves nothing working and a busy cursor over an idle window would say
// otherwise.
class BusyCursor {
public:
    explicit BusyCursor(FormView& view) : view_(view) { view_.setBusyCursor(true); }
    ~BusyCursor() { view_.setBusyCursor(false); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    FormView& view_;
};

}  // namespace

std::string keepCodesQuestion(const exporter::MovedCodes& moved) {
    return "Esta exportación cambia " + std::to_string(moved.count) +
           (moved.count == 1 ? " código (" : " códigos (") + moved.kinds +
           "). ¿Conservar los códigos anteriores?\n\n"
           "Sí: cada uno conserva su código (recomendado cuando ya hay un horario hecho con las "
           "tablas anteriores).\n"
           "No: los códigos que da el documento.";
}

FormController::FormController(FormSettings settings, FormView& view, DocumentChooser& chooser,
                               MessagePresenter& messages)
    : settings_(std::move(settings)), view_(view), chooser_(chooser), messages_(messages) {}

void FormController::FormCreate() {
    transformStatus_ = 0;
    try {
        // Throws the conversion error for a handle that is not hexadecimal: the window then
        // stays stand-alone with its border, and closing writes nothing.
        const std::optional<std::uint32_t> host = hostWindowOf(settings_.parameters);
        if (!host) return;
        const EmbedResult result = view_.embedInHost(*host);
        embedded_ = result.embedded;
        if (!result.embedded && !result.problem.empty()) showError(result.problem, {});
        // Hosted all the same when the window system could not embed: the timetable program
        // waits for the status either way.
        launchParamCount_ = static_cast<std::int32_t>(settings_.parameters.size());
    } catch (const Error& error) {
        showError(error.what(), error.detail());
    }
}

void FormController::FormShow() {
    // The parameters are counted again: a handle that did not convert still runs.
    const Direction run = requestedRun(settings_.parameters);
    if (run == Direction::Import) BImportarClick();
    if (run == Direction::Export) BExportarClick();
}

void FormController::FormClose() {
    if (closed_) return;
    closed_ = true;
    if (isHosted()) {
        try {
            writeTransformStatus(statusFilePath(settings_.executableFolder), transformStatus_);
        } catch (const Error& error) {
            // Reported, but the program still ends: a window that cannot close would leave
            // the timetable program waiting for ever.
            showError(error.what(), error.detail());
        }
    }
    view_.endProgram();
}

void FormController::BExportarClick() { run(Direction::Export); }
void FormController::BImportarClick() { run(Direction::Import); }

void FormController::Button1Click() {
    if (settings_.help == nullptr) return;
    settings_.help->setApplicationHelpFile(kHelpFile);
    settings_.help->setWindowHandle(view_.nativeHandle());
    settings_.help->showTableOfContents();
}

void FormController::F1Help(int context) {
    if (settings_.help == nullptr) return;
    settings_.help->setWindowHandle(view_.nativeHandle());
    settings_.help->showContext(context, settings_.help->applicationHelpFile());
}

void FormController::reportProblem(const std::string& message, const std::string& detail) {
    showError(message, detail);
}

// The import; when its inputs do not belong together, the user is asked whether to go on.
// Nothing when the user chose not to: the question was the run's last word.
std::optional<bool> FormController::runImport() {
    for (bool anyway = false;; anyway = true) {
        Findings findings;
        importer::ImportOptions options;
        options.report = &findings;
        options.notice = [this](const std::string& notice) {
            runMessages_.push_back(text::noticeLine(notice));
        };
        options.importAnyway = anyway;
        options.files = &platform::systemFileSystem();
        std::optional<Error> refused;
        try {
            BusyCursor busy(view_);
            view_.repaintNow();
            const bool completed =
                importer::runImport(currentDocumentPath_, settings_.workFolder, options).outcome ==
                importer::ImportOutcome::Completed;
            for (const auto& finding : findings.list()) runMessages_.push_back(formatLine(finding));
            return completed;
        } catch (const Error& error) {
            if (anyway || error.kind() != ErrorKind::Mismatch) throw;
            refused = error;
        }
        // Asked with the default cursor, as the boxes are.
        runMessages_.clear();
        if (!messages_.ask(text::errorBoxText(refused->what()) + "\n\n¿Importar de todos modos?",
                           refused->detail())) {
            return std::nullopt;
        }
    }
}

void FormController::run(Direction direction) {
    // A cancelled chooser runs on the document confirmed last, if any.
    if (auto chosen = chooser_.choose()) currentDocumentPath_ = std::move(*chosen);
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(currentDocumentPath_, ignored)) {
        missingDocument();
        return;
    }
    runMessages_.clear();
    // Every notice of the run is kept for the box that ends it, as the command line prints it.
    auto keep = [this, forward = settings_.exportOptions.notice](const std::string& notice) {
        runMessages_.push_back(text::noticeLine(notice));
        if (forward) forward(notice);
    };
    bool completed = false;
    try {
        if (direction == Direction::Export) {
            exporter::ExportOptions options = settings_.exportOptions;
            options.notice = keep;
            options.files = &platform::systemFileSystem();
            if (options.keepCodes == exporter::KeepCodes::No) {
                options.keepCodes = exporter::KeepCodes::Ask;
            }
            options.askKeepCodes = [this](const exporter::MovedCodes& moved) {
                // Asked with the default cursor, as the boxes are; the run then goes on.
                view_.setBusyCursor(false);
                const bool yes = messages_.ask(keepCodesQuestion(moved), {});
                view_.setBusyCursor(true);
                return yes;
            };
            BusyCursor busy(view_);
            view_.repaintNow();
            completed = exporter::runExport(currentDocumentPath_, settings_.workFolder, options) ==
                        exporter::ExportOutcome::Completed;
        } else {
            const auto imported = runImport();
            if (!imported) return;  // the user chose not to import: the status stays
            completed = *imported;
        }
    } catch (const Error& error) {
        // The run stops where it stands; the window stays open, also in hosted mode, and the
        // status keeps its value.
        messages_.showError(withRunMessages(text::errorBoxText(error.what())), error.detail());
        return;
    } catch (const std::exception& error) {
        messages_.showError(withRunMessages(text::errorBoxText(error.what())), {});
        return;
    }
    if (!completed) {  // the document went away after the test above
        missingDocument();
        return;
    }
    transformStatus_ = 1;
    if (runMessages_.empty()) {
        messages_.showMessage(kCompletedMessage);
    } else {
        const std::size_t count = runMessages_.size();
        messages_.showMessageWithList(std::string(kCompletedMessage) + "\n\n" +
                                          std::to_string(count) +
                                          (count == 1 ? " aviso:" : " avisos:"),
                                      runMessages_);
    }
    if (isHosted()) view_.closeWindow();
}

void FormController::missingDocument() {
    messages_.showMessage(kMissingMessage);
    // Stand-alone, the status stays as it was: only the timetable program reads it.
    if (isHosted()) {
        transformStatus_ = -1;
        view_.closeWindow();
    }
}

void FormController::showError(const std::string& message, const std::string& detail) {
    messages_.showError(text::errorBoxText(message), detail);
}

std::string FormController::withRunMessages(const std::string& text) const {
    if (runMessages_.empty()) return text;
    std::string shown = text + '\n';
    for (const auto& line : runMessages_) shown += '\n' + line;
    return shown;
}

}  // namespace thq::app
