#ifdef _WIN32
#include "app/win32/native_form.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <exception>
#include <optional>

#include "app/controller/form_controller.hpp"
#include "app/controller/run_modes.hpp"
#include "app/controller/window_layout.hpp"
#include "app/win32/wide_text.hpp"
#include "base/error.hpp"
#include "base/text.hpp"

namespace thq::app::win32 {
namespace {

constexpr wchar_t kWindowClass[] = L"TransHoralisQuelvaMForm";

// Button identifiers; 1 and 2 are IDOK and IDCANCEL, which the dialog manager sends for
// Enter and Escape when no button is meant.
enum ButtonId : int { kExportButton = 101, kImportButton, kCloseButton, kHelpButton };

// The timer that looks whether the host window still exists.
constexpr UINT_PTR kHostWatchTimer = 1;
constexpr UINT kHostWatchMilliseconds = 500;

// A button's identifier as a control of this window.
int controlIdOf(layout::ControlId id) {
    switch (id) {
        case layout::ControlId::ExportButton:
            return kExportButton;
        case layout::ControlId::ImportButton:
            return kImportButton;
        case layout::ControlId::CloseButton:
            return kCloseButton;
        case layout::ControlId::HelpButton:
            return kHelpButton;
        default:
            return 0;
    }
}

// The layout's button with this control identifier.
const layout::Control* buttonWithId(int id) {
    for (const layout::Control& control : layout::kControls) {
        if (control.kind == layout::ControlKind::Button && controlIdOf(control.id) == id)
            return &control;
    }
    return nullptr;
}

RECT rectOf(const layout::Rect& bounds) {
    return RECT{bounds.left, bounds.top, bounds.left + bounds.width, bounds.top + bounds.height};
}

// A font of this size in points at this DPI.
HFONT makeFont(const wchar_t* face, int points, bool bold, int dpi) {
    const int height = -MulDiv(points, dpi, 72);
    return CreateFontW(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                       DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_SWISS, face);
}

COLORREF blend(COLORREF from, COLORREF to, double t) {
    auto channel = [t](int a, int b) {
        return static_cast<BYTE>(std::clamp(std::lround(a + (b - a) * t), 0L, 255L));
    };
    return RGB(channel(GetRValue(from), GetRValue(to)), channel(GetGValue(from), GetGValue(to)),
               channel(GetBValue(from), GetBValue(to)));
}

// A vertical gradient from the top colour through the middle one (half-way down) to the
// bottom one, each row in the colour at its centre.
void paintGradient(HDC dc, const std::array<std::uint32_t, 3>& colours, const RECT& bounds) {
    const int height = bounds.bottom - bounds.top;
    for (int row = 0; row < height; ++row) {
        const double t = (row + 0.5) / height;
        const COLORREF colour = t < 0.5 ? blend(colours[0], colours[1], t * 2)
                                        : blend(colours[1], colours[2], t * 2 - 1);
        const HBRUSH brush = CreateSolidBrush(colour);
        const RECT line{bounds.left, bounds.top + row, bounds.right, bounds.top + row + 1};
        FillRect(dc, &line, brush);
        DeleteObject(brush);
    }
}

// A pen that draws glyph strokes of the given width with round ends.
HPEN glyphPen(COLORREF colour, int width) {
    LOGBRUSH brush{BS_SOLID, colour, 0};
    return ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND | PS_JOIN_ROUND,
                        static_cast<DWORD>(width), &brush, 0, nullptr);
}

constexpr int kGlyphSize = 16;
constexpr int kGlyphGap = 4;

// The glyph in a square of kGlyphSize at 96 DPI, drawn at this DPI.
void drawGlyph(HDC dc, layout::Glyph glyph, int left, int top, bool enabled, int dpi) {
    if (glyph == layout::Glyph::None) return;
    const auto at = [dpi, left, top](int x, int y) {
        return POINT{left + MulDiv(x, dpi, 96), top + MulDiv(y, dpi, 96)};
    };
    const COLORREF colour = !enabled                        ? GetSysColor(COLOR_GRAYTEXT)
                            : glyph == layout::Glyph::Check ? RGB(0x1E, 0x8C, 0x1E)
                                                            : RGB(0x20, 0x20, 0x20);
    const HPEN pen = glyphPen(colour, MulDiv(glyph == layout::Glyph::Check ? 3 : 2, dpi, 96));
    const HGDIOBJ previous = SelectObject(dc, pen);
    if (glyph == layout::Glyph::Check) {
        const POINT stroke[] = {at(3, 8), at(6, 12), at(13, 3)};
        Polyline(dc, stroke, 3);
    } else {
        const POINT down[] = {at(4, 4), at(12, 12)};
        const POINT up[] = {at(12, 4), at(4, 12)};
        Polyline(dc, down, 2);
        Polyline(dc, up, 2);
    }
    SelectObject(dc, previous);
    DeleteObject(pen);
}

HWND hostFromHandle(std::uint32_t handle) {
    // Window handles are 32-bit values that 64-bit Windows sign-extends.
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the host's handle arrives as a number
    return reinterpret_cast<HWND>(static_cast<std::intptr_t>(static_cast<std::int32_t>(handle)));
}

bool isOwnButton(HWND window, HWND candidate) {
    return candidate != nullptr && GetParent(candidate) == window &&
           buttonWithId(GetDlgCtrlID(candidate)) != nullptr;
}

HICON loadProgramIcon(HINSTANCE instance, int widthMetric, int heightMetric) {
    constexpr WORD kProgramIcon = 1;  // the ICON resource's identifier
    auto* icon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kProgramIcon), IMAGE_ICON,
                                               GetSystemMetrics(widthMetric),
                                               GetSystemMetrics(heightMetric), LR_DEFAULTCOLOR));
    return icon != nullptr ? icon : LoadIconW(nullptr, IDI_APPLICATION);
}

