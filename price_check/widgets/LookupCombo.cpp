#include "LookupCombo.h"

#include "core/ErrorReports.h"
#include "core/RowSet.h"
#include "widgets/Glyphs.h"

#include <QApplication>

#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QSizeGrip>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace tervalin {

namespace {
constexpr int kVisibleRows = 7;
const QString kLoadingText = QStringLiteral("Ürün listesi yükleniyor…");
} // namespace

LookupCombo::LookupCombo(QWidget* parent) : QLineEdit(parent)
{
    // A menu's cut or paste, or text dragged in or out, would change the text and leave m_value on
    // another row.
    setContextMenuPolicy(Qt::NoContextMenu);
    setDragEnabled(false);
    setAcceptDrops(false);
    m_button = new QToolButton(this);
    // A click on the button must not take the focus from the control, or focusOutEvent would treat
    // it as leaving.
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setCursor(Qt::ArrowCursor);
    m_button->setIcon(glyphs::magnifier());
    m_button->setIconSize(QSize(12, 12));
    connect(m_button, &QToolButton::clicked, this, [this] {
        if (isListOpen()) {
            closeList();
        } else {
            setFocus(Qt::MouseFocusReason);
            openList();
        }
    });

    m_popup = new QFrame(this, Qt::Popup);
    m_popup->setFrameShape(QFrame::Box);
    auto* layout = new QVBoxLayout(m_popup);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    m_view = new QTableView(m_popup);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setShowGrid(true);
    m_view->setWordWrap(false);
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // openList works out the height of the pop-up from this row height.
    m_view->verticalHeader()->setDefaultSectionSize(16);
    m_view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_view->horizontalHeader()->setStretchLastSection(false);
    m_view->horizontalHeader()->setHighlightSections(false);
    // The view holds the keyboard while the list is open, so its keys are caught in eventFilter.
    m_view->installEventFilter(this);
    layout->addWidget(m_view);
    m_grip = new QSizeGrip(m_popup);
    layout->addWidget(m_grip, 0, Qt::AlignRight | Qt::AlignBottom);
    connect(m_view, &QTableView::clicked, this, [this] { acceptListRow(); });
    // The keyboard went to another window (Alt+Tab, another program): the
    // list closes without a change and without taking the keyboard back.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* now) {
        if (!isListOpen() || now == m_popup->windowHandle() || now == window()->windowHandle())
            return;
        // While the list is open the application lets a change of the active
        // window pass. It is made first, so that closing the list hands the
        // keyboard to no window of ours.
        QWidget* active = nullptr;
        // Finds the widget behind the window that now has the keyboard. With another program in
        // front, now is null and so active stays null.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (now && w->windowHandle() == now)
                active = w;
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        QApplication::setActiveWindow(active);
        QT_WARNING_POP
        m_popup->hide();
    });
}

LookupCombo::~LookupCombo() = default;

// Without this call there is no model, and openList does nothing. The text follows the list from
// its next opened signal on, not within this call.
void LookupCombo::setListSource(RowSet* list, const QString& keyField, const QString& listField,
                                std::vector<GridColumn> listColumns)
{
    m_list = list;
    m_keyField = keyField;
    m_listField = listField;
    list->setIndexedField(keyField); // a value's row is found by its key on every scan
    m_model = new QueryTableModel(*list, std::move(listColumns));
    m_view->setModel(m_model);
    // The header has no columns until the model is set, so the widths come after it.
    for (size_t i = 0; i < m_model->columns().size(); ++i)
        m_view->setColumnWidth(int(i), m_model->columns()[i].width);
    // The pop-up is a window of its own and does not inherit the control's font. It is copied once
    // here; a font set later does not reach the list.
    m_view->setFont(font());
    m_view->horizontalHeader()->setFont(font());
    connect(list, &RowSet::opened, this, &LookupCombo::listReopened);
}

