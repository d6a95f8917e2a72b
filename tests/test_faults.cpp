// A silent server, a cut link and a scanner that does not wait: what a
// workstation does when the price database does not answer, and that no scan
// is lost. Everything runs on a private Firebird 3 server (127.0.0.1, free
// port) reached through a relay that the test stalls, cuts and drops
// (server/LinkRelay.h), on a private desktop with a window manager (keys come
// through XTest at real speeds) and a session keyring with the password.
// Cases where the program ends run the real program as a process.

#include "DesktopInput.h"
#include "Keyring.h"
#include "TestSupport.h"
#include "UnitGenel.h"
#include "UnitMenu.h"
#include "core/DatabaseFailures.h"
#include "core/Settings.h"
#include "db/ListLoader.h"
#include "db/Query.h"
#include "server/LinkRelay.h"
#include "server/LocalPort.h"
#include "server/ServerScript.h"
#include "widgets/DataGrid.h"
#include "widgets/LookupCombo.h"
#include "widgets/WaitPanel.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <sys/types.h>

using namespace tervalin;
using namespace std::chrono_literals;

namespace {

const QString kPassword = QStringLiteral("Ar1za-Testi-7781");
// The barcodes of two boxes and what the database says about them.
const QString kFirstBox = QStringLiteral("8699514010019");  // TORVANEX, 4 equivalents
const QString kSecondBox = QStringLiteral("8699514010033"); // KOLVASTA, 4 equivalents
constexpr int kFirstProduct = 4;
constexpr int kSecondProduct = 2;
// What the back office's trigger says when it turns the list's attachment away.
const QString kRefusal = QStringLiteral("Şube başına tek bağlantı: İKİNCİSİ REDDEDİLDİ (ığüşöç)");

// xdotool started and not waited for: the keys arrive while the test's event
// loop (and the window's waits inside it) run. Commands are separated by ";".
void xdotoolLater(const QStringList& args)
{
    QStringList script;
    // Ahead of the builds of a busy machine: a scanner's keys come on time.
    const QStringList xdotool{QStringLiteral("nice"), QStringLiteral("-n"), QStringLiteral("-10"),
                              QStringLiteral("xdotool")};
    QStringList command = xdotool;
    for (const QString& a : args) {
        if (a == QLatin1String(";")) {
            script << command.join(u' ');
            command = xdotool;
        } else {
            command << u'\'' + a + u'\'';
        }
    }
    script << command.join(u' ');
    QProcess::startDetached(QStringLiteral("bash"),
                            {QStringLiteral("-c"), script.join(QStringLiteral(" && "))});
}

// A scanner: the code as fast as XTest takes it, then Enter, in one go. (A
// few milliseconds between keys, as xdotool's own delay makes them, stretch
// to a tenth of a second when the machine runs builds beside the test; a real
// scanner's keys carry the times the keyboard driver took them at.)
QStringList scanKeys(const QString& code)
{
    QStringList keys{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("0")};
    for (QChar c : code)
        keys << QString(c);
    keys << QStringLiteral("Return");
    return keys;
}

// Where the keys go, as the X server and as Qt see it (by window id): for a
// box that did not take its answer.
QString whoHasTheKeyboard()
{
    QProcess focus;
    focus.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")});
    focus.waitForFinished(5000);
    const auto name = [](const QWidget* w) {
        if (!w)
            return QStringLiteral("none");
        const QString id = QString::number(w->winId());
        if (auto* box = qobject_cast<const QMessageBox*>(w))
            return QStringLiteral("%1 (box '%2')").arg(id, box->text().section(u'\n', 0, 0));
        return QStringLiteral("%1 (%2)").arg(id, QString::fromLatin1(w->metaObject()->className()));
    };
    QStringList boxes;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            boxes << name(w);
    return QStringLiteral("X focus %1; Qt's active window %2, modal %3; shown: %4")
        .arg(QString::fromUtf8(focus.readAllStandardOutput()).trimmed(), name(QApplication::activeWindow()),
             name(QApplication::activeModalWidget()), boxes.join(QStringLiteral(", ")));
}

QStringList windowsOf(qint64 pid)
{
    QProcess search;
    search.start(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                  QString::number(pid), QStringLiteral("--name"), QStringLiteral("Tervalin")});
    search.waitForFinished();
    return QString::fromUtf8(search.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// What the window showed while it waited, sampled by a timer that runs
// inside its waits.
struct WaitProbe
{
    explicit WaitProbe(TFrmMenu& w) : window(w)
    {
        w.Waiting->installEventFilter(&paints);
        timer.setInterval(50);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (window.Waiting->isVisible()) {
                if (!panelShownAt)
                    panelShownAt = clock.elapsed();
                panelLastSeen = clock.elapsed();
            }
            if (escAt < 0 && pressEscAfterPanel && panelShownAt) {
                escAt = clock.elapsed();
                xdotoolLater({QStringLiteral("key"), QStringLiteral("Escape")});
            }
        });
        clock.start();
        timer.start();
    }
    struct PaintCounter : QObject
    {
        int count = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                ++count;
            return false;
        }
    } paints;
    TFrmMenu& window;
    QTimer timer;
    QElapsedTimer clock;
    qint64 panelShownAt = 0;
    qint64 panelLastSeen = 0;
    bool pressEscAfterPanel = false;
    qint64 escAt = -1;
};

// Helpers report failures through QTest; the case stops at the first.
#define CHECK(call)                                                                                          \
    do {                                                                                                     \
        call;                                                                                                \
        if (QTest::currentTestFailed())                                                                      \
            return;                                                                                          \
    } while (false)

struct Box
{
    dialogs::Message message;
    qint64 at;
};

// Asks the program to end, by the signal or, with none, Alt+F4 on its window,
// and checks that it ends well within 3 s.
void endsWellOnRequest(QProcess& program, const QString& window, int signal)
{
    QElapsedTimer ending;
    ending.start();
    if (signal)
        ::kill(pid_t(program.processId()), signal);
    else
        QVERIFY(test::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window,
                               QStringLiteral("key"), QStringLiteral("alt+F4")}));
    QVERIFY2(program.waitForFinished(10000), "the program did not end");
    qInfo("the program ended %lld ms after the request", ending.elapsed());
    QVERIFY2(ending.elapsed() < 3000, qPrintable(QStringLiteral("ended after %1 ms").arg(ending.elapsed())));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

// A statement with no answer gives up after 10 s, an attach after 15 s; the
// limits below leave room for a loaded machine.
constexpr qint64 kStatementBox = 14000;
constexpr qint64 kAttachBox = 19000;

// Records each box with the time it came, on the test's clock.
struct TimedBoxes : dialogs::MessageBoxes
{
    std::vector<Box> boxes;
    QElapsedTimer clock;
    void show(const dialogs::Message& message) override { boxes.push_back({message, clock.elapsed()}); }
};

// Keys sent to boxes and not yet done with (pressed and released).
int g_answersUnderWay = 0;

// The boxes as the program shows them, on the screen, each recorded and then
// answered as a user would, through XTest, once it has the keyboard and
// `answerWhen` holds for it: by Enter, Esc or a click on its button ("Return",
// "Escape", "button"; none: left to the keys the test types). A box that
// does not close within 10 s of its answer, or is not answered within 30 s,
// is closed by force and counted as stuck.
struct AnsweredBoxes : dialogs::MessageBoxes
{
    explicit AnsweredBoxes(TimedBoxes& record) : record(record) {}
    TimedBoxes& record;
    QString answer;
    std::function<bool(const dialogs::Message&)> answerWhen = [](const dialogs::Message&) { return true; };
    int stuck = 0;
    int closed = 0;