// Functions of newer Windows' user32, looked up at run time: a program that linked them
// would not start on the Windows versions that lack them.
template <typename Function>
Function user32Function(const char* name) {
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (user32 == nullptr) return nullptr;
    // Through a plain function pointer type, as GetProcAddress's own type is unrelated.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(user32, name)));
}

using SetProcessDpiAwarenessContextFunction = BOOL(WINAPI*)(HANDLE);
using GetWindowDpiAwarenessContextFunction = HANDLE(WINAPI*)(HWND);
using GetAwarenessFromDpiAwarenessContextFunction = int(WINAPI*)(HANDLE);
using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
using AdjustWindowRectExForDpiFunction = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);

// DPI_AWARENESS_CONTEXT's values, and what GetAwarenessFromDpiAwarenessContext answers.
// NOLINTBEGIN(performance-no-int-to-ptr): the contexts are small negative pseudo-handles
const HANDLE kSystemAwareContext = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-2));
const HANDLE kPerMonitorAwareContext = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-3));
const HANDLE kPerMonitorAwareV2Context = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4));
// NOLINTEND(performance-no-int-to-ptr)
constexpr int kSystemAware = 1;
constexpr int kPerMonitorAware = 2;
constexpr int kDesignDpi = 96;

bool becomePerMonitorAware() {
    const auto setContext =
        user32Function<SetProcessDpiAwarenessContextFunction>("SetProcessDpiAwarenessContext");
    return setContext != nullptr &&
           (setContext(kPerMonitorAwareV2Context) || setContext(kPerMonitorAwareContext));
}

bool becomeSystemAware() {
    const auto setContext =
        user32Function<SetProcessDpiAwarenessContextFunction>("SetProcessDpiAwarenessContext");
    if (setContext != nullptr && setContext(kSystemAwareContext)) return true;
    return SetProcessDPIAware() != FALSE;
}

// The DPI a window is shown at: its monitor's where Windows tells it, else the system's.
int dpiOf(HWND window) {
    if (const auto forWindow = user32Function<GetDpiForWindowFunction>("GetDpiForWindow")) {
        const UINT dpi = window != nullptr ? forWindow(window) : 0;
        if (dpi != 0) return static_cast<int>(dpi);
    }
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : kDesignDpi;
}