// Changes the text and the list's current row, not m_value, and fires no update. A key the list
// does not hold stays as the value with an empty text.
void LookupCombo::listReopened()
{
    // The value outlives a reread of the list; the text follows it.
    const int row = m_value.isNull() ? -1 : m_list->locate(m_list->field(m_keyField), m_value.toLongLong());
    // The same name stays as it is, selected or not (it may have been shown
    // before the list came, and keys kept for the list apply to it).
    const QString name = row >= 0 ? m_list->asString(row, m_list->field(m_listField)) : QString();
    if (row >= 0)
        m_list->setCurrentRow(row);
    // setText drops the selection and puts the cursor at the end. With "Ek" typed and "mek"
    // selected, the next letter would then be added to "Ekmek" instead of "Ek".
    if (name != text())
        setText(name);
    showLoading();
}

int LookupCombo::findName(const QString& prefix) const
{
    return m_list->findPrefix(m_list->field(m_listField), prefix);
}

void LookupCombo::setValue(const QVariant& value)
{
    m_kept.clear(); // the program's value replaces what was typed for the list
    showLoading();
    m_value = value.isNull() ? QVariant() : QVariant(value.toInt());
    int row = -1;
    if (!m_value.isNull() && m_list && m_list->isOpen())
        row = m_list->locate(m_list->field(m_keyField), m_value.toInt());
    if (row >= 0) {
        m_list->setCurrentRow(row);
        showProgramText(m_list->asString(row, m_list->field(m_listField)));
    } else {
        showProgramText(QString());
    }
    m_modified = false;
    fireUpdate();
}

void LookupCombo::showProgramText(const QString& name)
{
    // A text the program puts into the focused control while all of it is
    // selected (the focus came by Tab or Enter, a moment before the answer
    // that brings the name) is all selected too: the next letter typed
    // starts a new name, as when the name came before the focus.
    const bool allSelected = hasFocus() && (text().isEmpty() || selectedText() == text());
    setText(name);
    if (allSelected)
        selectAll();
}

// The list's current row stays where it was, which is why openList tests m_value as well as the
// row.
void LookupCombo::clearValue()
{
    m_kept.clear();
    showLoading();
    closeList();
    m_value = QVariant();
    setText(QString());
    m_modified = false;
}

void LookupCombo::setShownText(const QString& name)
{
    showProgramText(name);
}

// A list that is still open while being read again does not count as waited for: keys act at once
// on the rows it has.
bool LookupCombo::waitingForList() const
{
    return m_loading && m_list && !m_list->isOpen();
}

// Replays the kept keys as plain editing: a, b, Backspace, c gives "ac", and Delete starts afresh.
// No names are searched, so a letter that applyKeptKeys will find no match for is still shown
// here.
QString LookupCombo::keptText() const
{
    QString typed;
    for (const auto& k : m_kept) {
        if (k->key() == Qt::Key_Backspace)
            typed.chop(1);
        else if (k->key() == Qt::Key_Delete)
            typed.clear();
        else if (!k->text().isEmpty() && k->text().at(0).isPrint())
            typed += k->text();
    }
    return typed;
}

void LookupCombo::showLoading()
{
    if (!waitingForList()) {
        setPlaceholderText(QString());
        setToolTip(QString());
        return;
    }
    const QString typed = m_kept.empty() ? QString() : keptText();
    setPlaceholderText(typed.isEmpty() ? kLoadingText : kLoadingText + QStringLiteral(" (") + typed + u')');
    setToolTip(kLoadingText);
    // The placeholder shows only in an empty control. Beside a name the note is drawn by
    // paintEvent, which needs this repaint to follow the kept keys.
    update();
}

void LookupCombo::setListLoading(bool loading)
{
    m_loading = loading;
    showLoading();
    // If the reading ended without an open list, the kept keys stay in m_kept.
    if (!loading)
        applyKeptKeys();
}