    void show(const dialogs::Message& message) override
    {
        record.show(message);
        QTimer answering;
        answering.setInterval(20);
        QElapsedTimer answeredAt;
        QElapsedTimer shownFor;
        shownFor.start();
        // A key goes out only while the X server's keyboard focus is on the
        // box: Qt may call a box active a moment before the window manager
        // has handed it the keyboard, and a key sent then is lost. When the
        // focus is elsewhere, the answer is tried again at the next tick.
        // The sending process is left to finish even when the box closes
        // first (a key pressed and never released would stay down), and the
        // next box's answer waits for it: a key pressed while the last one is
        // still down is a repeat of it, not a key of its own.
        auto sent = std::make_shared<bool>(false);
        QObject::connect(&answering, &QTimer::timeout, [&] {
            QMessageBox* box = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible() && b->text() == message.text)
                    box = b;
            if (!box)
                return;
            // Closed by force and counted, with where the keyboard was.
            const auto stuckBox = [&](const char* what) {
                ++stuck;
                qWarning("box %s: '%s'; %s", what, qPrintable(message.text.section(u'\n', 0, 0)),
                         qPrintable(whoHasTheKeyboard()));
                box->done(0);
                answering.stop();
            };
            if (answeredAt.isValid()) {
                if (answeredAt.elapsed() > 10000)
                    stuckBox("stuck");
                return;
            }
            if (*sent) {
                answeredAt.start();
                return;
            }
            // Never given the keyboard (or never let answer): counted too,
            // rather than left to hold the test up.
            if (!answer.isEmpty() && shownFor.elapsed() > 30000) {
                stuckBox("never answered");
                return;
            }
            if (answer.isEmpty() || g_answersUnderWay > 0 || QApplication::activeModalWidget() != box ||
                !box->isActiveWindow() || !answerWhen(message))
                return;
            if (answer == QLatin1String("button")) {
                answeredAt.start();
                QAbstractButton* ok = box->button(QMessageBox::Ok);
                const QPoint at = ok->mapToGlobal(ok->rect().center());
                xdotoolLater({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
                              QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
            } else {
                ++g_answersUnderWay;
                auto* script = new QProcess(qApp);
                const auto done = [script, sent](bool ok) {
                    --g_answersUnderWay;
                    *sent = ok;
                    script->deleteLater();
                };
                QObject::connect(script, &QProcess::finished, script,
                                 [done](int code, QProcess::ExitStatus status) {
                                     done(status == QProcess::NormalExit && code == 0);
                                 });
                QObject::connect(script, &QProcess::errorOccurred, script,
                                 [done](QProcess::ProcessError error) {
                                     if (error == QProcess::FailedToStart)
                                         done(false);
                                 });
                script->start(QStringLiteral("bash"),
                              {QStringLiteral("-c"),
                               QStringLiteral("[ \"$(xdotool getwindowfocus)\" = %1 ] && exec xdotool key %2")
                                   .arg(box->winId())
                                   .arg(answer)});
            }
        });
        answering.start();
        dialogs::onScreen().show(message);
        ++closed;
    }
};

} // namespace

class TestFaults : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void aServerStoppedDuringAScanGivesTheNoAnswerBox();
    void aServerStoppedDuringTheProductListGivesOneBox();
    void aServerStoppedAtAttachGivesTheBoxAtStart();
    void aLinkCutFor5sDelaysTheScan();
    void aLinkCutFor60sFailsScansUntilItIsBack();
    void aLinkCutForGoodFailsTheNextAttachToo();
    void escGivesUpAStalledScan();
    void aScanTypedInAWaitFollowsItsBox();
    void aScanTypedWhileItsLookupIsMadeReadyGetsItsBoxInTime();
    void anUnreachableHostAtStartGivesTheBoxFirst();
    void theProgramEndsWellDuringAStalledScan_data();
    void theProgramEndsWellDuringAStalledScan();
    void theProgramEndsWellWhileTheServerIsStopped();
    void aPasswordCorrectedInTheKeyringWorksWithoutRestart();
    void twoBoxesAtScannerSpeedNeedNoF6();
    void aNameTypedAtAPersonsSpeedPicksTheProduct();
    void aScanIsAnsweredWhileTheProductListIsOnItsWay();
    void keysTypedWhileTheProductListIsOnItsWayAreKept();
    void aFailedProductListGivesOneBoxAndIsReadAtTheNextScan();
    void theProgramEndsWellWhileTheProductListLoads_data();
    void theProgramEndsWellWhileTheProductListLoads();
    void aServerRestartBetweenScansGivesNoBox_data();
    void aServerRestartBetweenScansGivesNoBox();
    void aServerRestartWhileTheProductListLoadsGivesNoBox();
    void aRefusedProductListIsSaidOnceInTurkish();
    void aClosedPortAtStartGivesOneBox();
    void overlapsGiveOneAnsweringBoxPerCause_data();
    void overlapsGiveOneAnsweringBoxPerCause();
    void theProgramEndsWellInAnOverlap_data();
    void theProgramEndsWellInAnOverlap();

private:
    // The server stopped and started again, as a backup or an update does.
    void restartServer();
    db::ConnectionSettings settings() const;
    void pauseServer(bool stop);
    void openWindow();
    // The window as the program starts it, while its product list is still on
    // its way (the relay holds the list's own link).
    void openWindowWhileListLoads();
    // The window's scan: typed by XTest, waited for until `done` holds.
    bool scanAndWait(const QString& code, const std::function<bool()>& done, int timeoutMs);
    void expectNoAnswerBox(qint64 from, qint64 atMostMs);
    void expectProduct(int product);
    // F6 pressed as a user presses it, waited for until the window has taken
    // it (the barcode field focused and emptied): a scan typed at once must
    // not race it.
    void pressF6();
    // The real program, on the relay, as a user starts it.
    void startProgram(QProcess& program, const QString& databaseName, const QStringList& wrapper = {});
    // The real program on the test's database, its window shown and activated.
    void startProgramOnItsWindow(QProcess& program, QString& window);
    // The first box is answered; then `fault` strikes and the second box's
    // scan gets the no-answer box within the statement limit, the window
    // having said that it waits. `started`: when the fault struck.
    void aScanGetsNoAnswer(const std::function<void()>& fault, qint64& started);
    // The second box scanned again, once the fault is gone, is answered.
    void theSameBarcodeIsLookedUpAgain();
    // F6, then the second box scanned: its group, and no box.
    void theSecondBoxIsAnswered();
    // The window opened with the product list's link held, and the first box
    // scanned and answered meanwhile, the drop-down focused.
    void aScanWhileTheProductListLoads();
    // The product list's link comes back, and the list arrives.
    void theProductListArrives();
    // The server's trigger turns attachments away by the rule (IKINCI: a
    // second one of a process) with the text; none: all are let in.
    bool refuseAttachments(const QString& rule, const QString& text);

    QTemporaryDir m_root;
    int m_serverPort = 0;
    QString m_database;
    std::unique_ptr<LinkRelay> m_relay;
    std::unique_ptr<TFrmMenu> m_window;
    TimedBoxes m_recorder;
    sarkova::StandIn<dialogs::MessageBoxes> m_recorderInPlace{m_recorder};
    std::vector<Box>& m_boxes = m_recorder.boxes;
    QElapsedTimer& m_clock = m_recorder.clock;
    std::unique_ptr<QTemporaryDir> m_home;
};

void TestFaults::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server with a window manager");
    m_serverPort = freeLocalPort();
    QVERIFY(test::runServerScript({QStringLiteral("init"), m_root.path(), QString::number(m_serverPort)},
                                  kPassword.toUtf8() + '\n'));
    m_database = m_root.filePath(QStringLiteral("data/price.fdb"));
    QProcess create;
    create.start(QStringLiteral(PROJECT_SOURCE_DIR "/database/create-database.sh"),
                 {m_database, QStringLiteral(PROJECT_SOURCE_DIR "/tests/data/fixture.sql"),
                  QStringLiteral(PROJECT_SOURCE_DIR "/tests/data/refusals.sql")});
    QVERIFY(create.waitForFinished(60000) && create.exitCode() == 0);
    QVERIFY(test::runServerScript({QStringLiteral("start"), m_root.path()}));
    m_relay = std::make_unique<LinkRelay>(m_serverPort);
    QString error;
    QVERIFY2(keyring::writePassword(QStringLiteral("SYSDBA"), kPassword, &error), qPrintable(error));
    QSettings store;
    store.clear();
    store.sync();
}

