// The window's layout at 96 dots per inch: every control by its name, kind, parent, place,
// size and caption, in the keyboard order within each container; the controls of the design
// first, then the window's own beside them. For the window's own units and its tests.
#pragma once

#include <string_view>
#include <vector>

enum class TKind {
    PageControl, // a tab control
    TabPage,     // one page of it, filling its display area
    Panel,       // a container without a frame
    Label,
    Button,
    CheckBox,
    Edit,     // one line
    Memo,     // several lines, read-only, with scroll bars
    ListBox,  // one item selectable, kept in the order added
    DropDown, // a drop-down list without free text
    GroupBox
};

struct TControlEntry {
    const char* Name;
    TKind Kind;
    const char* Parent; // nullptr: the window
    int Left, Top, Width, Height;
    const char* Caption; // UTF-8
    bool Designed;       // one of the design's controls (else the window's own)
};

// Every visible control, parents before their children.
const std::vector<TControlEntry>& WindowLayout();

// The design's client area at 96 dots per inch.
inline constexpr int kClientWidth = 619;
inline constexpr int kClientHeight = 587;
