#include "WaitPanel.h"

#include "WaitLimits.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace tervalin {

namespace {

bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return true;
    default:
        return false;
    }
}
} // namespace

WaitPanel::WaitPanel(QWidget* window) : QFrame(window)
{
    setObjectName(QStringLiteral("WaitPanel"));
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::ToolTipBase);
    auto* layout = new QHBoxLayout(this);
    m_text = new QLabel(QStringLiteral("Fiyat veritabanının yanıtı bekleniyor…"), this);
    QFont bold = m_text->font();
    bold.setBold(true);
    m_text->setFont(bold);
    m_button = new QPushButton(QStringLiteral("Vazgeç (Esc)"), this);
    m_button->setObjectName(QStringLiteral("BWaitGiveUp"));
    m_button->setFocusPolicy(Qt::NoFocus); // the focus stays where the user left it
    layout->addWidget(m_text, 1);
    layout->addWidget(m_button);
    connect(m_button, &QPushButton::clicked, this, &WaitPanel::giveUp);
    m_showTimer.setSingleShot(true);
    connect(&m_showTimer, &QTimer::timeout, this, &WaitPanel::showOverWindow);
    hide();
}

WaitPanel::~WaitPanel()
{
    if (m_waiting)
        qApp->removeEventFilter(this);
}

void WaitPanel::showOverWindow()
{
    QWidget* w = parentWidget();
    if (!m_waiting || !w || !w->isVisible())
        return;
    adjustSize();
    const QSize size(qMax(420, sizeHint().width()), sizeHint().height());
    move((w->width() - size.width()) / 2, (w->height() - size.height()) / 2);
    resize(size);
    raise();
    show();
    w->setCursor(Qt::BusyCursor);
}

void WaitPanel::begin()
{
    if (m_waiting)
        return;
    m_waiting = true;
    m_closeRequested = false;
    m_boxesWait.emplace();
    qApp->installEventFilter(this);
    m_showTimer.start(int(waits::kShowWaiting.count()));
}

void WaitPanel::end()
{
    if (!m_waiting)
        return;
    m_waiting = false;
    m_showTimer.stop();
    qApp->removeEventFilter(this);
    hide();
    if (parentWidget())
        parentWidget()->unsetCursor();
    if (m_closeRequested && parentWidget()) {
        // Posted ahead of the boxes that waited for this wait: the window is
        // closed before they would open, and they are dropped with it.
        QMetaObject::invokeMethod(parentWidget(), &QWidget::close, Qt::QueuedConnection);
    }
    m_boxesWait.reset();
    QTimer::singleShot(0, this, &WaitPanel::finished);
}

void WaitPanel::giveUp()
{
    if (m_waiting && onGiveUp)
        onGiveUp();
}

bool WaitPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_waiting || !watched->isWidgetType())
        return false;
    // Only the waiting window's input waits: a box of the program (a modal
    // window over it) answers its keys and its button as ever.
    const QWidget* window = static_cast<QWidget*>(watched)->window();
    const QWidget* waiting = parentWidget() ? parentWidget()->window() : nullptr;
    const bool popupOfWaiting = window->windowType() == Qt::Popup && window->parentWidget() &&
                                window->parentWidget()->window() == waiting;
    if (window != waiting && !popupOfWaiting)
        return false;
    const QEvent::Type type = event->type();
    if (type == QEvent::ShortcutOverride) {
        // No shortcut acts during the wait: the key comes as a key press and is kept.
        event->accept();
        return true;
    }
    if (type == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && !key->isAutoRepeat()) {
            giveUp();
        } else if (keyTyped) {
            keyTyped(*key);
        }
        return true;
    }
    if (type == QEvent::KeyRelease)
        return true;
    if (type == QEvent::Close && watched == parentWidget()) {
        // Closed by its close box, Alt+F4 or a request to end the program: the
        // wait ends now and the window closes once the call is off.
        event->ignore();
        m_closeRequested = true;
        giveUp();
        return true;
    }
    if (isInput(type)) {
        const QWidget* w = static_cast<QWidget*>(watched);
        return w != m_button;
    }
    return false;
}

} // namespace tervalin