void TestFaults::cleanupTestCase()
{
    m_window.reset();
    pauseServer(false);
    m_relay.reset();
    test::runServerScript({QStringLiteral("stop"), m_root.path()});
}

void TestFaults::init()
{
    m_boxes.clear();
    m_clock.start();
}

void TestFaults::cleanup()
{
    m_window.reset();
    FrmMenu = nullptr;
    pauseServer(false);
    m_relay->setMode(LinkRelay::Mode::Pass);
    m_relay->releaseLinks();
    m_relay->cutAll();
    keyring::writePassword(QStringLiteral("SYSDBA"), kPassword);
    m_home.reset();
}

db::ConnectionSettings TestFaults::settings() const
{
    db::ConnectionSettings s;
    s.databaseName = QStringLiteral("127.0.0.1/%1:%2").arg(m_relay->port()).arg(m_database);
    s.userName = QStringLiteral("SYSDBA");
    s.characterSet = QStringLiteral("WIN1254");
    s.password = kPassword;
    return s;
}

void TestFaults::pauseServer(bool stop)
{
    QFile pidFile(m_root.filePath(QStringLiteral("server.pid")));
    if (!pidFile.open(QIODevice::ReadOnly))
        return;
    const pid_t pid = pid_t(pidFile.readAll().trimmed().toInt());
    if (pid > 0)
        ::kill(pid, stop ? SIGSTOP : SIGCONT);
}

void TestFaults::openWindow()
{
    m_window = test::openMainWindow(settings());
    QVERIFY2(m_boxes.empty(), m_boxes.empty() ? "" : qPrintable(m_boxes.front().message.text));
    QTRY_VERIFY(m_window->isActiveWindow());
    QTRY_VERIFY(m_window->Edit1->hasFocus());
}

void TestFaults::openWindowWhileListLoads()
{
    m_window = StartMainWindow(settings());
    // On a server the window shows once its attach is answered.
    QTRY_VERIFY_WITH_TIMEOUT(m_window->isVisible(), 30000);
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    m_window->Edit1->setFocus();
    QTRY_VERIFY(m_window->Edit1->hasFocus());
}

bool TestFaults::scanAndWait(const QString& code, const std::function<bool()>& done, int timeoutMs)
{
    xdotoolLater(scanKeys(code));
    if (QTest::qWaitFor(done, timeoutMs))
        return true;
    if (m_window) {
        QWidget* focus = QApplication::focusWidget();
        qWarning("field '%s', product %d, focus %s, boxes %d%s%s", qPrintable(m_window->Edit1->text()),
                 m_window->DBLCSTOK->value().toInt(), focus ? qPrintable(focus->objectName()) : "none",
                 int(m_boxes.size()), m_boxes.empty() ? "" : ": ",
                 m_boxes.empty() ? "" : qPrintable(m_boxes.front().message.text));
    }
    return false;
}

void TestFaults::expectNoAnswerBox(qint64 from, qint64 atMostMs)
{
    QVERIFY(!m_boxes.empty());
    const Box& box = m_boxes.front();
    QCOMPARE(box.message.icon, dialogs::Icon::Stop);
    // The Turkish sentence, then the client library's own text.
    QVERIFY2(box.message.text.startsWith(db::kNoAnswerText + u'\n') &&
                 box.message.text.size() > db::kNoAnswerText.size() + 1,
             qPrintable(box.message.text));
    qInfo("the box came %lld ms after the fault", box.at - from);
    QVERIFY2(box.at - from <= atMostMs,
             qPrintable(QStringLiteral("the box came after %1 ms").arg(box.at - from)));
}

void TestFaults::expectProduct(int product)
{
    TFrmMenu& w = *m_window;
    QTRY_COMPARE_WITH_TIMEOUT(w.DBLCSTOK->value().toInt(), product, 20000);
    QTRY_VERIFY(priceDatabase(w).QLOAD->isOpen());
    QCOMPARE(priceDatabase(w).QLOAD->recordCount(), 4);
}

void TestFaults::pressF6()
{
    test::KeyCounter f6(Qt::Key_F6);
    xdotoolLater({QStringLiteral("key"), QStringLiteral("F6")});
    QTRY_VERIFY_WITH_TIMEOUT(f6.releases > 0, 10000);
    QTRY_VERIFY(m_window->Edit1->hasFocus());
    QVERIFY(m_window->Edit1->text().isEmpty());
}

void TestFaults::startProgram(QProcess& program, const QString& databaseName, const QStringList& wrapper)
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir().mkpath(m_home->filePath(QStringLiteral("runtime"))));
    QFile::setPermissions(m_home->filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QSettings store(m_home->filePath(QStringLiteral("config/Sarkova/Tervalin.conf")), QSettings::IniFormat);
    store.setValue(QStringLiteral("Database/Name"), databaseName);
    store.sync();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_home->path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home->filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_home->filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home->filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home->filePath(QStringLiteral("runtime")));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    if (wrapper.isEmpty())
        program.start(QStringLiteral(TERVALIN_BINARY), {});
    else
        program.start(wrapper.front(), wrapper.mid(1) + QStringList{QStringLiteral(TERVALIN_BINARY)});
    QVERIFY(program.waitForStarted());
}

void TestFaults::startProgramOnItsWindow(QProcess& program, QString& window)
{
    CHECK(startProgram(program, settings().databaseName));
    QTRY_VERIFY_WITH_TIMEOUT(!windowsOf(program.processId()).isEmpty(), 30000);
    window = windowsOf(program.processId()).front();
    QVERIFY(test::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window}));
}

void TestFaults::aScanGetsNoAnswer(const std::function<void()>& fault, qint64& started)
{
    CHECK(openWindow());
    TFrmMenu& w = *m_window;
    QVERIFY(scanAndWait(
        kFirstBox, [&] { return w.DBLCSTOK->value().toInt() == kFirstProduct; }, 20000));
    WaitProbe probe(w);
    fault();
    started = m_clock.elapsed();
    QVERIFY(scanAndWait(
        kSecondBox, [&] { return !m_boxes.empty(); }, 30000));
    CHECK(expectNoAnswerBox(started, kStatementBox));
    QVERIFY2(probe.panelShownAt > 0 && probe.panelShownAt < 3000, "the window did not say it was waiting");
    QVERIFY(probe.paints.count > 0);
    QVERIFY(!w.Waiting->isVisible());
    // Nothing of the first box stays on the screen while the second is in hand.
    QVERIFY(w.DBLCSTOK->value().isNull());
    QVERIFY(!priceDatabase(w).QLOAD->isOpen());
    QCOMPARE(w.Edit1->text(), kSecondBox);
}

void TestFaults::theSameBarcodeIsLookedUpAgain()
{
    // The same barcode scanned again is looked up again, on a new attach.
    m_boxes.clear();
    CHECK(theSecondBoxIsAnswered());
}

void TestFaults::theSecondBoxIsAnswered()
{
    TFrmMenu& w = *m_window;
    CHECK(pressF6());
    QVERIFY(scanAndWait(
        kSecondBox, [&] { return w.DBLCSTOK->value().toInt() == kSecondProduct || !m_boxes.empty(); },
        30000));
    QVERIFY2(m_boxes.empty(), m_boxes.empty() ? "" : qPrintable(m_boxes.front().message.text));
    CHECK(expectProduct(kSecondProduct));
}

void TestFaults::aServerStoppedDuringAScanGivesTheNoAnswerBox()
{
    qint64 started = 0;
    CHECK(aScanGetsNoAnswer([this] { pauseServer(true); }, started));
    pauseServer(false);
    CHECK(theSameBarcodeIsLookedUpAgain());
}

