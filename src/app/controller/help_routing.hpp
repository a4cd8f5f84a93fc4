#pragma once
// Help: the window's two requests, the table of contents and the topic of a help context, go
// as HTML Help commands to a backend (the HtmlHelpA entry of HHCtrl.ocx on Windows, the
// desktop's viewer elsewhere). Only compiled HTML help (".chm") is shown: a request on any
// other file does nothing.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace thq::app::help {

// The HTML Help commands in use, with their API numbers.
enum class HtmlHelpCommand : std::uint32_t {
    DisplayToc = 1,    // HH_DISPLAY_TOC
    HelpContext = 15,  // HH_HELP_CONTEXT: data is the context number
    CloseAll = 18,     // HH_CLOSE_ALL: no window, no file
};

// One HTML Help call.
struct HtmlHelpCall {
    std::uintptr_t window = 0;  // the window that owns the help; 0 for CloseAll
    std::string file;           // UTF-8; empty for CloseAll
    HtmlHelpCommand command = HtmlHelpCommand::DisplayToc;
    std::uint32_t number = 0;  // the context number for HelpContext
};

// Where the calls go. The result of a call is not looked at.
class HtmlHelpBackend {
public:
    virtual ~HtmlHelpBackend() = default;
    virtual void htmlHelp(const HtmlHelpCall& call) = 0;
};

// The ".chm" test: the text from the last "." of the name, compared with ".chm" with ASCII
// letters in either case equal; a name without "." fails.
bool isChmFile(std::string_view fileName);

// The application's help: its help file, the window that owns the help, the backend.
class HelpSystem final {
public:
    explicit HelpSystem(std::filesystem::path executableFolder);
    // Shuts down if shutdown() was not called.
    ~HelpSystem();
    HelpSystem(const HelpSystem&) = delete;
    HelpSystem& operator=(const HelpSystem&) = delete;

    void setBackend(std::shared_ptr<HtmlHelpBackend> backend) { backend_ = std::move(backend); }
    void setApplicationHelpFile(std::string file) { applicationHelpFile_ = std::move(file); }
    const std::string& applicationHelpFile() const { return applicationHelpFile_; }
    void setWindowHandle(std::uintptr_t handle) { window_ = handle; }

    // The contents of the application's help file.
    void showTableOfContents();
    // The topic of a context in a help file (empty: the application's).
    void showContext(int context, const std::string& helpFile);
    // Closes every help window (CloseAll), once; later requests do nothing.
    void shutdown();

    // The file a request works on: its own, else the application's, with the executable's
    // folder in front of a name without folder.
    std::string helpFileOf(const std::string& requestFile) const;

private:
    void call(const std::string& file, HtmlHelpCommand command, std::uint32_t number);

    std::filesystem::path executableFolder_;
    std::string applicationHelpFile_;
    std::uintptr_t window_ = 0;
    std::shared_ptr<HtmlHelpBackend> backend_;
    bool shutDown_ = false;
};

// Start-up of the help: the backend the calls go to.
void installHelpRouting(HelpSystem& system, std::shared_ptr<HtmlHelpBackend> backend);

}  // namespace thq::app::help
