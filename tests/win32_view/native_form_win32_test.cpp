// The native window's procedure driven with messages, in this process: whatever a handler
// throws must stay inside the window procedure. The 32-bit build's exceptions cannot unwind
// through Windows' own frames, so one that left the procedure would end this test program
// inside SendMessage instead of failing an expectation.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/controller/form_controller.hpp"
#include "app/win32/native_form.hpp"
#include "base/error.hpp"

namespace thq::app {
namespace {

constexpr int kExportButton = 101;  // the first "Aceptar" (native_form.cpp)

class ThrowingChooser final : public DocumentChooser {
public:
    explicit ThrowingChooser(std::function<void()> thrower) : thrower_(std::move(thrower)) {}
    std::optional<std::filesystem::path> choose() override {
        thrower_();
        return std::nullopt;
    }

private:
    std::function<void()> thrower_;
};

class RecordedBoxes final : public MessagePresenter {
public:
    void showMessage(const std::string& text) override { shown.push_back(text); }
    void showError(const std::string& text, const std::string&) override {
        shown.push_back("error: " + text);
        if (failing) throw 7;  // the box itself fails
    }
    std::vector<std::string> shown;
    bool failing = false;
};

struct Case {
    const char* name;
    std::function<void()> thrower;
    bool failingBox;
    std::vector<std::string> shown;
};

TEST(NativeFormWin32, WhatAButtonsHandlerThrowsEndsInTheErrorBoxNotTheProgram) {
    const std::vector<Case> cases = {
        // The controller's own handling: the run's error box.
        {"error del programa",
         [] { throw Error(ErrorKind::InputOutput, "No se pudo mostrar el diálogo"); },
         false,
         {"error: No se pudo mostrar el diálogo."}},
        // What the controller does not catch reaches the window procedure.
        {"excepción ajena", [] { throw 42; }, false, {"error: Error inesperado en la ventana."}},
        {"caja que también falla",
         [] { throw 42; },
         true,
         {"error: Error inesperado en la ventana."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ThrowingChooser chooser(c.thrower);
        RecordedBoxes boxes;
        boxes.failing = c.failingBox;
        win32::NativeForm form(GetModuleHandleW(nullptr));
        FormSettings settings;
        FormController controller(std::move(settings), form, chooser, boxes);
        form.attach(controller, boxes);
        controller.FormCreate();
        ASSERT_TRUE(form.create());
        // As a click on the button does: its notification through the window procedure.
        SendMessageW(form.handle(), WM_COMMAND, MAKEWPARAM(kExportButton, BN_CLICKED), 0);
        EXPECT_EQ(boxes.shown, c.shown);
        EXPECT_TRUE(IsWindow(form.handle()));
        boxes.failing = false;
        DestroyWindow(form.handle());
    }
}

}  // namespace
}  // namespace thq::app