void TestFaults::aServerStoppedDuringTheProductListGivesOneBox()
{
    CHECK(openWindow());
    TFrmMenu& w = *m_window;
    QVERIFY(priceDatabase(w).QSTOK->isOpen());
    // The scan's statement, prepared after the first paint, is in: what
    // follows is the product list's alone.
    QTRY_VERIFY(priceDatabase(w).QGEN->isPrepared());
    pauseServer(true);
    WaitProbe probe(w);
    const qint64 started = m_clock.elapsed();
    // Shown again (restored from the task bar, say): the product list is
    // read again, in the background; the list in hand stays meanwhile.
    w.FormShow();
    QVERIFY(priceDatabase(w).QSTOKLoader->loading());
    QTRY_VERIFY_WITH_TIMEOUT(!m_boxes.empty(), 30000);
    // The list's attach is given up by the library's connection timeout
    // (its text follows) or, should that not come, by the program's own
    // limit a moment later.
    QVERIFY2(m_boxes.front().message.text.startsWith(db::kNoAnswerText),
             qPrintable(m_boxes.front().message.text));
    qInfo("the box came %lld ms after the fault", m_boxes.front().at - started);
    QVERIFY(m_boxes.front().at - started <= kAttachBox);
    QCOMPARE(m_boxes.size(), size_t(1));
    QVERIFY2(probe.panelShownAt == 0, "the window waited for the product list");
    QVERIFY(priceDatabase(w).QSTOK->isOpen());
    pauseServer(false);
    m_boxes.clear();
    QTRY_VERIFY(w.isActiveWindow());
    w.Edit1->setFocus();
    QVERIFY(scanAndWait(
        kFirstBox, [&] { return w.DBLCSTOK->value().toInt() == kFirstProduct || !m_boxes.empty(); }, 30000));
    QVERIFY(m_boxes.empty());
    QVERIFY(priceDatabase(w).QSTOK->isOpen());
    CHECK(expectProduct(kFirstProduct));
}

void TestFaults::aServerStoppedAtAttachGivesTheBoxAtStart()
{
    pauseServer(true);
    const qint64 started = m_clock.elapsed();
    m_window = test::openMainWindow(settings());
    CHECK(expectNoAnswerBox(started, kAttachBox));
    QVERIFY(m_window->isVisible());
    // The product list waits for the first scan rather than for a second attach limit.
    QCOMPARE(m_boxes.size(), size_t(1));
    pauseServer(false);
    m_boxes.clear();
    m_window->Edit1->setFocus();
    QTRY_VERIFY(m_window->Edit1->hasFocus());
    QVERIFY(scanAndWait(
        kFirstBox, [&] { return m_window->DBLCSTOK->value().toInt() == kFirstProduct || !m_boxes.empty(); },
        30000));
    QVERIFY(m_boxes.empty());
    CHECK(expectProduct(kFirstProduct));
}

void TestFaults::aLinkCutFor5sDelaysTheScan()
{
    CHECK(openWindow());
    TFrmMenu& w = *m_window;
    WaitProbe probe(w);
    m_relay->setMode(LinkRelay::Mode::Stall);
    QTimer::singleShot(5000, [this] { m_relay->setMode(LinkRelay::Mode::Pass); });
    QVERIFY(scanAndWait(
        kFirstBox, [&] { return w.DBLCSTOK->value().toInt() == kFirstProduct || !m_boxes.empty(); }, 30000));
    QVERIFY(m_boxes.empty());
    CHECK(expectProduct(kFirstProduct));
    QVERIFY2(probe.panelShownAt > 0, "the window did not say it was waiting");
    QVERIFY(!w.Waiting->isVisible());
}

void TestFaults::aLinkCutFor60sFailsScansUntilItIsBack()
{
    qint64 started = 0;
    CHECK(aScanGetsNoAnswer([this] { m_relay->setMode(LinkRelay::Mode::Stall); }, started));
    // Until the link is back, at 60 s, scans fail in bounded time.
    QTRY_VERIFY_WITH_TIMEOUT(m_clock.elapsed() - started > 60000, 70000);
    m_relay->setMode(LinkRelay::Mode::Pass);
    CHECK(theSameBarcodeIsLookedUpAgain());
}

void TestFaults::aLinkCutForGoodFailsTheNextAttachToo()
{
    qint64 started = 0;
    CHECK(aScanGetsNoAnswer([this] { m_relay->setMode(LinkRelay::Mode::Drop); }, started));
    // The next scan attaches again and gives up within the attach limit.
    m_boxes.clear();
    const qint64 again = m_clock.elapsed();
    xdotoolLater({QStringLiteral("key"), QStringLiteral("F6")});
    QVERIFY(scanAndWait(
        kSecondBox, [&] { return !m_boxes.empty(); }, 40000));
    CHECK(expectNoAnswerBox(again, kAttachBox));
}

void TestFaults::escGivesUpAStalledScan()
{
    CHECK(openWindow());
    TFrmMenu& w = *m_window;
    QVERIFY(scanAndWait(
        kFirstBox, [&] { return w.DBLCSTOK->value().toInt() == kFirstProduct; }, 20000));
    WaitProbe probe(w);
    probe.pressEscAfterPanel = true;
    m_relay->setMode(LinkRelay::Mode::Stall);
    CHECK(pressF6());
    QVERIFY(scanAndWait(
        kSecondBox, [&] { return probe.escAt > 0 && !w.Waiting->isVisible(); }, 20000));
    qInfo("the wait ended within %lld ms of Esc", probe.panelLastSeen - probe.escAt);
    QVERIFY2(probe.panelLastSeen - probe.escAt < 1000,
             qPrintable(QStringLiteral("%1 ms after Esc").arg(probe.panelLastSeen - probe.escAt)));
    QVERIFY(m_boxes.empty()); // the user gave up: nothing to tell
    QVERIFY(w.DBLCSTOK->value().isNull());
    QVERIFY(!priceDatabase(w).QLOAD->isOpen());
    m_relay->setMode(LinkRelay::Mode::Pass);
    CHECK(pressF6());
    QVERIFY(scanAndWait(
        kSecondBox, [&] { return w.DBLCSTOK->value().toInt() == kSecondProduct; }, 30000));
    CHECK(expectProduct(kSecondProduct));
}

void TestFaults::aScanTypedInAWaitFollowsItsBox()
{
    // A barcode scanned while the one before waits for its stalled link is
    // kept through the box that wait ends in: the box closes by its own
    // answer, then the kept barcode is looked up.
    CHECK(openWindow());
    TFrmMenu& w = *m_window;
    QVERIFY(scanAndWait(
        kFirstBox, [&] { return w.DBLCSTOK->value().toInt() == kFirstProduct; }, 20000));
    AnsweredBoxes onScreen(m_recorder);
    onScreen.answer = QStringLiteral("Return");
    // While the box is open the kept barcode waits: the field still shows
    // the one the box is about. The link is back by the time the user
    // answers.
    QString fieldUnderTheBox;
    onScreen.answerWhen = [&](const dialogs::Message&) {
        fieldUnderTheBox = w.Edit1->text();
        m_relay->setMode(LinkRelay::Mode::Pass);
        return true;
    };
    sarkova::StandIn<dialogs::MessageBoxes> shown(onScreen);
    m_relay->setMode(LinkRelay::Mode::Stall);
    xdotoolLater(scanKeys(kSecondBox));
    QTRY_VERIFY_WITH_TIMEOUT(w.Waiting->waiting(), 10000);
    xdotoolLater(scanKeys(kFirstBox));
    QTRY_VERIFY_WITH_TIMEOUT(onScreen.closed == 1, 30000);
    QCOMPARE(fieldUnderTheBox, kSecondBox);
    QVERIFY2(m_boxes.front().message.text.startsWith(db::kNoAnswerText + u'\n'),
             qPrintable(m_boxes.front().message.text));
    CHECK(expectProduct(kFirstProduct));
    QCOMPARE(w.Edit1->text(), kFirstBox);
    QCOMPARE(onScreen.stuck, 0);
    QCOMPARE(m_boxes.size(), size_t(1));
}

