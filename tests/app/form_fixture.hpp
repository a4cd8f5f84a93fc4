/*
 * Builds the main window from FormServices that a test controls: a temporary folder holds HTEMP as
 * the work folder and bin as the executable folder. The services point at a chooser that answers
 * from a queue, a presenter that records each box and an embedder that records each host handle. A
 * test sets these members first, then calls showForm, then reads what was recorded.
 */
#pragma once
// A main window wired to recording stand-ins for the user: a chooser that answers from a
// list, a presenter that keeps the messages, an embedder that keeps the handle.
#include <QApplication>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "app/qt/main_form.hpp"
#include "test_support.hpp"

namespace thq::app::test {

class ScriptedChooser final : public DocumentChooser {
public:
    // Answers are handed out in order; once the queue is empty every call returns nothing, as a
    // cancelled chooser does. busyWhileShown stays true once any call saw the override cursor.
    std::optional<std::filesystem::path> choose() override {
        ++shown;
        busyWhileShown = busyWhileShown || QApplication::overrideCursor() != nullptr;
        if (answers.empty()) return std::nullopt;
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::deque<std::optional<std::filesystem::path>> answers;
    int shown = 0;
    bool busyWhileShown = false;
};

struct Shown {
    bool error;
    std::string text;
    std::string detail;
    bool busy;  // the busy cursor was up while the box was shown
};

class RecordingPresenter final : public MessagePresenter {
public:
    void showMessage(const std::string& text) override {
        shown.push_back({false, text, {}, QApplication::overrideCursor() != nullptr});
    }
    void showError(const std::string& text, const std::string& detail) override {
        shown.push_back({true, text, detail, QApplication::overrideCursor() != nullptr});
    }
    // Errors get an "error: " prefix and lose their detail: showError("Fallo.", "x") lists as
    // "error: Fallo.".
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& s : shown) out.push_back((s.error ? "error: " : "") + s.text);
        return out;
    }
    std::vector<Shown> shown;
};

class RecordingEmbedder final : public WindowEmbedder {
public:
    // Records the handle, makes the window frameless and top-level, and returns result as the test
    // set it.
    EmbedResult embed(QWidget& window, std::uint32_t hostHandle) override {
        handles.push_back(hostHandle);
        window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        return result;
    }
    std::optional<bool> hostStillExists(std::uint32_t) override { return hostExists; }
    std::vector<std::uint32_t> handles;
    EmbedResult result{true, {}};
    std::optional<bool> hostExists;  // the host as the window system tells it
};

struct FormFixture {
    // Creates both folders before any form is built from these services.
    explicit FormFixture(std::vector<std::string> parameters = {}) {
        std::filesystem::create_directories(work());
        std::filesystem::create_directories(executableFolder());
        services.parameters = std::move(parameters);
        services.executableFolder = executableFolder();
        services.workFolder = work();
        services.chooser = &chooser;
        services.messages = &messages;
        services.embedder = &embedder;
    }
    // Builds the window (the creation handler runs) and shows it (the show handler runs).
    app::TMForm& showForm() {
        form = std::make_unique<app::TMForm>(services);
        form->show();
        return *form;
    }
    std::filesystem::path work() const { return dir / "HTEMP"; }
    std::filesystem::path executableFolder() const { return dir / "bin"; }
    std::filesystem::path statusFile() const { return executableFolder() / "Horalia.ini"; }
    // Nothing when the file is absent, so an empty file can be told apart from no file.
    std::optional<std::string> status() const {
        if (!std::filesystem::exists(statusFile())) return std::nullopt;
        return thq::test::readFile(statusFile());
    }
    // statusText(1) gives "[Transformadores]", a CRLF, "Transformado=1" and a final CRLF.
    static std::string statusText(int value) {
        return "[Transformadores]\r\nTransformado=" + std::to_string(value) + "\r\n";
    }

    thq::test::TempDir dir;
    ScriptedChooser chooser;
    RecordingPresenter messages;
    RecordingEmbedder embedder;
    FormServices services;
    // Declared last so it is destroyed first, before the chooser, presenter, embedder and folder
    // that its services point at.
    std::unique_ptr<app::TMForm> form;
};

}  // namespace thq::app::test
