#pragma once
// The main window on the Windows API: a dialog-style window of fixed size (or, in hosted
// mode, a borderless child of the timetable program's window) with three gradient panels,
// two labels, the version label and four buttons, as the layout table lists them
// (window_layout.hpp). It draws, passes its events to the FormController and answers the
// controller's requests; the behaviour is the controller's.
#ifdef _WIN32
#include <windows.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/controller/form_view.hpp"
#include "app/controller/window_layout.hpp"

namespace thq::app {
class FormController;
}

namespace thq::app::win32 {

// How the process scales with the display's DPI, chosen once at start-up before any window
// exists (the manifest leaves it out): stand-alone, aware of each monitor's DPI where Windows
// has it (Windows 10 1703 on), of the system's DPI before, and the window scales its layout
// and fonts; hosted, the host window's own awareness, and the panel keeps the host's
// geometry, so that it lines up with what the host draws (an old host is unaware, and
// Windows scales both alike). The functions are looked up at run time, as older Windows
// lacks them. Returns true when the process is DPI aware.
// `parameters`: the program's, hosted mode when they name a host window (run_modes.hpp).
bool chooseDpiAwareness(const std::vector<std::string>& parameters);

class NativeForm final : public FormView {
public:
    explicit NativeForm(HINSTANCE instance);
    ~NativeForm() override;
    NativeForm(const NativeForm&) = delete;
    NativeForm& operator=(const NativeForm&) = delete;

    // The controller the window's events go to, and where errors that escape a handler are
    // shown. Both must outlive the window.
    void attach(FormController& controller, MessagePresenter& messages);
    // Whether the process is DPI aware (chooseDpiAwareness): then the window scales its
    // layout and fonts by the DPI it is shown at. Before create().
    void setDpiAware(bool aware);

    // Creates the window, not yet shown: inside the host when embedInHost accepted one,
    // else a top-level window centred on the screen. Returns false when Windows refuses.
    bool create();
    // Shows the window and gives the first button the focus.
    void show();
    // Runs the message loop until the program ends; returns the exit code.
    int runMessageLoop();

    HWND handle() const { return window_; }
    // The DPI the layout and fonts are scaled to (96: as designed).
    int dpi() const { return dpi_; }

    // FormView.
    EmbedResult embedInHost(std::uint32_t hostHandle) override;
    void setBusyCursor(bool busy) override;
    void repaintNow() override;
    std::uintptr_t nativeHandle() const override;
    void closeWindow() override;
    void endProgram() override;

private:
    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam);
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void createControls();
    void paint(HDC dc, const RECT& client) const;
    void drawButton(const DRAWITEMSTRUCT& item) const;
    void command(int id);
    // The focus to the button that had it last, else the first.
    void focusButton();
    // Runs a handler; whatever it throws goes to the error box, never out of the window
    // procedure.
    template <typename Handler>
    void guarded(Handler&& handler) noexcept;
    void report(const char* message, const std::string& detail) noexcept;
    // Layout and fonts at this DPI.
    void applyDpi(int dpi);
    int scaled(int value) const;
    RECT scaled(const RECT& bounds) const;
    HFONT font(layout::FontRole role) const { return fonts_[static_cast<std::size_t>(role)]; }

    HINSTANCE instance_;
    HWND window_ = nullptr;
    HWND host_ = nullptr;
    // The layout's fonts at this DPI, by role; its controls' captions, by line.
    std::array<HFONT, layout::kFonts.size()> fonts_{};
    std::array<std::wstring, layout::kControls.size()> captions_;
    FormController* controller_ = nullptr;
    MessagePresenter* messages_ = nullptr;
    bool busy_ = false;
    HWND lastFocused_ = nullptr;
    bool dpiAware_ = false;
    int dpi_ = 96;
};

}  // namespace thq::app::win32
#endif  // _WIN32