// The outer size of a top-level window whose client area is the layout's at this DPI.
SIZE frameSize(DWORD style, DWORD extended, int dpi) {
    RECT frame{0, 0, MulDiv(layout::kClientWidth, dpi, kDesignDpi),
               MulDiv(layout::kClientHeight, dpi, kDesignDpi)};
    const auto adjust =
        user32Function<AdjustWindowRectExForDpiFunction>("AdjustWindowRectExForDpi");
    if (adjust == nullptr || !adjust(&frame, style, FALSE, extended, static_cast<UINT>(dpi)))
        AdjustWindowRectEx(&frame, style, FALSE, extended);
    return SIZE{frame.right - frame.left, frame.bottom - frame.top};
}

// The stand-alone window: a dialog-style frame that cannot be dragged, no minimise or
// maximise buttons.
constexpr DWORD kStandAloneStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kStandAloneExtended = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;

}  // namespace

bool chooseDpiAwareness(const std::vector<std::string>& parameters) {
    HWND host = nullptr;
    try {
        if (const std::optional<std::uint32_t> handle = hostWindowOf(parameters))
            host = hostFromHandle(*handle);
    } catch (const Error&) {
        host = nullptr;  // not a handle: the window stands alone
    }
    if (host == nullptr || !IsWindow(host)) return becomePerMonitorAware() || becomeSystemAware();
    // Windows before 10 (1607) cannot tell a window's awareness: the host is taken for an
    // old, unaware program, and this one stays unaware too.
    const auto windowContext =
        user32Function<GetWindowDpiAwarenessContextFunction>("GetWindowDpiAwarenessContext");
    const auto awarenessOf = user32Function<GetAwarenessFromDpiAwarenessContextFunction>(
        "GetAwarenessFromDpiAwarenessContext");
    if (windowContext == nullptr || awarenessOf == nullptr) return false;
    const HANDLE context = windowContext(host);
    const int awareness = context != nullptr ? awarenessOf(context) : 0;
    if (awareness == kPerMonitorAware) return becomePerMonitorAware() || becomeSystemAware();
    if (awareness == kSystemAware) return becomeSystemAware();
    return false;
}

NativeForm::NativeForm(HINSTANCE instance) : instance_(instance) {
    for (std::size_t i = 0; i < layout::kControls.size(); ++i)
        captions_[i] = widen(layout::kControls[i].caption);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &NativeForm::windowProcedure;
    windowClass.hInstance = instance_;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    // The program's icon (TransHoralisQuelva.rc), at the sizes of the title bar and the
    // taskbar; the system's generic one should the resource be missing.
    windowClass.hIcon = loadProgramIcon(instance_, SM_CXICON, SM_CYICON);
    windowClass.hIconSm = loadProgramIcon(instance_, SM_CXSMICON, SM_CYSMICON);
    windowClass.lpszClassName = kWindowClass;
    RegisterClassExW(&windowClass);
}

NativeForm::~NativeForm() {
    // The controller may be gone already: a window still standing now goes without it.
    controller_ = nullptr;
    messages_ = nullptr;
    if (window_ != nullptr) DestroyWindow(window_);
    for (HFONT each : fonts_)
        if (each != nullptr) DeleteObject(each);
}

void NativeForm::attach(FormController& controller, MessagePresenter& messages) {
    controller_ = &controller;
    messages_ = &messages;
}

EmbedResult NativeForm::embedInHost(std::uint32_t hostHandle) {
    const HWND host = hostFromHandle(hostHandle);
    // A handle that names no window leaves the window stand-alone, with its border; the
    // run and the status file go on as in hosted mode.
    if (!IsWindow(host)) return {false, {}};
    host_ = host;
    return {true, {}};
}

void NativeForm::setDpiAware(bool aware) { dpiAware_ = aware; }