// Takes the keys that keyPressEvent would act on with an open list; for others it returns false
// and they are handled at once.
bool LookupCombo::keepForList(const QKeyEvent& event)
{
    // The second test stops a replayed key from being kept again.
    if (!waitingForList() || m_applyingKept)
        return false;
    // The keypad modifier is masked out, so Delete on the keypad counts as a plain Delete.
    const auto mods = event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    bool kept = false;
    switch (event.key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_F4:
        kept = mods == Qt::NoModifier;
        break;
    case Qt::Key_Down:
    case Qt::Key_Up:
        kept = mods == Qt::AltModifier;
        break;
    default:
        kept = !event.text().isEmpty() && event.text().at(0).isPrint() &&
               !(mods & (Qt::ControlModifier | Qt::AltModifier));
        break;
    }
    if (!kept)
        return false;
    // Qt's event does not outlive its handler, so a copy is stored.
    m_kept.emplace_back(event.clone());
    showLoading();
    return true;
}

void LookupCombo::applyKeptKeys()
{
    if (m_kept.empty() || !m_list || !m_list->isOpen())
        return;
    // The keys are moved out first: a replayed key can lead to code that clears or adds to m_kept,
    // which must not happen to the vector being walked.
    std::vector<std::unique_ptr<QKeyEvent>> kept;
    kept.swap(m_kept);
    showLoading();
    {
        m_applyingKept = true;
        struct Reset
        {
            bool& flag;
            ~Reset() { flag = false; }
        } reset{m_applyingKept};
        for (auto& k : kept)
            keyPressEvent(k.get());
    }
    // Typed, then left before the list was there: the control is left now,
    // with what was typed.
    if (!hasFocus() && m_modified) {
        // When the keyboard left, the keys had changed nothing yet and focusOutEvent found
        // m_modified false, so the event is fired from here.
        m_modified = false;
        errors::run([this] { fireUpdate(); });
    }
}

void LookupCombo::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);
    if (!waitingForList() || text().isEmpty())
        return;
    // A name is shown (a scanned product's): the control still says that
    // the list is on its way, at its right end when there is room.
    QPainter p(this);
    QFont f = font();
    f.setBold(false);
    f.setItalic(true);
    p.setFont(f);
    const QFontMetrics fm(f);
    const QString typed = keptText();
    const QString note = typed.isEmpty() ? kLoadingText : kLoadingText + QStringLiteral(" (") + typed + u')';
    const int right = m_button->x() - 4;
    // The note is drawn if it starts beyond the name and 8 pixels of space. With right at 196 and
    // a name 60 wide the limit is 68: a note 120 wide starts at 76 and is drawn, one 130 wide
    // would start at 66 and is left out.
    const int textRight = QFontMetrics(font()).horizontalAdvance(text()) + 8;
    const int w = fm.horizontalAdvance(note);
    if (right - w <= textRight)
        return;
    p.setPen(palette().color(QPalette::PlaceholderText));
    p.drawText(QRect(right - w, 0, w, height()), Qt::AlignVCenter | Qt::AlignRight, note);
}

void LookupCombo::fireUpdate()
{
    if (m_inUpdate || !onUpdateData)
        return;
    m_inUpdate = true;
    // Clears the flag even when the handler throws; left set, it would block every later update.
    struct Reset
    {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_inUpdate};
    bool handled = false;
    onUpdateData(this, handled);
}

// selectFrom is the number of typed characters. For "Ekmek" and 2 the selection starts at 5 with
// length -3, so "mek" is selected, the cursor stands at 2 and typedPrefix returns "Ek".
void LookupCombo::takeRow(int row, int selectFrom)
{
    m_value = QVariant(int(m_list->asInteger(row, m_list->field(m_keyField))));
    m_list->setCurrentRow(row);
    const QString name = m_list->asString(row, m_list->field(m_listField));
    setText(name);
    setSelection(name.size(), selectFrom - name.size()); // the untyped rest, cursor after the typed part
    // Typing fires nothing by itself; the event waits until the control is left.
    m_modified = true;
    if (isListOpen()) {
        const QModelIndex index = m_model->index(row, 0);
        m_view->setCurrentIndex(index);
        m_view->scrollTo(index, QAbstractItemView::PositionAtTop);
    }
}

