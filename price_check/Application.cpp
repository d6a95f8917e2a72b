#include "Application.h"

#include "core/DatabaseFailures.h"
#include "core/ErrorReports.h"
#include "core/Errors.h"

#include "QtTurkish.h"

#include <QScopeGuard>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace tervalin {

namespace {
// The program reads no command line: Qt sees only the program's name, so its
// own options (-reverse, -qwindowtitle, -platform...) change nothing.
int& programNameOnly(int& argc)
{
    static int count = 1;
    count = argc > 0 ? 1 : 0;
    return count;
}
} // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(programNameOnly(argc), argv)
{
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    setFont(windowFont());
    sarkova::installQtTurkish(*this);
    errors::setSink(&TApplication::handleException);
}

TApplication::~TApplication()
{
    errors::setSink({});
}

namespace {
QString& applicationTitle()
{
    static QString title;
    return title;
}
} // namespace

void TApplication::setTitle(const QString& title)
{
    applicationTitle() = title;
}

QString TApplication::title()
{
    return applicationTitle();
}

namespace {
int g_throughDispatch = 0;
} // namespace

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // A handler let its error go into the toolkit's frames: a fault of
        // ours, told on the terminal; the user still gets the box.
        ++g_throughDispatch;
        qCritical("an error left a handler through the event dispatch (event %d to %s)", int(event->type()),
                  receiver ? receiver->metaObject()->className() : "?");
        handleException(std::current_exception());
        return true;
    }
}

int TApplication::exceptionsThroughDispatch()
{
    return g_throughDispatch;
}

namespace {
// What a box is about: for a failure of the price database its cause (the
// sentence it leads with: a stopped server gives a scan and the product list
// one "did not answer" box), for anything else the server said, and for every
// other box, its whole text.
QString causeOf(const QString& text)
{
    for (const failures::CauseText& c : failures::allCauses())
        if (c.cause != failures::Cause::Reported && text.startsWith(c.sentence))
            return c.sentence;
    return text;
}

// The causes of the boxes open now (a box may open over another), and the
// boxes waiting for a wait to end.
QStringList g_openBoxes;
std::vector<dialogs::Message> g_waitingBoxes;

void showBox(const dialogs::Message& message)
{
    g_openBoxes.push_back(causeOf(message.text));
    const auto closed = qScopeGuard([] { g_openBoxes.removeLast(); });
    dialogs::show(message);
}

void showWaitingBoxes()
{
    std::vector<dialogs::Message> now;
    now.swap(g_waitingBoxes);
    // The window was closed while it waited (the program is ending): what
    // waited to be said for it goes with it.
    const QWidgetList windows = QApplication::topLevelWidgets();
    if (std::none_of(windows.begin(), windows.end(), [](const QWidget* w) {
            return w->isVisible() && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog);
        }))
        return;
    for (std::size_t i = 0; i < now.size(); ++i) {
        if (errors::held()) {
            // A box's own loop began another wait: the rest wait for its end.
            const bool first = g_waitingBoxes.empty();
            g_waitingBoxes.insert(g_waitingBoxes.begin(), now.begin() + std::ptrdiff_t(i), now.end());
            if (first)
                errors::whenReleased(showWaitingBoxes);
            return;
        }
        showBox(now[i]);
    }
}
} // namespace

void TApplication::handleException(std::exception_ptr error)
{
    QString text;
    try {
        std::rethrow_exception(error);
    } catch (const SilentAbort&) {
        return;
    } catch (const DbError& e) {
        // What happened and what to do, in Turkish; the library's text below.
        text = failures::boxText(e.message(), e.code());
    } catch (const Error& e) {
        text = e.message();
    } catch (const std::exception& e) {
        text = QString::fromLocal8Bit(e.what());
    } catch (...) {
        text = QStringLiteral("Bilinmeyen hata");
    }
    const dialogs::Message message{dialogs::Icon::Stop, title(), errorBoxText(text)};
    const QString cause = causeOf(message.text);
    const auto same = [&cause](const dialogs::Message& m) { return causeOf(m.text) == cause; };
    if (g_openBoxes.contains(cause) || std::any_of(g_waitingBoxes.begin(), g_waitingBoxes.end(), same))
        return;
    if (errors::held()) {
        g_waitingBoxes.push_back(message);
        if (g_waitingBoxes.size() == 1)
            errors::whenReleased(showWaitingBoxes);
        return;
    }
    showBox(message);
}

} // namespace tervalin
