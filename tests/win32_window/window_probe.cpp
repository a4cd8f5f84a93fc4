// Tells a test where the windows are, for the windows that the window system cannot see on
// its own (under wine a child window has no X11 window). Usage:
//   th_window_probe            one line per window, top-level windows and all their
//                              descendants, tab-separated:
//                              handle parent owner pid style exstyle class
//                              window-rect client-rect text
//                              (handles in hexadecimal; rectangles "left top right bottom"
//                              in screen coordinates; text in UTF-8)
//   th_window_probe close H    posts WM_CLOSE to the window with handle H (hexadecimal)
//   th_window_probe ink L T R B
//                              the smallest rectangle "left top right bottom" (screen
//                              coordinates, right and bottom exclusive) holding every dark
//                              pixel (green below half: text, not the light panels) of the
//                              screen's rectangle L T R B; "none" when there is none
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <string>

namespace {

unsigned handleValue(HWND window) {
    return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(window) & 0xFFFFFFFFu);
}

std::string utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
    return out;
}

void describe(HWND window) {
    wchar_t className[256] = {};
    GetClassNameW(window, className, 256);
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    for (wchar_t& c : text)
        if (c == L'\t' || c == L'\r' || c == L'\n') c = L' ';
    RECT frame{};
    GetWindowRect(window, &frame);
    RECT client{};
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    std::printf("%X\t%X\t%X\t%lu\t%lX\t%lX\t%s\t%ld %ld %ld %ld\t%ld %ld %ld %ld\t%s\n",
                handleValue(window), handleValue(GetAncestor(window, GA_PARENT)),
                handleValue(GetWindow(window, GW_OWNER)), static_cast<unsigned long>(process),
                static_cast<unsigned long>(GetWindowLongW(window, GWL_STYLE)),
                static_cast<unsigned long>(GetWindowLongW(window, GWL_EXSTYLE)),
                utf8(className).c_str(), frame.left, frame.top, frame.right, frame.bottom, origin.x,
                origin.y, origin.x + client.right, origin.y + client.bottom, utf8(text).c_str());
}

BOOL CALLBACK eachChild(HWND window, LPARAM) {
    describe(window);
    return TRUE;
}

BOOL CALLBACK eachTopLevel(HWND window, LPARAM) {
    describe(window);
    EnumChildWindows(window, eachChild, 0);  // every descendant, not only the children
    return TRUE;
}

// Reads the screen's pixels in the rectangle and prints where its dark ones are.
int ink(long left, long top, long right, long bottom) {
    const int width = static_cast<int>(right - left);
    const int height = static_cast<int>(bottom - top);
    if (width <= 0 || height <= 0) return 2;
    const HDC screen = GetDC(nullptr);
    const HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, static_cast<int>(left), static_cast<int>(top),
           SRCCOPY);
    GdiFlush();
    const auto* pixels = static_cast<const std::uint32_t*>(bits);
    long inkLeft = right, inkTop = bottom, inkRight = left, inkBottom = top;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t pixel = pixels[static_cast<std::size_t>(y) * width + x];
            if (((pixel >> 8) & 0xFF) >= 128) continue;  // green: 0x00RRGGBB
            inkLeft = std::min(inkLeft, left + x);
            inkTop = std::min(inkTop, top + y);
            inkRight = std::max(inkRight, left + x + 1);
            inkBottom = std::max(inkBottom, top + y + 1);
        }
    }
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    if (inkRight <= inkLeft) {
        std::printf("none\n");
    } else {
        std::printf("%ld %ld %ld %ld\n", inkLeft, inkTop, inkRight, inkBottom);
    }
    std::fflush(stdout);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 3 && std::wcscmp(argv[1], L"close") == 0) {
        const auto value = static_cast<std::int32_t>(std::wcstoul(argv[2], nullptr, 16));
        // NOLINTNEXTLINE(performance-no-int-to-ptr): the handle arrives as a number
        const HWND window = reinterpret_cast<HWND>(static_cast<std::intptr_t>(value));
        if (!IsWindow(window)) return 1;
        return PostMessageW(window, WM_CLOSE, 0, 0) ? 0 : 1;
    }
    if (argc == 6 && std::wcscmp(argv[1], L"ink") == 0) {
        return ink(std::wcstol(argv[2], nullptr, 10), std::wcstol(argv[3], nullptr, 10),
                   std::wcstol(argv[4], nullptr, 10), std::wcstol(argv[5], nullptr, 10));
    }
    if (argc != 1) {
        std::fprintf(stderr, "uso: th_window_probe [close HANDLE | ink L T R B]\n");
        return 2;
    }
    EnumWindows(eachTopLevel, 0);
    std::fflush(stdout);
    return 0;
}