// With the whole name selected the prefix is empty, so the next letter starts a new search.
QString LookupCombo::typedPrefix() const
{
    if (hasSelectedText())
        return text().left(selectionStart());
    return text().left(cursorPosition());
}

void LookupCombo::typeAhead(const QString& prefix)
{
    if (!m_list || !m_list->isOpen() || prefix.isEmpty())
        return;
    const int row = findName(prefix);
    if (row < 0)
        return; // a letter that would match no name is ignored
    // Opened before takeRow, which moves the list's highlight only if the list is open. Keys
    // replayed after the user has left the control open no list.
    if (!isListOpen() && (!m_applyingKept || hasFocus()))
        openList();
    takeRow(row, int(prefix.size()));
}

// Of the keys, QLineEdit gets only the four cursor keys below; any other key would let it edit the
// text apart from m_value.
void LookupCombo::keyPressEvent(QKeyEvent* event)
{
    if (keepForList(*event))
        return;
    const auto mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    switch (event->key()) {
    case Qt::Key_Delete:
        if (mods == Qt::NoModifier) {
            m_value = QVariant();
            setText(QString());
            m_modified = true;
        }
        return;
    case Qt::Key_F4:
        isListOpen() ? closeList() : openList();
        return;
    case Qt::Key_Down:
    case Qt::Key_Up:
        if (mods == Qt::AltModifier)
            isListOpen() ? closeList() : openList();
        return;
    case Qt::Key_Backspace: {
        QString prefix = typedPrefix();
        if (prefix.isEmpty())
            return;
        // The shorter prefix is searched from the top again, so the row may change. When the last
        // letter goes, the row and value stay and the whole name is selected; Delete is the key
        // that sets null.
        prefix.chop(1);
        if (prefix.isEmpty())
            selectAll();
        else
            typeAhead(prefix);
        return;
    }
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
        // Moving the cursor changes what typedPrefix returns: after Home the next letter begins a
        // new search.
        QLineEdit::keyPressEvent(event);
        return;
    default:
        break;
    }
    const QString typed = event->text();
    if (!typed.isEmpty() && typed.at(0).isPrint() && !(mods & (Qt::ControlModifier | Qt::AltModifier))) {
        typeAhead(typedPrefix() + typed);
        return;
    }
    // Enter, shortcuts and the like go on to the parent widget.
    event->ignore();
}

void LookupCombo::inputMethodEvent(QInputMethodEvent* event)
{
    // Only committed text is searched for; text still being composed is not shown.
    if (!event->commitString().isEmpty())
        typeAhead(typedPrefix() + event->commitString());
    event->accept();
}

void LookupCombo::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton) {
        event->accept();
        return;
    }
    QLineEdit::mousePressEvent(event);
}

void LookupCombo::mouseReleaseEvent(QMouseEvent* event)
{
    // A middle click would paste the X11 selection.
    if (event->button() == Qt::MiddleButton) {
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void LookupCombo::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // Losing the keyboard to a pop-up, a message box or another application is
    // not leaving the control.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason ||
        !m_modified)
        return;
    m_modified = false;
    try {
        fireUpdate();
    } catch (...) {
        updateFailed();
        errors::report(std::current_exception());
    }
}

void LookupCombo::updateFailed()
{
    // A failed update keeps the control focused with its text selected.
    QTimer::singleShot(0, this, [this] {
        setFocus(Qt::OtherFocusReason);
        selectAll();
    });
}

// In a control 100 by 20 the button is 16 square at x 82, and the text keeps 18 pixels clear on
// the right.
void LookupCombo::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    const int side = height() - 4;
    m_button->setGeometry(width() - side - 2, 2, side, side);
    setTextMargins(0, 0, side + 2, 0);
}

bool LookupCombo::isListOpen() const
{
    return m_popup->isVisible();
}

