#pragma once
// The main window's layout, written once: its caption and size, and one line per control (a
// panel, a text or a button) with where it stands at 96 DPI, what it says, its colours and its
// font. Every view builds the window from this table: the Qt view makes a widget per line, the
// Windows view paints the panels and texts and makes a button window per button (scaling
// the rectangles by its DPI). What only one view has (a widget class, a control identifier,
// a button's handler) it maps from the line's id and kind.
#include <array>
#include <cstddef>
#include <cstdint>

#include "th_version.hpp"

namespace thq::app::layout {

inline constexpr const char* kCaption = "Exportar e importar datos entre Horalia y Quelva ";
// The client area at 96 DPI.
inline constexpr int kClientWidth = 632;
inline constexpr int kClientHeight = 266;

enum class ControlId {
    Window,  // the window itself: the parent of the panels
    ExportPanel,
    ImportPanel,
    LowerPanel,
    ExportText,
    ImportText,
    ExportButton,
    ImportButton,
    CloseButton,
    HelpButton,
    VersionText,
};

enum class ControlKind {
    Panel,    // painted with a vertical gradient through three colours
    Heading,  // text of several lines, wrapped at the right edge, from the top left
    Line,     // text on one line
    Button,
};

enum class FontRole { Window, Heading, Version };

struct FontStyle {
    const char* face;
    int points;
    bool bold;
};

// The window's font is also the buttons'.
inline constexpr std::array<FontStyle, 3> kFonts{{
    {"MS Sans Serif", 8, false},  // FontRole::Window
    {"Arial", 12, true},          // FontRole::Heading
    {"MS Sans Serif", 8, true},   // FontRole::Version
}};

constexpr const FontStyle& fontOf(FontRole role) { return kFonts[static_cast<std::size_t>(role)]; }

// The picture a button shows before its caption.
enum class Glyph { None, Check, Close };

struct Rect {
    int left;
    int top;
    int width;
    int height;
};

// Colour numbers hold blue in the high, green in the middle and red in the low byte.
inline constexpr std::uint32_t kSystemTextColour = 0xFFFFFFFFu;  // the system's text colour

struct Control {
    ControlId id;
    ControlKind kind;
    ControlId parent;     // the window or a panel listed before
    const char* name;     // the control's name (the Qt view's object name)
    Rect bounds;          // at 96 DPI, in the parent's client area
    const char* caption;  // UTF-8, the system's own text
    FontRole font;
    std::uint32_t textColour;               // a text's, or kSystemTextColour
    std::array<std::uint32_t, 3> gradient;  // a panel's top, middle and bottom colours
    Glyph glyph;
};

inline constexpr std::uint32_t kUpperFrom = 8246265, kUpperThrough = 0xFFFFFF, kUpperTo = 14544639;
inline constexpr std::uint32_t kLowerFrom = 16698818, kLowerThrough = 16708303, kLowerTo = 15128780;
inline constexpr std::uint32_t kRed = 0x0000FF;

constexpr Control panelControl(ControlId id, const char* name, Rect bounds,
                               std::array<std::uint32_t, 3> gradient) {
    return {id, ControlKind::Panel, ControlId::Window, name,     bounds,
            "", FontRole::Window,   kSystemTextColour, gradient, Glyph::None};
}
constexpr Control textControl(ControlId id, ControlKind kind, ControlId parent, const char* name,
                              Rect bounds, const char* caption, FontRole font,
                              std::uint32_t colour) {
    return {id, kind, parent, name, bounds, caption, font, colour, {}, Glyph::None};
}
constexpr Control buttonControl(ControlId id, ControlId parent, const char* name, Rect bounds,
                                const char* caption, Glyph glyph) {
    return {id,
            ControlKind::Button,
            parent,
            name,
            bounds,
            caption,
            FontRole::Window,
            kSystemTextColour,
            {},
            glyph};
}

// In the order the controls are made and drawn: later panels cover earlier ones, and the Tab
// key visits the buttons in this order.
inline constexpr std::array<Control, 10> kControls{{
    panelControl(ControlId::ExportPanel, "Draw3D2", {1, 0, 315, 169},
                 {kUpperFrom, kUpperThrough, kUpperTo}),
    panelControl(ControlId::ImportPanel, "Draw3D3", {316, 0, 317, 169},
                 {kUpperFrom, kUpperThrough, kUpperTo}),
    panelControl(ControlId::LowerPanel, "Draw3D1", {0, 168, 633, 97},
                 {kLowerFrom, kLowerThrough, kLowerTo}),
    textControl(ControlId::ExportText, ControlKind::Heading, ControlId::ExportPanel, "Label3",
                {24, 24, 265, 57}, "Transformar datos desde Quelva hacia Horalia ",
                FontRole::Heading, kSystemTextColour),
    textControl(ControlId::ImportText, ControlKind::Heading, ControlId::ImportPanel, "Label4",
                {8, 24, 305, 57}, "Transformar datos desde Horalia hacia Quelva", FontRole::Heading,
                kSystemTextColour),
    buttonControl(ControlId::ExportButton, ControlId::ExportPanel, "BExportar", {96, 120, 89, 25},
                  "Aceptar", Glyph::Check),
    buttonControl(ControlId::ImportButton, ControlId::ImportPanel, "BImportar", {96, 120, 89, 25},
                  "Aceptar", Glyph::Check),
    buttonControl(ControlId::CloseButton, ControlId::LowerPanel, "BClose", {256, 32, 89, 25},
                  "&Salir", Glyph::Close),
    buttonControl(ControlId::HelpButton, ControlId::LowerPanel, "Button1", {512, 56, 75, 25},
                  "F1 Ayuda", Glyph::None),
    textControl(ControlId::VersionText, ControlKind::Line, ControlId::LowerPanel, "Label1",
                {8, 72, 213, 13}, "TransHoralisQuelva versión " TH_VERSION, FontRole::Version,
                kRed),
}};

// The ids number the window 0 and the controls from 1 up (checked below), so an array of
// kIdCount can hold something per control, indexed by its id.
inline constexpr std::size_t kIdCount = kControls.size() + 1;

// The line of a control; the table lists each id once (checked below).
constexpr const Control& controlOf(ControlId id) {
    for (const Control& control : kControls) {
        if (control.id == id) return control;
    }
    return kControls[0];  // not reached for a listed id
}

// A control's rectangle in the window's client area at 96 DPI.
constexpr Rect inWindow(const Control& control) {
    Rect bounds = control.bounds;
    for (ControlId parent = control.parent; parent != ControlId::Window;) {
        const Control& holder = controlOf(parent);
        bounds.left += holder.bounds.left;
        bounds.top += holder.bounds.top;
        parent = holder.parent;
    }
    return bounds;
}

namespace detail {
// Each id once, the window never a line; a parent is a panel listed before its controls.
consteval bool wellFormed() {
    for (std::size_t i = 0; i < kControls.size(); ++i) {
        if (kControls[i].id == ControlId::Window) return false;
        if (static_cast<std::size_t>(kControls[i].id) >= kIdCount) return false;
        for (std::size_t j = 0; j < i; ++j) {
            if (kControls[j].id == kControls[i].id) return false;
        }
        if (kControls[i].parent == ControlId::Window) continue;
        bool parentBefore = false;
        for (std::size_t j = 0; j < i; ++j) {
            parentBefore = parentBefore || (kControls[j].id == kControls[i].parent &&
                                            kControls[j].kind == ControlKind::Panel);
        }
        if (!parentBefore) return false;
    }
    return true;
}
}  // namespace detail
static_assert(detail::wellFormed(),
              "kControls lists each control once, after the panel that holds it");

}  // namespace thq::app::layout