bool NativeForm::create() {
    const std::wstring caption = widen(layout::kCaption);
    if (host_ != nullptr) {
        // Borderless inside the host's client area, centred there, with the host's geometry:
        // the layout as designed, in the host's own pixels. The timetable program lays out
        // its window for 96 DPI; when it is DPI-unaware, so is this process, and Windows
        // scales both alike.
        applyDpi(kDesignDpi);
        RECT area{};
        GetClientRect(host_, &area);
        const int width = scaled(layout::kClientWidth);
        const int height = scaled(layout::kClientHeight);
        const int left = std::max<LONG>(0, (area.right - area.left - width) / 2);
        const int top = std::max<LONG>(0, (area.bottom - area.top - height) / 2);
        CreateWindowExW(WS_EX_CONTROLPARENT, kWindowClass, caption.c_str(),
                        WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, left, top, width, height,
                        host_, nullptr, instance_, this);
    }
    if (window_ == nullptr) {
        // The client area of the layout at the system's DPI, centred on the screen; then at
        // the DPI of the monitor the window came to be on.
        applyDpi(dpiAware_ ? dpiOf(nullptr) : kDesignDpi);
        const SIZE frame = frameSize(kStandAloneStyle, kStandAloneExtended, dpi_);
        CreateWindowExW(kStandAloneExtended, kWindowClass, caption.c_str(), kStandAloneStyle,
                        (GetSystemMetrics(SM_CXSCREEN) - frame.cx) / 2,
                        (GetSystemMetrics(SM_CYSCREEN) - frame.cy) / 2, frame.cx, frame.cy, nullptr,
                        nullptr, instance_, this);
        if (window_ == nullptr) return false;
        if (dpiAware_ && dpiOf(window_) != dpi_) {
            applyDpi(dpiOf(window_));
            const SIZE resized = frameSize(kStandAloneStyle, kStandAloneExtended, dpi_);
            SetWindowPos(window_, nullptr, 0, 0, resized.cx, resized.cy,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        // As a dialog's: only Move and Close.
        if (const HMENU menu = GetSystemMenu(window_, FALSE)) {
            for (UINT item : {SC_RESTORE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE})
                DeleteMenu(menu, item, MF_BYCOMMAND);
        }
    }
    // Destroying the host window normally takes this one with it (WM_DESTROY below). Should
    // the host vanish and leave this window behind, or vanish before it was made (then it
    // stands alone), the window closes as if the user had closed it.
    if (host_ != nullptr) SetTimer(window_, kHostWatchTimer, kHostWatchMilliseconds, nullptr);
    return true;
}

int NativeForm::scaled(int value) const { return MulDiv(value, dpi_, kDesignDpi); }

RECT NativeForm::scaled(const RECT& bounds) const {
    return RECT{scaled(bounds.left), scaled(bounds.top), scaled(bounds.right),
                scaled(bounds.bottom)};
}

void NativeForm::applyDpi(int dpi) {
    dpi_ = dpi;
    for (std::size_t role = 0; role < fonts_.size(); ++role) {
        if (fonts_[role] != nullptr) DeleteObject(fonts_[role]);
        const layout::FontStyle& style = layout::kFonts[role];
        fonts_[role] = makeFont(widen(style.face).c_str(), style.points, style.bold, dpi_);
    }
    const HFONT windowFont = font(layout::FontRole::Window);
    if (window_ == nullptr) return;
    SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(windowFont), FALSE);
    for (const layout::Control& control : layout::kControls) {
        if (control.kind != layout::ControlKind::Button) continue;
        const HWND button = GetDlgItem(window_, controlIdOf(control.id));
        if (button == nullptr) continue;
        const RECT bounds = scaled(rectOf(layout::inWindow(control)));
        SetWindowPos(button, nullptr, bounds.left, bounds.top, bounds.right - bounds.left,
                     bounds.bottom - bounds.top, SWP_NOZORDER | SWP_NOACTIVATE);
        SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(windowFont), FALSE);
    }
    InvalidateRect(window_, nullptr, FALSE);
}

void NativeForm::createControls() {
    SetWindowContextHelpId(window_, kHelpContext);
    const HFONT windowFont = font(layout::FontRole::Window);
    SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(windowFont), FALSE);
    for (std::size_t i = 0; i < layout::kControls.size(); ++i) {
        const layout::Control& control = layout::kControls[i];
        if (control.kind != layout::ControlKind::Button) continue;
        const RECT bounds = scaled(rectOf(layout::inWindow(control)));
        const HWND button = CreateWindowExW(
            0, L"BUTTON", captions_[i].c_str(),
            WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW | BS_NOTIFY, bounds.left, bounds.top,
            bounds.right - bounds.left, bounds.bottom - bounds.top, window_,
            // NOLINTNEXTLINE(performance-no-int-to-ptr): a child window's id goes as its menu
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(controlIdOf(control.id))), instance_,
            nullptr);
        SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(windowFont), FALSE);
        SetWindowContextHelpId(button, kHelpContext);
    }
}