void LookupCombo::openList()
{
    if (isListOpen() || !m_model)
        return;
    const int frame = 2 * m_view->frameWidth();
    const QMargins margins = m_popup->contentsMargins() + m_popup->layout()->contentsMargins();
    int listWidth =
        frame + margins.left() + margins.right() + m_view->verticalScrollBar()->sizeHint().width();
    for (const GridColumn& c : m_model->columns())
        listWidth += c.width;
    // Seven whole rows under the titles, and the size grip below them.
    const int rowHeight = m_view->verticalHeader()->defaultSectionSize();
    const int h = margins.top() + m_view->horizontalHeader()->sizeHint().height() + kVisibleRows * rowHeight +
                  frame + m_grip->sizeHint().height() + margins.bottom();
    const int w = qMax(width(), listWidth);
    QPoint pos = mapToGlobal(QPoint(0, height()));
    if (const QScreen* s = screen()) {
        const QRect avail = s->availableGeometry();
        // Without room below, the list goes above the control.
        if (pos.y() + h > avail.bottom())
            pos.setY(mapToGlobal(QPoint(0, 0)).y() - h);
        // Shifts the list left to fit: on a screen from 0 to 1919, a list 400 wide wanted at 1700
        // goes to 1519. The qMax keeps the upper bound from falling below the lower one when the
        // list is wider than the screen.
        pos.setX(qBound(avail.left(), pos.x(), qMax(avail.left(), avail.right() - w)));
    }
    m_popup->setGeometry(QRect(pos, QSize(w, h)));
    const int row = m_list ? m_list->currentRow() : -1;
    if (row >= 0 && !m_value.isNull()) {
        m_view->setCurrentIndex(m_model->index(row, 0));
        m_view->scrollTo(m_model->index(row, 0), QAbstractItemView::PositionAtTop);
    } else {
        m_view->clearSelection();
    }
    m_popup->show();
    // A pop-up holds the keyboard on X11, so the window manager would see no
    // Alt+Tab while the list is open. The list needs no grab: keys reach it
    // through the window while it is shown, and it closes when the window
    // loses the keyboard, as lists do on Windows.
    QWindow* handle = m_popup->windowHandle();
    // The window handle is there only once the pop-up has been created, so this follows show().
    if (handle && QGuiApplication::platformName() == QLatin1String("xcb"))
        handle->setKeyboardGrabEnabled(false);
    // focusOutEvent passes over this reason, so moving to the list is not leaving the control.
    m_view->setFocus(Qt::PopupFocusReason);
}

void LookupCombo::closeList()
{
    // clearValue calls this with the list shut too; going on would activate the window for no
    // reason.
    if (!m_popup->isVisible())
        return;
    m_popup->hide();
    // Some platforms leave the hidden list as the active window; the keyboard
    // belongs to this control's window again.
    if (QApplication::activeWindow() != window())
        window()->activateWindow();
}

void LookupCombo::acceptListRow()
{
    // Read before closing. As the list is then shut, takeRow leaves the view alone; with no
    // current row the list just closes.
    const QModelIndex current = m_view->currentIndex();
    closeList();
    if (current.isValid()) {
        takeRow(current.row(), 0);
        selectAll();
    }
}

// Returning true keeps the key from the view.
bool LookupCombo::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const auto mods = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            acceptListRow();
            return true;
        case Qt::Key_Escape:
            closeList();
            return true;
        case Qt::Key_F4:
            acceptListRow();
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
            if (mods == Qt::AltModifier) {
                acceptListRow();
                return true;
            }
            // The view moves its highlight; m_value stays until the row is accepted.
            return false;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            // Swallowed, so the focus cannot move out of the open list.
            return true;
        case Qt::Key_Delete:
        case Qt::Key_Backspace:
            keyPressEvent(key);
            return true;
        default:
            break;
        }
        const QString typed = key->text();
        if (!typed.isEmpty() && typed.at(0).isPrint() && !(mods & (Qt::ControlModifier | Qt::AltModifier))) {
            // The prefix comes from the control's text, not from the row highlighted with the
            // arrow keys.
            typeAhead(typedPrefix() + typed);
            return true;
        }
    }
    return QLineEdit::eventFilter(watched, event);
}

} // namespace tervalin
