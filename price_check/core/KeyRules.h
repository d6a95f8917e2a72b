#pragma once

namespace tervalin::keys {

// The kinds of focused control that the keyboard rules tell apart. The first
// four are the drop-down controls.
enum class ControlKind { None, ComboBox, LookupCombo, DataLookupCombo, DateEdit, DataGrid, Other };

struct Focused
{
    ControlKind kind = ControlKind::None;
    bool listOpen = false; // the drop-down's list (or calendar) is showing
};

enum Modifier : unsigned { Shift = 1, Ctrl = 2, Alt = 4 };

constexpr bool isDropDown(ControlKind k)
{
    return k == ControlKind::ComboBox || k == ControlKind::LookupCombo || k == ControlKind::DataLookupCombo ||
           k == ControlKind::DateEdit;
}

// Whether Enter, Up or Down may move the focus away from the focused control.
constexpr bool canMoveFocus(Focused f, unsigned modifiers)
{
    if (f.kind == ControlKind::None)
        return true;
    if (isDropDown(f.kind) && f.listOpen)
        return false;
    if (isDropDown(f.kind) && (modifiers & (Shift | Ctrl | Alt)) == Alt)
        return false; // Alt+Up/Down belongs to the drop-down
    if (f.kind == ControlKind::DataGrid)
        return false;
    return true;
}

// Whether Esc may close the window.
constexpr bool canCloseWithEsc(Focused f)
{
    return !(isDropDown(f.kind) && f.listOpen);
}

// Virtual-key codes of the keys the rules act on.
enum VirtualKey : int { VkCapital = 20, VkEscape = 27, VkUp = 38, VkDown = 40, VkF6 = 117 };

} // namespace tervalin::keys