void TestFaults::aScanTypedWhileItsLookupIsMadeReadyGetsItsBoxInTime()
{
    // The server stops as the window first paints, when the scan's lookup is
    // made ready (and the product list is on its way). A barcode scanned at
    // once waits behind that preparation; its box comes within a statement's
    // limit of the stop, not after another attach's limit on top.
    m_window = StartMainWindow(settings());
    TFrmMenu& w = *m_window;
    qint64 started = 0;
    struct AtFirstPaint : QObject
    {
        std::function<void()> then;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint && then)
                std::exchange(then, nullptr)();
            return false;
        }
    } atFirstPaint;
    atFirstPaint.then = [&] {
        pauseServer(true);
        started = m_clock.elapsed();
    };
    w.installEventFilter(&atFirstPaint);
    QTRY_VERIFY_WITH_TIMEOUT(started > 0, 30000);
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QVERIFY(w.Waiting->waiting());
    xdotoolLater(scanKeys(kFirstBox));
    QTRY_VERIFY_WITH_TIMEOUT(!m_boxes.empty(), 40000);
    CHECK(expectNoAnswerBox(started, kStatementBox));
    QCOMPARE(w.Edit1->text(), kFirstBox);
    QVERIFY(w.DBLCSTOK->value().isNull());
    pauseServer(false);
    // With the server back, the next box scanned is answered, with no box.
    QVERIFY(test::waitForAnswers(w));
    m_boxes.clear();
    CHECK(theSecondBoxIsAnswered());
}

void TestFaults::anUnreachableHostAtStartGivesTheBoxFirst()
{
    // A host whose computer is off: the connection request goes out on a
    // link where nothing ever answers (a TUN device in a network namespace
    // of the program's own, which nobody reads).
    QProcess probe;
    probe.start(QStringLiteral("unshare"),
                {QStringLiteral("-n"), QStringLiteral("ip"), QStringLiteral("tuntap"), QStringLiteral("add"),
                 QStringLiteral("dev"), QStringLiteral("tun0"), QStringLiteral("mode"),
                 QStringLiteral("tun")});
    if (!probe.waitForFinished(10000) || probe.exitCode() != 0)
        QSKIP("no private network namespace with a TUN device here (needs unshare -n and /dev/net/tun)");
    const QString setup = QStringLiteral(
        "ip link set lo up && ip tuntap add dev tun0 mode tun && ip addr add 10.213.0.1/24 dev tun0 && "
        "ip link set tun0 up && exec \"$0\"");
    QProcess program;
    const qint64 started = m_clock.elapsed();
    CHECK(startProgram(program, QStringLiteral("10.213.0.2/3050:/srv/price.fdb"),
                       {QStringLiteral("unshare"), QStringLiteral("-n"), QStringLiteral("bash"),
                        QStringLiteral("-c"), setup}));
    // The first window is the error box, before the main window.
    QTRY_VERIFY_WITH_TIMEOUT(!windowsOf(program.processId()).isEmpty(), 30000);
    const qint64 box = m_clock.elapsed() - started;
    qInfo("the box came %lld ms after the start", box);
    QVERIFY2(box <= kAttachBox, qPrintable(QStringLiteral("the box came after %1 ms").arg(box)));
    QVERIFY2(box >= 5000, qPrintable(QStringLiteral("the attach failed at once (%1 ms)").arg(box)));
    const QString boxWindow = windowsOf(program.processId()).front();
    QVERIFY(test::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), boxWindow,
                           QStringLiteral("key"), QStringLiteral("Return")}));
    // The main window follows at once, and the program ends as asked.
    QTRY_VERIFY_WITH_TIMEOUT(windowsOf(program.processId()).size() == 1 &&
                                 windowsOf(program.processId()).front() != boxWindow,
                             10000);
    QElapsedTimer ending;
    ending.start();
    ::kill(pid_t(program.processId()), SIGTERM);
    QVERIFY(program.waitForFinished(10000));
    QVERIFY2(ending.elapsed() < 3000, qPrintable(QStringLiteral("ended after %1 ms").arg(ending.elapsed())));
}

