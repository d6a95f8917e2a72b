#pragma once

#include "core/KeyRules.h"

#include <QString>
#include <QVariant>

class QWidget;

namespace tervalin {

class LookupCombo;
class TFrmMenu;

// The program-wide reference to the main window.
extern TFrmMenu* FrmMenu;

// A modal box captioned "Uyarı" with the text, one OK button, no icon.
void ShowWarning(const QString& Msg);

// False for text that no product can carry (a case's 14-digit code; the
// barcode columns hold 13 characters): it is not looked up, and finds no
// product. The lookup itself is the catalogue's (FindProductByBarcode on
// the price database).
bool BarcodeMayFindProduct(const QString& Barcode);

// A drop-down with no value takes the list's first (or last) row as its value.
// The list does not repaint while it moves.
QVariant EnsureLookupValue(LookupCombo& combo, bool ToLast);

// The kind of a control for the keyboard rules and whether its list is open.
keys::Focused FocusedControl(const QWidget* control);

// Whether Enter, Up or Down may move the focus away from the window's focused
// control (modifiers: keys::Modifier bits).
bool CanMoveFocus(const QWidget* window, unsigned modifiers);
// Whether Esc may close the window.
bool CanCloseWithEsc(const QWidget* window);
// Switches Caps Lock on, once the keys already typed are handled, unless it
// is on and its key is not held down.
void ForceCapsLock();
// A look at Caps Lock asked for and not taken yet (it is taken once the event
// loop comes round).
bool CapsLockLookWaiting();

// Moves the focus along the window's focus chain: visible, enabled controls
// that take the focus by Tab, wrapping at both ends; with no focused control
// next means the first and previous the last.
void MoveFocus(QWidget* window, bool previous);

} // namespace tervalin
