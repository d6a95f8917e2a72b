/*
 * Turns the state of a window's controls into answers for the keyboard rules, and carries out the
 * moves those rules allow. The focused widget is reduced to a kind and an open-list flag, and the
 * keys functions decide from that pair alone. MoveFocus checks no rule itself, so the main window
 * asks CanMoveFocus first.
 */
#include "UnitGenel.h"

#include "Application.h"
#include "core/Gs1.h"
#include "core/RowSet.h"
#include "platform/Keyboard.h"
#include "widgets/DataGrid.h"
#include "widgets/LookupCombo.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QTimer>

namespace tervalin {

TFrmMenu* FrmMenu = nullptr;

void ShowWarning(const QString& Msg)
{
    dialogs::show({dialogs::Icon::None, QStringLiteral("Uyarı"), Msg});
}

bool BarcodeMayFindProduct(const QString& Barcode)
{
    return Barcode.size() <= gs1::kBarcodeLength;
}

QVariant EnsureLookupValue(LookupCombo& combo, bool ToLast)
{
    RowSet* list = combo.listSource();
    if (combo.value().isNull() && list && list->isOpen() && list->recordCount() > 0) {
        const QSignalBlocker quiet(list); // no repaint while the list moves
        list->setCurrentRow(ToLast ? list->recordCount() - 1 : 0);
    }
    // Signals were blocked during the move, so viewers are told here, before the combo takes the
    // row's key. Without a list the value stays null.
    if (combo.value().isNull() && list && list->currentRow() >= 0) {
        emit list->currentRowChanged(list->currentRow());
        combo.setValue(int(list->asInteger(list->currentRow(), list->field(combo.keyField()))));
    }
    return combo.value();
}

keys::Focused FocusedControl(const QWidget* control)
{
    using keys::ControlKind;
    if (!control)
        return {ControlKind::None, false};
    if (auto* lookup = qobject_cast<const LookupCombo*>(control))
        return {ControlKind::LookupCombo, lookup->isListOpen()};
    if (auto* combo = qobject_cast<const QComboBox*>(control))
        return {ControlKind::ComboBox, combo->view() && combo->view()->isVisible()};
    // A date edit without a calendar pop-up falls through to Other.
    if (auto* date = qobject_cast<const QDateEdit*>(control); date && date->calendarPopup())
        return {ControlKind::DateEdit, date->calendarWidget() && date->calendarWidget()->isVisible()};
    if (qobject_cast<const DataGrid*>(control))
        return {ControlKind::DataGrid, false};
    return {ControlKind::Other, false};
}

namespace {
const QWidget* focusedIn(const QWidget* window)
{
    const QWidget* f = window ? window->focusWidget() : nullptr;
    // focusWidget() still names the last focused child when the window is inactive; hasFocus()
    // rules that out.
    return (f && f->window() == window && f->hasFocus()) ? f : nullptr;
}
} // namespace

bool CanMoveFocus(const QWidget* window, unsigned modifiers)
{
    return keys::canMoveFocus(FocusedControl(focusedIn(window)), modifiers);
}

bool CanCloseWithEsc(const QWidget* window)
{
    return keys::canCloseWithEsc(FocusedControl(focusedIn(window)));
}

namespace {
bool g_capsLockLookWaiting = false;
} // namespace

bool CapsLockLookWaiting()
{
    return g_capsLockLookWaiting;
}

void ForceCapsLock()
{
    // Read once the event loop has come round: the key events already queued
    // are handled first, so the state follows every key already typed. One
    // look waits at a time; the key it sends comes back and asks again, which
    // ends as soon as Caps Lock reads as on.
    if (g_capsLockLookWaiting || !qApp)
        return;
    g_capsLockLookWaiting = true;
    QTimer::singleShot(0, qApp, [] {
        // Cleared before the keyboard is touched, so that a request raised by the switch itself
        // can queue another look.
        g_capsLockLookWaiting = false;
        platform::Keyboard& keyboard = platform::keyboard();
        if (!keyboard.capsLockOn())
            keyboard.switchCapsLockOn();
    });
}

void MoveFocus(QWidget* window, bool previous)
{
    QList<QWidget*> chain;
    // The focus chain is a ring, so the walk ends on coming back to the window, which must not be
    // null.
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        if (w->window() == window && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            chain << w;
    }
    if (chain.isEmpty())
        return;
    const qsizetype at = chain.indexOf(const_cast<QWidget*>(focusedIn(window)));
    qsizetype next;
    // Going back adds size - 1 rather than subtracting 1, which keeps the sum from turning
    // negative: with three controls, back from 0 gives (0 + 2) % 3 = 2, and forward from 2 gives
    // 0.
    if (at < 0)
        next = previous ? chain.size() - 1 : 0;
    else
        next = (at + (previous ? chain.size() - 1 : 1)) % chain.size();
    // TEdit counts both reasons as really leaving the field, so moving off a changed barcode this
    // way starts its lookup.
    chain[next]->setFocus(previous ? Qt::BacktabFocusReason : Qt::TabFocusReason);
}

} // namespace tervalin