void TestFaults::theProgramEndsWellDuringAStalledScan_data()
{
    QTest::addColumn<int>("signal"); // none: the window is closed (Alt+F4)
    QTest::newRow("window closed") << 0;
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void TestFaults::theProgramEndsWellDuringAStalledScan()
{
    QFETCH(int, signal);
    QProcess program;
    QString window;
    // The program's first link is its window's own (the product list reads
    // on a later one).
    const long long windowLink = m_relay->newestLink() + 1;
    CHECK(startProgramOnItsWindow(program, window));
    m_relay->setMode(LinkRelay::Mode::Stall);
    QVERIFY(test::xdotool(scanKeys(kFirstBox)));
    // The program has sent its question and waits for the answer: the
    // stalled link holds it.
    QTRY_VERIFY_WITH_TIMEOUT(m_relay->unreadFromProgram(windowLink) > 0, 20000);
    endsWellOnRequest(program, window, signal);
}

void TestFaults::theProgramEndsWellWhileTheServerIsStopped()
{
    QProcess program;
    QString window;
    CHECK(startProgramOnItsWindow(program, window));
    pauseServer(true);
    endsWellOnRequest(program, window, 0);
}

void TestFaults::aPasswordCorrectedInTheKeyringWorksWithoutRestart()
{
    QVERIFY(keyring::writePassword(QStringLiteral("SYSDBA"), QStringLiteral("eski-parola")));
    db::ConnectionSettings s = settings();
    s.password.clear();
    m_window = StartMainWindow(s, &keyring::readPassword);
    QTRY_VERIFY_WITH_TIMEOUT(m_window->isVisible(), 30000);
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QVERIFY(!m_boxes.empty()); // refused at start
    m_boxes.clear();
    m_window->Edit1->setFocus();
    QTRY_VERIFY(m_window->Edit1->hasFocus());
    QVERIFY(scanAndWait(
        kFirstBox, [&] { return !m_boxes.empty(); }, 30000));
    QVERIFY2(m_boxes.front().message.text.startsWith(failures::sentence(failures::Cause::Login) +
                                                     QStringLiteral("\nYour user name and password")),
             qPrintable(m_boxes.front().message.text));
    // Corrected in the keyring: the next scan attaches with it, no restart.
    QVERIFY(keyring::writePassword(QStringLiteral("SYSDBA"), kPassword));
    m_boxes.clear();
    CHECK(pressF6());
    QVERIFY(scanAndWait(
        kFirstBox, [&] { return m_window->DBLCSTOK->value().toInt() == kFirstProduct || !m_boxes.empty(); },
        30000));
    QVERIFY2(m_boxes.empty(), m_boxes.empty() ? "" : qPrintable(m_boxes.front().message.text));
    CHECK(expectProduct(kFirstProduct));
}

void TestFaults::twoBoxesAtScannerSpeedNeedNoF6()
{
    CHECK(openWindow());
    TFrmMenu& w = *m_window;
    // The first box: Enter moves on to the drop-down.
    QVERIFY(scanAndWait(
        kFirstBox, [&] { return w.DBLCSTOK->value().toInt() == kFirstProduct; }, 20000));
    QTRY_VERIFY(w.DBLCSTOK->hasFocus());
    // The second box, straight away: no F6.
    QVERIFY(scanAndWait(
        kSecondBox, [&] { return w.DBLCSTOK->value().toInt() == kSecondProduct; }, 20000));
    CHECK(expectProduct(kSecondProduct));
    QCOMPARE(w.Edit1->text(), kSecondBox);
    // With the drop-down's list open, then from the grid: each scan is a new search.
    QVERIFY(test::xdotool({QStringLiteral("key"), QStringLiteral("alt+Down")}));
    QTRY_VERIFY(w.DBLCSTOK->isListOpen());
    QVERIFY(scanAndWait(
        kFirstBox, [&] { return w.DBLCSTOK->value().toInt() == kFirstProduct; }, 20000));
    CHECK(expectProduct(kFirstProduct));
    QVERIFY(!w.DBLCSTOK->isListOpen());
    w.DAOGrid1->setFocus();
    QTRY_VERIFY(w.DAOGrid1->hasFocus());
    QVERIFY(scanAndWait(
        kSecondBox, [&] { return w.DBLCSTOK->value().toInt() == kSecondProduct; }, 20000));
    CHECK(expectProduct(kSecondProduct));
    // Scans arriving while the window waits run after the wait, in order.
    m_relay->setDelay(700ms);
    xdotoolLater(QStringList{QStringLiteral("key"), QStringLiteral("F6"), QStringLiteral(";")} +
                 scanKeys(kFirstBox) + QStringList{QStringLiteral(";")} + scanKeys(kSecondBox));
    QTRY_VERIFY_WITH_TIMEOUT(w.DBLCSTOK->value().toInt() == kFirstProduct, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(
        w.DBLCSTOK->value().toInt() == kSecondProduct && priceDatabase(w).QLOAD->isOpen(), 20000);
    m_relay->setDelay(0ms);
    QVERIFY(m_boxes.empty());
}

void TestFaults::aNameTypedAtAPersonsSpeedPicksTheProduct()
{
    CHECK(openWindow());
    TFrmMenu& w = *m_window;
    QVERIFY(test::xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
    QTRY_VERIFY(w.DBLCSTOK->hasFocus());
    // A person's typing, 120 ms a letter, then Enter on the list's row.
    QVERIFY(test::xdotool(
        {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("120"), QStringLiteral("KOLV")}));
    QTRY_COMPARE(w.DBLCSTOK->text().left(4), QStringLiteral("KOLV"));
    QVERIFY(w.DBLCSTOK->isListOpen());
    QVERIFY(test::xdotool(
        {QStringLiteral("sleep"), QStringLiteral("0.2"), QStringLiteral("key"), QStringLiteral("Return")}));
    QTRY_VERIFY(!w.DBLCSTOK->isListOpen());
    QCOMPARE(w.DBLCSTOK->value().toInt(), kSecondProduct);
    QVERIFY(m_boxes.empty()); // no barcode search for "KOLV"
    // Leaving it loads that product and brings its barcode into the field.
    QVERIFY(test::xdotool({QStringLiteral("key"), QStringLiteral("Down")}));
    CHECK(expectProduct(kSecondProduct));
    QCOMPARE(w.Edit1->text(), kSecondBox);
}

void TestFaults::aScanWhileTheProductListLoads()
{
    // The window's own link works; the product list's is held.
    m_relay->holdLaterLinks(1, LinkRelay::Mode::Stall);
    const qint64 started = m_clock.elapsed();
    CHECK(openWindowWhileListLoads());
    TFrmMenu& w = *m_window;
    qInfo("the window was active %lld ms after the start", m_clock.elapsed() - started);
    QVERIFY(priceDatabase(w).QSTOKLoader->loading());
    QVERIFY(!priceDatabase(w).QSTOK->isOpen());
    QVERIFY(w.DBLCSTOK->placeholderText().startsWith(QStringLiteral("Ürün listesi yükleniyor")));
    WaitProbe::PaintCounter paints;
    w.DBLCSTOK->installEventFilter(&paints);
    QVERIFY(scanAndWait(
        kFirstBox, [&] { return w.DBLCSTOK->value().toInt() == kFirstProduct; }, 20000));
    CHECK(expectProduct(kFirstProduct));
    // The scanned product's name, from its own row, and its barcode stays.
    QTRY_VERIFY(w.DBLCSTOK->text().startsWith(QStringLiteral("TORVANEX")));
    QCOMPARE(w.Edit1->text(), kFirstBox);
    // Painted with the name, the list still on its way.
    QTRY_VERIFY(paints.count > 0);
    QVERIFY(priceDatabase(w).QSTOKLoader->loading());
    QVERIFY(m_boxes.empty());
    QTRY_VERIFY(w.DBLCSTOK->hasFocus());
}

void TestFaults::theProductListArrives()
{
    TFrmMenu& w = *m_window;
    m_relay->releaseLinks();
    QTRY_VERIFY_WITH_TIMEOUT(priceDatabase(w).QSTOK->isOpen() && !priceDatabase(w).QSTOKLoader->loading(),
                             20000);
    QVERIFY(w.DBLCSTOK->placeholderText().isEmpty());
}

void TestFaults::aScanIsAnsweredWhileTheProductListIsOnItsWay()
{
    CHECK(aScanWhileTheProductListLoads());
    TFrmMenu& w = *m_window;
    // The list's link comes back: the list arrives and the scanned product stays.
    CHECK(theProductListArrives());
    QVERIFY(w.DBLCSTOK->text().startsWith(QStringLiteral("TORVANEX")));
    QCOMPARE(priceDatabase(w).QSTOK->asInteger(QStringLiteral("SKOD")), qint64(kFirstProduct));
    QVERIFY(m_boxes.empty());
}

void TestFaults::keysTypedWhileTheProductListIsOnItsWayAreKept()
{
    CHECK(aScanWhileTheProductListLoads());
    TFrmMenu& w = *m_window;
    // A name typed at a person's speed waits for the list.
    QVERIFY(test::xdotool(
        {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("120"), QStringLiteral("KOLV")}));
    QTRY_COMPARE(w.DBLCSTOK->keptText().toUpper(), QStringLiteral("KOLV"));
    QVERIFY(w.DBLCSTOK->placeholderText().startsWith(QStringLiteral("Ürün listesi yükleniyor")));
    QCOMPARE(w.DBLCSTOK->value().toInt(), kFirstProduct);
    // The list's link comes back: the list arrives and what was typed applies.
    CHECK(theProductListArrives());
    QTRY_COMPARE(w.DBLCSTOK->text().left(4), QStringLiteral("KOLV"));
    QCOMPARE(w.DBLCSTOK->value().toInt(), kSecondProduct);
    QVERIFY(w.DBLCSTOK->isListOpen());
    QVERIFY(w.DBLCSTOK->keptText().isEmpty());
    // Enter takes the row, Down leaves: that product's prices.
    QVERIFY(test::xdotool({QStringLiteral("key"), QStringLiteral("Return"), QStringLiteral("sleep"),
                           QStringLiteral("0.3"), QStringLiteral("key"), QStringLiteral("Down")}));
    CHECK(expectProduct(kSecondProduct));
    QCOMPARE(w.Edit1->text(), kSecondBox);
    QVERIFY(m_boxes.empty());
}

void TestFaults::aFailedProductListGivesOneBoxAndIsReadAtTheNextScan()
{
    // The list's link is gone for good: its attach gets no answer.
    m_relay->holdLaterLinks(1, LinkRelay::Mode::Drop);
    const qint64 started = m_clock.elapsed();
    CHECK(openWindowWhileListLoads());
    TFrmMenu& w = *m_window;
    // Scans are answered meanwhile.
    QVERIFY(scanAndWait(
        kFirstBox, [&] { return w.DBLCSTOK->value().toInt() == kFirstProduct; }, 20000));
    QTRY_VERIFY_WITH_TIMEOUT(!m_boxes.empty(), 30000);
    CHECK(expectNoAnswerBox(started, kAttachBox));
    QTRY_VERIFY(!priceDatabase(w).QSTOKLoader->loading());
    QVERIFY(!priceDatabase(w).QSTOK->isOpen());
    QVERIFY(w.DBLCSTOK->placeholderText().isEmpty());
    // One box, not one more for the same failure: once the list's link is
    // closed (the window's own is the one left) and the program's own limit
    // for that attach, a moment after the library's, has run out too.
    QTRY_VERIFY_WITH_TIMEOUT(m_relay->connections() == 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(m_clock.elapsed() - started > kAttachBox, kAttachBox + 10000);
    QCOMPARE(m_boxes.size(), size_t(1));
    // The next scan reads the list again.
    m_relay->releaseLinks();
    m_boxes.clear();
    CHECK(pressF6());
    QVERIFY(scanAndWait(
        kSecondBox, [&] { return w.DBLCSTOK->value().toInt() == kSecondProduct; }, 20000));
    QTRY_VERIFY_WITH_TIMEOUT(priceDatabase(w).QSTOK->isOpen(), 20000);
    QVERIFY2(m_boxes.empty(), m_boxes.empty() ? "" : qPrintable(m_boxes.front().message.text));
    QCOMPARE(w.DBLCSTOK->value().toInt(), kSecondProduct);
    QVERIFY(w.DBLCSTOK->text().startsWith(QStringLiteral("KOLVASTA")));
}

void TestFaults::theProgramEndsWellWhileTheProductListLoads_data()
{
    QTest::addColumn<int>("signal"); // none: the window is closed (Alt+F4)
    QTest::newRow("window closed") << 0;
    QTest::newRow("SIGTERM") << int(SIGTERM);
}

void TestFaults::theProgramEndsWellWhileTheProductListLoads()
{
    QFETCH(int, signal);
    m_relay->holdLaterLinks(1, LinkRelay::Mode::Stall);
    QProcess program;
    QString window;
    CHECK(startProgramOnItsWindow(program, window));
    // The list's link is open and held: the program is reading the list.
    QTRY_VERIFY_WITH_TIMEOUT(m_relay->connections() >= 2, 10000);
    endsWellOnRequest(program, window, signal);
}

void TestFaults::restartServer()
{
    QVERIFY(test::runServerScript({QStringLiteral("stop"), m_root.path()}));
    QVERIFY(test::runServerScript({QStringLiteral("start"), m_root.path()}));
}

void TestFaults::aServerRestartBetweenScansGivesNoBox_data()
{
    QTest::addColumn<int>("delayMs"); // each way
    QTest::newRow("the server beside the workstation") << 0;
    QTest::newRow("50 ms round trip") << 25;
}

void TestFaults::aServerRestartBetweenScansGivesNoBox()
{
    QFETCH(int, delayMs);
    m_relay->setDelay(std::chrono::milliseconds(delayMs));
    const auto direct = qScopeGuard([this] { m_relay->setDelay(0ms); });
    CHECK(openWindow());
    TFrmMenu& w = *m_window;
    QVERIFY(scanAndWait(
        kFirstBox, [&] { return w.DBLCSTOK->value().toInt() == kFirstProduct; }, 20000));
    CHECK(restartServer());
    // The scan finds its link gone and runs once more on a new attach.
    CHECK(pressF6());
    WaitProbe probe(w);
    const qint64 scanned = m_clock.elapsed();
    QVERIFY(scanAndWait(
        kSecondBox, [&] { return w.DBLCSTOK->value().toInt() == kSecondProduct || !m_boxes.empty(); },
        30000));
    qInfo("the scan after the restart was answered in %lld ms, the waiting panel %s",
          m_clock.elapsed() - scanned, probe.panelShownAt > 0 ? "shown" : "not shown");
    QVERIFY2(m_boxes.empty(), m_boxes.empty() ? "" : qPrintable(m_boxes.front().message.text));
    CHECK(expectProduct(kSecondProduct));
    QCOMPARE(w.Edit1->text(), kSecondBox);
}

void TestFaults::aServerRestartWhileTheProductListLoadsGivesNoBox()
{
    CHECK(aScanWhileTheProductListLoads());
    TFrmMenu& w = *m_window;
    // The server restarts while the list is on its way: a list that was
    // being read is read once more on a new attach; one whose attach broke
    // while the server was down (here, held by the relay until then: it did
    // not answer for the library's connect timeout either) says so, once.
    CHECK(restartServer());
    m_relay->releaseLinks();
    QTRY_VERIFY_WITH_TIMEOUT(!priceDatabase(w).QSTOKLoader->loading(), 30000);
    QVERIFY(m_boxes.size() <= 1);
    if (!m_boxes.empty()) {
        const QString& box = m_boxes.front().message.text;
        QVERIFY2(box.startsWith(failures::sentence(failures::Cause::Unreachable)) ||
                     box.startsWith(failures::sentence(failures::Cause::Lost)) ||
                     box.startsWith(db::kNoAnswerText),
                 qPrintable(box));
        m_boxes.clear();
    }
    // The window's own link went with the restart: the next scan does not
    // show it, and the list arrives (read again by the scan, if it failed).
    QTRY_VERIFY(w.isActiveWindow());
    CHECK(theSecondBoxIsAnswered());
    QTRY_VERIFY_WITH_TIMEOUT(priceDatabase(w).QSTOK->isOpen() && !priceDatabase(w).QSTOKLoader->loading(),
                             20000);
    QVERIFY(m_boxes.empty());
}

bool TestFaults::refuseAttachments(const QString& rule, const QString& text)
{
    QString sql = QStringLiteral("DELETE FROM RED_KURALI;\n");
    if (!rule.isEmpty())
        sql += QStringLiteral("INSERT INTO RED_KURALI VALUES ('%1', '%2');\n").arg(rule, text);
    return test::runServerScript({QStringLiteral("sql"), m_root.path(), m_database},
                                 kPassword.toUtf8() + '\n' + (sql + QStringLiteral("COMMIT;\n")).toUtf8());
}

void TestFaults::aRefusedProductListIsSaidOnceInTurkish()
{
    // The back office allows one attachment per workstation: its trigger
    // turns the product list's own away, in Turkish.
    const QString text = kRefusal;
    QVERIFY(refuseAttachments(QStringLiteral("IKINCI"), text));
    const auto allow = qScopeGuard([&] { refuseAttachments({}, {}); });
    m_window = test::openMainWindow(settings());
    TFrmMenu& w = *m_window;
    QTRY_VERIFY_WITH_TIMEOUT(!m_boxes.empty(), 20000);
    const QString box = m_boxes.front().message.text;
    QVERIFY2(box.startsWith(failures::sentence(failures::Cause::Reported) + u'\n') && box.contains(text),
             qPrintable(box));
    QTRY_VERIFY(w.isActiveWindow());
    w.Edit1->setFocus();
    QTRY_VERIFY(w.Edit1->hasFocus());
    // The scans work on the window's own attachment, and ask for the list
    // no more than once a minute: no second box. The drop-down names the
    // product all the same.
    QVERIFY(scanAndWait(
        kFirstBox, [&] { return w.DBLCSTOK->value().toInt() == kFirstProduct; }, 20000));
    CHECK(expectProduct(kFirstProduct));
    QTRY_VERIFY(w.DBLCSTOK->text().startsWith(QStringLiteral("TORVANEX")));
    QCOMPARE(w.Edit1->text(), kFirstBox);
    CHECK(pressF6());
    QVERIFY(scanAndWait(
        kSecondBox, [&] { return w.DBLCSTOK->value().toInt() == kSecondProduct; }, 20000));
    CHECK(expectProduct(kSecondProduct));
    QVERIFY(!priceDatabase(w).QSTOKLoader->loading());
    QCOMPARE(m_boxes.size(), size_t(1));
}

void TestFaults::aClosedPortAtStartGivesOneBox()
{
    db::ConnectionSettings s = settings();
    s.databaseName = QStringLiteral("127.0.0.1/%1:%2").arg(freeLocalPort()).arg(m_database);
    m_window = StartMainWindow(s);
    QTRY_VERIFY_WITH_TIMEOUT(m_window->isVisible(), 30000);
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // The showing is done, and it did not ask again.
    QVERIFY(!priceDatabase(*m_window).QSTOKLoader->loading());
    QCOMPARE(m_boxes.size(), size_t(1));
    QVERIFY2(
        m_boxes.front().message.text.startsWith(failures::sentence(failures::Cause::Unreachable) + u'\n'),
        qPrintable(m_boxes.front().message.text));
}

void TestFaults::overlapsGiveOneAnsweringBoxPerCause_data()
{
    // How two things at once meet: the product list is turned away by the
    // server while a scan waits for its stalled link, and the scan is then
    // answered ("in a wait") or runs out of time too ("two at once"); the
    // list is turned away while the box of a scan (a barcode of no product)
    // is open ("under a box"); a scanner's burst comes while a box is open
    // ("burst"). `other` begins the text of the box beside the refusal's.
    QTest::addColumn<QString>("overlap");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("boxes");
    QTest::addColumn<QString>("other");
    QTest::newRow("list refused in a scan's wait, Enter") << "in a wait"
                                                          << "Return" << 1 << QString();
    QTest::newRow("list refused in a scan's wait, Esc") << "in a wait"
                                                        << "Escape" << 1 << QString();
    QTest::newRow("list refused in a scan's wait, button") << "in a wait"
                                                           << "button" << 1 << QString();
    QTest::newRow("list refused and scan unanswered in one wait") << "two at once"
                                                                  << "Return" << 2 << db::kNoAnswerText;
    QTest::newRow("list refused under the scan's box")
        << "under a box"
        << "Escape" << 2 << QStringLiteral("Girilen Barkodda [1234567890123]");
    QTest::newRow("scanner burst at a box") << "burst" << QString() << 1 << QString();
}

void TestFaults::overlapsGiveOneAnsweringBoxPerCause()
{
    QFETCH(QString, overlap);
    QFETCH(QString, answer);
    QFETCH(int, boxes);
    QFETCH(QString, other);
    QVERIFY(refuseAttachments(QStringLiteral("IKINCI"), kRefusal));
    const auto allow = qScopeGuard([&] { refuseAttachments({}, {}); });
    const int throughDispatch = TApplication::exceptionsThroughDispatch();
    AnsweredBoxes onScreen(m_recorder);
    onScreen.answer = answer;
    sarkova::StandIn<dialogs::MessageBoxes> shown(onScreen);
    // What the test does at the moments it waits for, from inside the
    // program's waits and boxes (the test's own code runs only between them).
    QTimer driver;
    driver.setInterval(20);

    if (overlap == QLatin1String("burst")) {
        // The list is turned away at the start: its box is open when the
        // scanner types a code and Enter into it.
        bool typed = false;
        connect(&driver, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!typed && box && box->isActiveWindow()) {
                typed = true;
                xdotoolLater(scanKeys(kFirstBox));
            }
        });
        driver.start();
        m_window = StartMainWindow(settings());
        QTRY_VERIFY_WITH_TIMEOUT(onScreen.closed == boxes, 30000);
        QVERIFY(typed);
    } else {
        m_relay->holdLaterLinks(1, LinkRelay::Mode::Stall);
        CHECK(openWindowWhileListLoads());
        TFrmMenu& w = *m_window;
        QTRY_VERIFY(priceDatabase(w).QSTOKLoader->loading() && m_relay->connections() == 2);
        const long long listLink = m_relay->newestLink();
        const bool underABox = overlap == QLatin1String("under a box");
        const bool scanAnswered = overlap == QLatin1String("in a wait");
        // The scan's box is answered once the list's, opened over it, is
        // closed: answered earlier, its key could meet the list's box coming.
        if (underABox)
            onScreen.answerWhen = [&onScreen, since = QDeadlineTimer(20000)](const dialogs::Message& box) {
                // (a list's box that never comes fails the count of boxes
                // below, not the test's watchdog)
                return !box.text.startsWith(QStringLiteral("Girilen Barkodda")) || onScreen.closed == 1 ||
                       since.hasExpired();
            };
        bool released = false;
        connect(&driver, &QTimer::timeout, [&] {
            const bool boxOpen = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr;
            if (!released && (underABox ? boxOpen : w.Waiting->waiting())) {
                released = true;
                m_relay->setLinkMode(listLink, LinkRelay::Mode::Pass);
            }
            if (released && scanAnswered && !priceDatabase(w).QSTOKLoader->loading())
                m_relay->setMode(LinkRelay::Mode::Pass);
        });
        driver.start();
        if (underABox) {
            xdotoolLater(scanKeys(QStringLiteral("1234567890123")));
        } else {
            m_relay->setMode(LinkRelay::Mode::Stall);
            xdotoolLater(scanKeys(kFirstBox));
        }
        QTRY_VERIFY_WITH_TIMEOUT(onScreen.closed == boxes, 40000);
        QVERIFY(released);
        m_relay->setMode(LinkRelay::Mode::Pass);
        m_relay->releaseLinks();
        if (scanAnswered)
            CHECK(expectProduct(kFirstProduct));
    }
    driver.stop();
    QCOMPARE(onScreen.stuck, 0);
    // One box per cause, the refusal's among them, each closed by its answer.
    QCOMPARE(int(m_boxes.size()), boxes);
    QVERIFY(std::any_of(m_boxes.begin(), m_boxes.end(), [](const Box& b) {
        return b.message.text.startsWith(failures::sentence(failures::Cause::Reported) + u'\n') &&
               b.message.text.contains(kRefusal);
    }));
    if (!other.isEmpty())
        QVERIFY(std::any_of(m_boxes.begin(), m_boxes.end(),
                            [&other](const Box& b) { return b.message.text.startsWith(other); }));
    QCOMPARE(TApplication::exceptionsThroughDispatch(), throughDispatch);
    // Nothing is held up afterwards: the next box scanned is answered (the
    // server lets every attachment in again: one that ran out of time may
    // still count as the workstation's first).
    QVERIFY(refuseAttachments({}, {}));
    m_boxes.clear();
    QTRY_VERIFY_WITH_TIMEOUT(m_window->isActiveWindow(), 10000);
    CHECK(theSecondBoxIsAnswered());
}

void TestFaults::theProgramEndsWellInAnOverlap_data()
{
    // The product list is turned away while a scan waits: its box waits for
    // the scan ("box waiting"), or the scan is answered and the box is open
    // ("box open"). Closing the window is for the waiting box only: with a box
    // open, Alt+F4 is the box's.
    QTest::addColumn<QString>("overlap");
    QTest::addColumn<int>("signal"); // none: the window is closed (Alt+F4)
    QTest::newRow("box waiting, window closed") << "box waiting" << 0;
    QTest::newRow("box waiting, SIGTERM") << "box waiting" << int(SIGTERM);
    QTest::newRow("box open, SIGTERM") << "box open" << int(SIGTERM);
    QTest::newRow("box open, SIGHUP") << "box open" << int(SIGHUP);
}

void TestFaults::theProgramEndsWellInAnOverlap()
{
    QFETCH(QString, overlap);
    QFETCH(int, signal);
    QVERIFY(refuseAttachments(QStringLiteral("IKINCI"), kRefusal));
    const auto allow = qScopeGuard([&] { refuseAttachments({}, {}); });
    m_relay->holdLaterLinks(1, LinkRelay::Mode::Stall);
    QProcess program;
    QString window;
    const long long windowLink = m_relay->newestLink() + 1;
    CHECK(startProgramOnItsWindow(program, window));
    const long long listLink = windowLink + 1;
    QTRY_VERIFY_WITH_TIMEOUT(m_relay->newestLink() >= listLink, 20000);
    m_relay->setMode(LinkRelay::Mode::Stall);
    QVERIFY(test::xdotool(scanKeys(kFirstBox)));
    QTRY_VERIFY_WITH_TIMEOUT(m_relay->unreadFromProgram(windowLink) > 0, 20000);
    // The list's attach reaches the server, which turns it away and closes it.
    QVERIFY(m_relay->setLinkMode(listLink, LinkRelay::Mode::Pass));
    QTRY_VERIFY_WITH_TIMEOUT(m_relay->roundTrips(listLink) < 0, 20000);
    if (overlap == QLatin1String("box open")) {
        m_relay->setMode(LinkRelay::Mode::Pass);
        // The scan is answered; the refusal's box opens over the window.
        QTRY_VERIFY_WITH_TIMEOUT(windowsOf(program.processId()).size() == 2, 20000);
    }
    endsWellOnRequest(program, window, signal);
}

TERVALIN_GUI_TEST_MAIN(TestFaults)
#include "test_faults.moc"
