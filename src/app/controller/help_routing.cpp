/*
 * Each request first passes a gate (not shut down, a ".chm" name), then call() turns it into one
 * HtmlHelpCall for the backend that installHelpRouting set. shutdown() sends CloseAll once, and
 * the destructor runs it too, so help windows are closed even without an explicit call. Every
 * request after that returns at once.
 */
#include "app/controller/help_routing.hpp"

#include <utility>

#include "base/text.hpp"

namespace thq::app::help {

bool isChmFile(std::string_view fileName) {
    // The last "." decides: "a.b.CHM" gives ".CHM", which lowers to ".chm" and passes. "chm" has
    // no "." and fails.
    const auto dot = fileName.rfind('.');
    if (dot == std::string_view::npos) return false;
    return text::lowerAscii(fileName.substr(dot)) == ".chm";
}

HelpSystem::HelpSystem(std::filesystem::path executableFolder)
    : executableFolder_(std::move(executableFolder)) {}

HelpSystem::~HelpSystem() { shutdown(); }

std::string HelpSystem::helpFileOf(const std::string& requestFile) const {
    // The request's own file wins. With both files empty the result is empty, which the ".chm"
    // test rejects.
    const std::string& file = requestFile.empty() ? applicationHelpFile_ : requestFile;
    if (file.empty()) return file;
    // The bytes go in as a u8string so the path reads them as UTF-8, not in the local narrow
    // encoding.
    const std::filesystem::path path(std::u8string(file.begin(), file.end()));
    // Any folder part keeps the name as given. A bare "ayuda.chm" becomes the executable's folder
    // joined with "ayuda.chm".
    if (path.has_parent_path()) return file;
    const auto full = (executableFolder_ / path).u8string();
    return std::string(full.begin(), full.end());
}

void HelpSystem::call(const std::string& file, HtmlHelpCommand command, std::uint32_t number) {
    // Without a backend every request does nothing.
    if (!backend_) return;
    HtmlHelpCall htmlCall;
    htmlCall.command = command;
    htmlCall.number = number;
    // CloseAll carries no window and no file, so both stay at their defaults of 0 and empty.
    if (command != HtmlHelpCommand::CloseAll) {
        htmlCall.window = window_;
        htmlCall.file = file;
    }
    backend_->htmlHelp(htmlCall);
}

void HelpSystem::showTableOfContents() {
    if (shutDown_) return;
    const std::string file = helpFileOf({});
    // Here the completed file is tested; an empty application file fails and nothing is sent.
    if (isChmFile(file)) call(file, HtmlHelpCommand::DisplayToc, 0);
}

void HelpSystem::showContext(int context, const std::string& helpFile) {
    // The request's own file decides, before it is completed with the folder.
    if (shutDown_ || !isChmFile(helpFile)) return;
    call(helpFileOf(helpFile), HtmlHelpCommand::HelpContext, static_cast<std::uint32_t>(context));
}

void HelpSystem::shutdown() {
    if (shutDown_) return;
    // The flag is set before the call, so the destructor's later shutdown() returns at once and
    // CloseAll goes out at most once.
    shutDown_ = true;
    call({}, HtmlHelpCommand::CloseAll, 0);
}

void installHelpRouting(HelpSystem& system, std::shared_ptr<HtmlHelpBackend> backend) {
    system.setBackend(std::move(backend));
}

}  // namespace thq::app::help