void NativeForm::show() {
    if (window_ == nullptr) return;
    ShowWindow(window_, SW_SHOW);
    UpdateWindow(window_);
    focusButton();
}

void NativeForm::focusButton() {
    SetFocus(isOwnButton(window_, lastFocused_) ? lastFocused_
                                                : GetDlgItem(window_, kExportButton));
}

int NativeForm::runMessageLoop() {
    MSG message{};
    for (;;) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) return static_cast<int>(message.wParam);
        if (got < 0) return 1;
        // The dialog manager's keyboard: Tab and Shift+Tab between the buttons, Enter on
        // the focused one, Alt+S for "&Salir".
        if (window_ != nullptr && IsDialogMessageW(window_, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void NativeForm::setBusyCursor(bool busy) {
    busy_ = busy;
    SetCursor(LoadCursorW(nullptr, busy ? IDC_WAIT : IDC_ARROW));
}

void NativeForm::repaintNow() {
    if (window_ != nullptr && IsWindowVisible(window_))
        RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

std::uintptr_t NativeForm::nativeHandle() const {
    return reinterpret_cast<std::uintptr_t>(window_);
}

void NativeForm::closeWindow() {
    if (window_ != nullptr) {
        SendMessageW(window_, WM_CLOSE, 0, 0);
    } else if (controller_ != nullptr) {
        controller_->FormClose();
    }
}

void NativeForm::endProgram() { PostQuitMessage(0); }

template <typename Handler>
void NativeForm::guarded(Handler&& handler) noexcept {
    // Nothing may leave a window procedure as an exception: the 32-bit build's exceptions
    // cannot unwind through Windows' own frames (DispatchMessage, SendMessage), and one that
    // tried would end the program there. What a handler did not catch goes to the
    // controller's error box, and the window stays.
    try {
        handler();
    } catch (const Error& error) {
        report(error.what(), error.detail());
    } catch (const std::exception& error) {
        report(error.what(), {});
    } catch (...) {
        report("Error inesperado en la ventana", {});
    }
}

void NativeForm::report(const char* message, const std::string& detail) noexcept {
    try {
        if (controller_ != nullptr) {
            controller_->reportProblem(message, detail);
        } else if (messages_ != nullptr) {
            messages_->showError(text::errorBoxText(message), detail);
        }
    } catch (...) {
        // The error box itself failed (memory ran out): the window goes on without it.
        (void)0;
    }
}

void NativeForm::command(int id) {
    if (controller_ == nullptr) return;
    switch (id) {
        case kExportButton:
            guarded([this] { controller_->BExportarClick(); });
            break;
        case kImportButton:
            guarded([this] { controller_->BImportarClick(); });
            break;
        case kCloseButton:
            closeWindow();
            break;
        case kHelpButton:
            guarded([this] { controller_->Button1Click(); });
            break;
        default:
            break;  // IDOK, IDCANCEL: Enter away from a button, Escape
    }
}

LRESULT CALLBACK NativeForm::windowProcedure(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
    NativeForm* form = nullptr;
    if (message == WM_NCCREATE) {
        // NOLINTNEXTLINE(performance-no-int-to-ptr): WM_NCCREATE's lParam is the pointer
        form = static_cast<NativeForm*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        form->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    } else {
        // NOLINTNEXTLINE(performance-no-int-to-ptr): the pointer stored at WM_NCCREATE
        form = reinterpret_cast<NativeForm*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    }
    if (form == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    LRESULT result = 0;
    form->guarded([&] { result = form->handleMessage(message, wParam, lParam); });
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        form->window_ = nullptr;
    }
    return result;
}

LRESULT NativeForm::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            createControls();
            return 0;
        case WM_ERASEBKGND:
            return 1;  // WM_PAINT covers every pixel
        case WM_PAINT: {
            PAINTSTRUCT ps;
            const HDC dc = BeginPaint(window_, &ps);
            RECT client{};
            GetClientRect(window_, &client);
            // Drawn off-screen first, so the panels never flicker through the button face.
            const HDC buffer = CreateCompatibleDC(dc);
            const HBITMAP bitmap = CreateCompatibleBitmap(dc, client.right, client.bottom);
            const HGDIOBJ previous = SelectObject(buffer, bitmap);
            paint(buffer, client);
            BitBlt(dc, 0, 0, client.right, client.bottom, buffer, 0, 0, SRCCOPY);
            SelectObject(buffer, previous);
            DeleteObject(bitmap);
            DeleteDC(buffer);
            EndPaint(window_, &ps);
            return 0;
        }
        case WM_DRAWITEM:
            // NOLINTNEXTLINE(performance-no-int-to-ptr): WM_DRAWITEM's lParam is the pointer
            drawButton(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        case WM_COMMAND:
            if (HIWORD(wParam) == BN_CLICKED) command(LOWORD(wParam));
            // NOLINTNEXTLINE(performance-no-int-to-ptr): a notification's lParam is the button
            if (HIWORD(wParam) == BN_SETFOCUS) lastFocused_ = reinterpret_cast<HWND>(lParam);
            return 0;
        case WM_LBUTTONDOWN:
            // A click beside the buttons brings the keyboard here, as in a dialog (the
            // embedded window is never activated on its own).
            focusButton();
            return 0;
        case DM_GETDEFID: {
            // Enter presses the focused button: the dialog manager asks for the default
            // button and is given the one that has the focus.
            const HWND focus = GetFocus();
            if (isOwnButton(window_, focus)) return MAKELRESULT(GetDlgCtrlID(focus), DC_HASDEFID);
            return 0;
        }
        case WM_HELP: {
            // F1 anywhere in the window: the context the focused control carries. Answered
            // here, so that it never travels on to the host window.
            // NOLINTNEXTLINE(performance-no-int-to-ptr): WM_HELP's lParam is the pointer
            const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
            const int context = info != nullptr && info->dwContextId != 0
                                    ? static_cast<int>(info->dwContextId)
                                    : kHelpContext;
            if (controller_ != nullptr) guarded([this, context] { controller_->F1Help(context); });
            return TRUE;
        }
        case WM_SETCURSOR:
            if (busy_) {
                SetCursor(LoadCursorW(nullptr, IDC_WAIT));
                return TRUE;
            }
            break;
        case WM_ACTIVATE:
            // A plain window does not give the focus back to its button on activation as a
            // dialog does.
            if (LOWORD(wParam) != WA_INACTIVE) focusButton();
            return 0;
        case WM_DPICHANGED: {
            // Moved to a monitor of another DPI (per-monitor awareness): the layout and fonts
            // at the new DPI, the window where Windows suggests.
            if (host_ != nullptr) return 0;  // hosted: the host's geometry
            applyDpi(HIWORD(wParam));
            // NOLINTNEXTLINE(performance-no-int-to-ptr): WM_DPICHANGED's lParam is the rect
            const auto* suggested = reinterpret_cast<const RECT*>(lParam);
            if (suggested != nullptr) {
                SetWindowPos(window_, nullptr, suggested->left, suggested->top,
                             suggested->right - suggested->left, suggested->bottom - suggested->top,
                             SWP_NOZORDER | SWP_NOACTIVATE);
            }
            return 0;
        }
        case WM_TIMER:
            if (wParam == kHostWatchTimer && host_ != nullptr && !IsWindow(host_)) {
                KillTimer(window_, kHostWatchTimer);
                closeWindow();
            }
            return 0;
        case WM_CLOSE:
            // Salir, Alt+S, the system's close command, a hosted run's end, the host gone:
            // the status is written and the program ends.
            if (controller_ != nullptr) guarded([this] { controller_->FormClose(); });
            DestroyWindow(window_);
            return 0;
        case WM_DESTROY:
            KillTimer(window_, kHostWatchTimer);
            // Destroyed without WM_CLOSE: the host window took its children with it.
            if (controller_ != nullptr && !controller_->isClosed())
                guarded([this] { controller_->FormClose(); });
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

void NativeForm::paint(HDC dc, const RECT& client) const {
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    SetBkMode(dc, TRANSPARENT);
    const HGDIOBJ previous = GetCurrentObject(dc, OBJ_FONT);
    for (std::size_t i = 0; i < layout::kControls.size(); ++i) {
        const layout::Control& control = layout::kControls[i];
        RECT bounds = scaled(rectOf(layout::inWindow(control)));
        UINT format = DT_LEFT | DT_TOP | DT_NOPREFIX;
        switch (control.kind) {
            case layout::ControlKind::Panel:
                paintGradient(dc, control.gradient, bounds);
                continue;
            case layout::ControlKind::Button:
                continue;  // a window of its own (drawButton)
            case layout::ControlKind::Heading:
                format |= DT_WORDBREAK;
                break;
            case layout::ControlKind::Line:
                format |= DT_SINGLELINE;
                break;
        }
        SelectObject(dc, font(control.font));
        SetTextColor(dc, control.textColour == layout::kSystemTextColour
                             ? GetSysColor(COLOR_WINDOWTEXT)
                             : static_cast<COLORREF>(control.textColour));
        DrawTextW(dc, captions_[i].c_str(), -1, &bounds, format);
    }
    SelectObject(dc, previous);
}

void NativeForm::drawButton(const DRAWITEMSTRUCT& item) const {
    const layout::Control* control = buttonWithId(static_cast<int>(item.CtlID));
    if (control == nullptr) return;
    const std::wstring& caption =
        captions_[static_cast<std::size_t>(control - layout::kControls.data())];
    const HDC dc = item.hDC;
    const bool pressed = (item.itemState & ODS_SELECTED) != 0;
    const bool focused = (item.itemState & ODS_FOCUS) != 0;
    const bool enabled = (item.itemState & ODS_DISABLED) == 0;
    RECT frame = item.rcItem;
    FillRect(dc, &frame, GetSysColorBrush(COLOR_BTNFACE));
    // The focused button is the one Enter presses: it wears the default button's dark rim.
    if (focused) {
        FrameRect(dc, &frame, GetSysColorBrush(COLOR_WINDOWFRAME));
        InflateRect(&frame, -1, -1);
    }
    if (pressed) {
        FrameRect(dc, &frame, GetSysColorBrush(COLOR_BTNSHADOW));
    } else {
        DrawFrameControl(dc, &frame, DFC_BUTTON, DFCS_BUTTONPUSH);
    }

    const HGDIOBJ previous = SelectObject(dc, font(layout::FontRole::Window));
    const UINT prefix = (item.itemState & ODS_NOACCEL) != 0 ? DT_HIDEPREFIX : 0;
    RECT textSize{0, 0, 0, 0};
    DrawTextW(dc, caption.c_str(), -1, &textSize, DT_SINGLELINE | DT_CALCRECT | prefix);
    const int glyphSize = scaled(kGlyphSize);
    const int glyphWidth =
        control->glyph == layout::Glyph::None ? 0 : glyphSize + scaled(kGlyphGap);
    const int contentWidth = glyphWidth + (textSize.right - textSize.left);
    const int shift = pressed ? 1 : 0;
    const int left =
        item.rcItem.left + (item.rcItem.right - item.rcItem.left - contentWidth) / 2 + shift;
    const int middle = (item.rcItem.top + item.rcItem.bottom) / 2 + shift;
    drawGlyph(dc, control->glyph, left, middle - glyphSize / 2, enabled, dpi_);
    RECT text{left + glyphWidth, item.rcItem.top + shift, item.rcItem.right,
              item.rcItem.bottom + shift};
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    DrawTextW(dc, caption.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT | prefix);
    SelectObject(dc, previous);

    if (focused && (item.itemState & ODS_NOFOCUSRECT) == 0) {
        RECT focus = item.rcItem;
        InflateRect(&focus, -scaled(4), -scaled(4));
        DrawFocusRect(dc, &focus);
    }
}

}  // namespace thq::app::win32
#endif  // _WIN32
