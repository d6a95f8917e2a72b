// Workstations on a real Firebird 3 server that this test starts on
// 127.0.0.1 (free port, private configuration and folders) and stops again.
// The password travels through the real keyring: the test runs inside its own
// D-Bus session with a Secret Service (gnome-keyring).

#include "Keyring.h"
#include "TestSupport.h"
#include "UnitGenel.h"
#include "UnitMenu.h"
#include "core/DatabaseFailures.h"
#include "core/Settings.h"
#include "db/ListLoader.h"
#include "db/Query.h"
#include "server/LocalPort.h"
#include "server/ServerScript.h"
#include "widgets/DataGrid.h"
#include "widgets/LookupCombo.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

using namespace tervalin;

namespace {

const QString kPassword = QStringLiteral("Zq7-Parola-Gizli-4412");

// Collects everything the process writes to standard output and error.
class OutputCapture
{
public:
    OutputCapture()
    {
        fflush(stdout);
        fflush(stderr);
        m_file = std::tmpfile();
        m_out = dup(1);
        m_err = dup(2);
        dup2(fileno(m_file), 1);
        dup2(fileno(m_file), 2);
    }
    QByteArray finish()
    {
        fflush(stdout);
        fflush(stderr);
        dup2(m_out, 1);
        dup2(m_err, 2);
        close(m_out);
        close(m_err);
        std::rewind(m_file);
        QByteArray all;
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, m_file)) > 0)
            all.append(buf, qsizetype(n));
        std::fclose(m_file);
        return all;
    }

private:
    FILE* m_file;
    int m_out, m_err;
};

} // namespace

class TestServer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void attachWithTheKeyringPassword();
    void wrongPasswordShowsTheServersText();
    void missingDatabaseOnTheServer();
    void serverStoppedThenStartedAgain();
    void aServerRestartBetweenScansIsNotSeen();
    void turkishTextsOfTheServer_data();
    void turkishTextsOfTheServer();
    void aRefusedProductListIsSaidOnce();
    void aRefusedProductListKeepsTheListInHand();
    void passwordNeverShownOrStored();
    void badInputThroughTheWindow_data();
    void badInputThroughTheWindow();
    void widestNamesAndEmptyColumns();

private:
    db::ConnectionSettings settingsFromStore();
    void scan(TFrmMenu& w, const QString& barcode);
    QString tableFingerprint();
    // The server turns attachments away: `rule` HEPSI every one, IKINCI a
    // second one of a client process, with `text`; empty: none.
    bool refuse(const QString& rule, const QString& text = {});

    QTemporaryDir m_root;
    int m_port = 0;
    QString m_database;
    std::unique_ptr<test::MessageRecorder> m_messages;
    std::unique_ptr<TFrmMenu> m_window;
};

void TestServer::initTestCase()
{
    m_port = freeLocalPort();
    QVERIFY(test::runServerScript({QStringLiteral("init"), m_root.path(), QString::number(m_port)},
                                  kPassword.toUtf8() + '\n'));
    m_database = m_root.filePath(QStringLiteral("data/price.fdb"));
    // Made by the server's own tools, in its own on-disk version.
    QVERIFY(test::runServerScript({QStringLiteral("create"), m_root.path(), m_database,
                                   QStringLiteral(PROJECT_SOURCE_DIR "/tests/data/fixture.sql"),
                                   QStringLiteral(PROJECT_SOURCE_DIR "/tests/data/server_fixture.sql"),
                                   QStringLiteral(PROJECT_SOURCE_DIR "/tests/data/refusals.sql")}));
    QVERIFY(test::runServerScript({QStringLiteral("start"), m_root.path()}));

    // The password goes into the keyring through the program's own code, the
    // connection into the settings file.
    QString error;
    QVERIFY2(keyring::writePassword(QStringLiteral("SYSDBA"), kPassword, &error), qPrintable(error));
    QSettings store;
    store.clear();
    store.setValue(QStringLiteral("Database/Name"),
                   QStringLiteral("127.0.0.1/%1:%2").arg(m_port).arg(m_database));
    store.sync();
}

void TestServer::cleanupTestCase()
{
    m_window.reset();
    test::runServerScript({QStringLiteral("stop"), m_root.path()});
}

void TestServer::init()
{
    m_messages = std::make_unique<test::MessageRecorder>();
}

void TestServer::cleanup()
{
    m_window.reset();
    FrmMenu = nullptr;
    m_messages.reset();
}

db::ConnectionSettings TestServer::settingsFromStore()
{
    // As the program starts: the settings file, then the keyring.
    QSettings store;
    db::ConnectionSettings s = settings::readConnectionSettings(store);
    if (auto password = keyring::readPassword(s.userName))
        s.password = *password;
    return s;
}

void TestServer::scan(TFrmMenu& w, const QString& barcode)
{
    w.Edit1->setFocus(Qt::BacktabFocusReason);
    w.Edit1->clear();
    // Typed one character at a time, as a keyboard (or a scanner) does; QTest
    // only knows ASCII keys.
    for (qsizetype i = 0; i < barcode.size(); ++i) {
        const qsizetype n = barcode[i].isHighSurrogate() ? 2 : 1;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, barcode.mid(i, n));
        QApplication::sendEvent(w.Edit1, &press);
        i += n - 1;
    }
    QTest::keyClick(w.Edit1, Qt::Key_Return);
    // The answer comes as an event; the test looks once it is applied.
    QVERIFY(test::waitForAnswers(w));
}

QString TestServer::tableFingerprint()
{
    db::Connection c;
    c.setSettings(settingsFromStore());
    db::Query q(c, QStringLiteral("Q"));
    q.setSql(QStringLiteral(
        "SELECT COUNT(*) AS N, SUM(SKOD) AS S, LIST(COALESCE(BARKOD1, '-') || COALESCE(STOKADI, '-'))"
        " AS L FROM STOK"));
    q.open();
    return q.asString(0, 0) + u'/' + q.asString(0, 1) + u'/' + q.asString(0, 2);
}

void TestServer::attachWithTheKeyringPassword()
{
    const db::ConnectionSettings s = settingsFromStore();
    QCOMPARE(s.password, kPassword);
    QCOMPARE(s.databaseName, QStringLiteral("127.0.0.1/%1:%2").arg(m_port).arg(m_database));
    m_window = test::openMainWindow(s);
    for (const auto& m : m_messages->messages)
        qWarning("unexpected box: %s", qPrintable(m.text));
    QVERIFY(m_messages->messages.empty());
    QCOMPARE(priceDatabase(*m_window).QSTOK->recordCount(), 14);
    scan(*m_window, QStringLiteral("8699514010019"));
    QCOMPARE(priceDatabase(*m_window).QLOAD->recordCount(), 4);
    QCOMPARE(m_window->DAOGrid1->model()->data(m_window->DAOGrid1->model()->index(3, 5)).toString(),
             QStringLiteral("42,07"));
}

void TestServer::wrongPasswordShowsTheServersText()
{
    db::ConnectionSettings s = settingsFromStore();
    s.password = QStringLiteral("yanlis");
    m_window = test::openMainWindow(s);
    QVERIFY(!m_messages->messages.empty());
    QCOMPARE(m_messages->messages[0].text,
             failures::sentence(failures::Cause::Login) +
                 QStringLiteral("\nYour user name and password are not defined. Ask your "
                                "database administrator to set up a Firebird login."));
    QCOMPARE(m_messages->messages.size(), size_t(1)); // the showing does not ask again
    QVERIFY(m_window->isVisible());
}

void TestServer::missingDatabaseOnTheServer()
{
    db::ConnectionSettings s = settingsFromStore();
    s.databaseName =
        QStringLiteral("127.0.0.1/%1:%2").arg(m_port).arg(m_root.filePath(QStringLiteral("yok.fdb")));
    m_window = test::openMainWindow(s);
    QVERIFY(!m_messages->messages.empty());
    QVERIFY2(m_messages->messages[0].text.startsWith(
                 failures::sentence(failures::Cause::NoDatabase) +
                 QStringLiteral("\nI/O error during \"open\" operation for file \"%1\"")
                     .arg(m_root.filePath(QStringLiteral("yok.fdb")))),
             qPrintable(m_messages->messages[0].text));
}

void TestServer::serverStoppedThenStartedAgain()
{
    m_window = test::openMainWindow(settingsFromStore());
    scan(*m_window, QStringLiteral("8699514010019"));
    QCOMPARE(priceDatabase(*m_window).QLOAD->recordCount(), 4);
    QVERIFY(test::runServerScript({QStringLiteral("stop"), m_root.path()}));
    // The next scan finds its link gone, tries once more on a new attach
    // and says that the server cannot be reached; the program keeps running.
    const QString unreachable = failures::sentence(failures::Cause::Unreachable) +
                                QStringLiteral("\nUnable to complete network request to host");
    scan(*m_window, QStringLiteral("8699514010033"));
    QCOMPARE(m_messages->messages.size(), size_t(1));
    QCOMPARE(m_messages->messages[0].icon, dialogs::Icon::Stop);
    QVERIFY2(m_messages->messages[0].text.startsWith(unreachable), qPrintable(m_messages->messages[0].text));
    QVERIFY(m_window->isVisible());
    // While it is down every scan says so.
    scan(*m_window, QStringLiteral("8699000000059"));
    QCOMPARE(m_messages->messages.size(), size_t(2));
    QVERIFY2(m_messages->messages[1].text.startsWith(unreachable), qPrintable(m_messages->messages[1].text));
    // Back again: the next scan attaches anew and works, no restart needed.
    QVERIFY(test::runServerScript({QStringLiteral("start"), m_root.path()}));
    scan(*m_window, QStringLiteral("8699514010033"));
    QCOMPARE(m_messages->messages.size(), size_t(2));
    QCOMPARE(m_window->DBLCSTOK->value().toInt(), 2);
    QCOMPARE(priceDatabase(*m_window).QLOAD->recordCount(), 4);
}

bool TestServer::refuse(const QString& rule, const QString& text)
{
    QString statements = QStringLiteral("DELETE FROM RED_KURALI;\n");
    if (!rule.isEmpty())
        statements += QStringLiteral("INSERT INTO RED_KURALI VALUES ('%1', '%2');\n")
                          .arg(rule, QString(text).replace(u'\'', QStringLiteral("''")));
    statements += QStringLiteral("COMMIT;\n");
    return test::runServerScript({QStringLiteral("sql"), m_root.path(), m_database},
                                 kPassword.toUtf8() + '\n' + statements.toUtf8());
}

void TestServer::aServerRestartBetweenScansIsNotSeen()
{
    // The night's backup restarts the server between two scans: the first
    // scan after it finds its link gone and runs once more on a new attach,
    // without a box.
    m_window = test::openMainWindow(settingsFromStore());
    scan(*m_window, QStringLiteral("8699514010019"));
    QCOMPARE(priceDatabase(*m_window).QLOAD->recordCount(), 4);
    QVERIFY(test::runServerScript({QStringLiteral("stop"), m_root.path()}));
    QVERIFY(test::runServerScript({QStringLiteral("start"), m_root.path()}));
    for (const auto& [barcode, product] :
         {std::pair{QStringLiteral("8699514010033"), 2}, std::pair{QStringLiteral("8699000000059"), 5}}) {
        scan(*m_window, barcode);
        for (const auto& m : m_messages->messages)
            qWarning("unexpected box: %s", qPrintable(m.text));
        QVERIFY(m_messages->messages.empty());
        QCOMPARE(m_window->DBLCSTOK->value().toInt(), product);
        QVERIFY(priceDatabase(*m_window).QLOAD->recordCount() > 0);
    }
    // The product list, read again at the next showing, comes too.
    m_window->FormShow();
    QTRY_VERIFY_WITH_TIMEOUT(!priceDatabase(*m_window).QSTOKLoader->loading(), 20000);
    QVERIFY(m_messages->messages.empty());
    QCOMPARE(priceDatabase(*m_window).QSTOK->recordCount(), 14);
}

void TestServer::turkishTextsOfTheServer_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("dotless and dotted i") << QStringLiteral("Bağlantı reddedildi: ıi İI");
    QTest::newRow("every Turkish letter") << QStringLiteral("çğıöşü ÇĞİÖŞÜ");
    QTest::newRow("a whole sentence")
        << QStringLiteral("Şube başına tek bağlantı; lütfen yöneticinize danışın.");
    QTest::newRow("euro sign and quotes of WIN1254") << QStringLiteral("Ücret 5 € “günlük”");
}

// A back office's trigger turns the attachment away with a text in Turkish:
// the box says in the program's words what happened, and the server's text
// follows with every letter as it was written.
void TestServer::turkishTextsOfTheServer()
{
    QFETCH(QString, text);
    QVERIFY(refuse(QStringLiteral("HEPSI"), text));
    const auto allow = qScopeGuard([this] { refuse({}); });
    m_window = test::openMainWindow(settingsFromStore());
    QCOMPARE(m_messages->messages.size(), size_t(1));
    const QString box = m_messages->messages[0].text;
    const QString lead = failures::sentence(failures::Cause::Reported) + u'\n';
    QVERIFY2(box.startsWith(lead), qPrintable(box));
    QVERIFY2(box.contains(text), qPrintable(box));
    QVERIFY2(!box.contains(QChar(QChar::ReplacementCharacter)), qPrintable(box));
    QVERIFY(m_window->isVisible());
}

// A server that allows one attachment per workstation turns the product
// list's own away: said once; scans work on the window's attachment; neither
// a scan nor a showing asks for the list again within the minute.
void TestServer::aRefusedProductListIsSaidOnce()
{
    const QString text = QStringLiteral("İkinci bağlantı reddedildi");
    QVERIFY(refuse(QStringLiteral("IKINCI"), text));
    const auto allow = qScopeGuard([this] { refuse({}); });
    m_window = test::openMainWindow(settingsFromStore());
    QTRY_VERIFY_WITH_TIMEOUT(!priceDatabase(*m_window).QSTOKLoader->loading(), 20000);
    QCOMPARE(m_messages->messages.size(), size_t(1));
    QVERIFY2(m_messages->messages[0].text.startsWith(failures::sentence(failures::Cause::Reported)) &&
                 m_messages->messages[0].text.contains(text),
             qPrintable(m_messages->messages[0].text));
    QVERIFY(!priceDatabase(*m_window).QSTOK->isOpen());
    for (const auto& [barcode, product] :
         {std::pair{QStringLiteral("8699514010033"), 2}, std::pair{QStringLiteral("8699000000059"), 5}}) {
        scan(*m_window, barcode);
        QVERIFY(!priceDatabase(*m_window).QSTOKLoader->loading());
        QCOMPARE(m_window->DBLCSTOK->value().toInt(), product);
        QVERIFY(priceDatabase(*m_window).QLOAD->recordCount() > 0);
    }
    m_window->FormShow();
    QVERIFY(!priceDatabase(*m_window).QSTOKLoader->loading());
    QCOMPARE(m_messages->messages.size(), size_t(1));
}

// The list was read at the start; at a later showing the server turns the
// list's attachment away: said once, the list in hand stays, the showings
// within the minute do not ask again, and the one after it asks again
// without telling again.
void TestServer::aRefusedProductListKeepsTheListInHand()
{
    m_window = test::openMainWindow(settingsFromStore());
    QTRY_VERIFY_WITH_TIMEOUT(
        priceDatabase(*m_window).QSTOK->isOpen() && !priceDatabase(*m_window).QSTOKLoader->loading(), 20000);
    QVERIFY(m_messages->messages.empty());
    QVERIFY(refuse(QStringLiteral("IKINCI"), QStringLiteral("Şube başına tek bağlantı")));
    const auto allow = qScopeGuard([this] { refuse({}); });
    m_window->FormShow();
    QElapsedTimer refused;
    refused.start();
    QTRY_VERIFY_WITH_TIMEOUT(!priceDatabase(*m_window).QSTOKLoader->loading(), 20000);
    QCOMPARE(m_messages->messages.size(), size_t(1));
    for (int showing = 0; showing < 2; ++showing) {
        m_window->FormShow();
        QVERIFY(!priceDatabase(*m_window).QSTOKLoader->loading());
    }
    scan(*m_window, QStringLiteral("8699514010033"));
    QCOMPARE(m_window->DBLCSTOK->value().toInt(), 2);
    QCOMPARE(m_messages->messages.size(), size_t(1));
    QCOMPARE(priceDatabase(*m_window).QSTOK->recordCount(), 14);
    // Past the program's minute (no event marks it: the test's own clock).
    QTRY_VERIFY_WITH_TIMEOUT(refused.elapsed() > 61000, 70000);
    m_window->FormShow();
    QVERIFY(priceDatabase(*m_window).QSTOKLoader->loading());
    QTRY_VERIFY_WITH_TIMEOUT(!priceDatabase(*m_window).QSTOKLoader->loading(), 20000);
    QCOMPARE(m_messages->messages.size(), size_t(1));
    QCOMPARE(priceDatabase(*m_window).QSTOK->recordCount(), 14);
}

void TestServer::passwordNeverShownOrStored()
{
    OutputCapture capture;
    {
        auto ok = test::openMainWindow(settingsFromStore());
        scan(*ok, QStringLiteral("8699514010019"));
        db::ConnectionSettings wrong = settingsFromStore();
        wrong.databaseName = QStringLiteral("127.0.0.1/%1:/nowhere.fdb").arg(m_port);
        auto failing = test::openMainWindow(wrong);
        FrmMenu = nullptr;
    }
    const QByteArray output = capture.finish();
    QVERIFY(!output.contains(kPassword.toUtf8()));
    QVERIFY(!m_messages->messages.empty());
    for (const auto& m : m_messages->messages)
        QVERIFY(!m.text.contains(kPassword));
    QSettings store;
    QFile file(store.fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    QVERIFY(!stored.isEmpty());
    QVERIFY(!stored.contains(kPassword.toUtf8()));
    for (const QString& key : store.allKeys())
        QVERIFY(store.value(key).toString() != kPassword);
}

void TestServer::badInputThroughTheWindow_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("product"); // 0: the warning; -1: the error box
    QTest::newRow("quotes") << "' OR ''='"
                            << "' OR ''='" << 0;
    QTest::newRow("semicolon") << "1; DELETE"
                               << "1; DELETE" << 0;
    QTest::newRow("SQL comment") << "8699--x"
                                 << "8699--x" << 0;
    QTest::newRow("block comment") << "/* */"
                                   << "/* */" << 0;
    QTest::newRow("percent") << "8699%"
                             << "8699%" << 0;
    QTest::newRow("underscore") << "869951401001_"
                                << "869951401001_" << 0;
    QTest::newRow("13 characters") << "8699514010019"
                                   << "8699514010019" << 4;
    QTest::newRow("a 14th is refused") << "86995140100199"
                                       << "8699514010019" << 4;
    QTest::newRow("Turkish letters") << "İŞÇĞÜÖı"
                                     << "İŞÇĞÜÖı" << 0;
    QTest::newRow("beyond WIN1254") << "8699\u20BF"
                                    << "8699\u20BF" << 0;
    QTest::newRow("emoji") << "86\U0001F600"
                           << "86\U0001F600" << 0;
}

void TestServer::badInputThroughTheWindow()
{
    QFETCH(QString, typed);
    QFETCH(QString, field);
    QFETCH(int, product);
    const QString before = tableFingerprint();
    m_window = test::openMainWindow(settingsFromStore());
    m_window->DBLCSTOK->setValue(5);
    QVERIFY(test::waitForAnswers(*m_window));
    scan(*m_window, typed);
    QCOMPARE(m_window->Edit1->text(), field);
    if (product > 0) {
        QVERIFY(m_messages->messages.empty());
        QCOMPARE(m_window->DBLCSTOK->value().toInt(), product);
    } else {
        QCOMPARE(m_messages->messages.size(), size_t(1));
        QCOMPARE(m_messages->messages[0].title, QStringLiteral("Uyarı"));
        QCOMPARE(m_messages->messages[0].text,
                 QStringLiteral("Girilen Barkodda [%1] Kayıtlı Stok Bulunamadı").arg(field));
        // Nothing else changed.
        QCOMPARE(m_window->DBLCSTOK->value().toInt(), 5);
        QCOMPARE(priceDatabase(*m_window).QLOAD->recordCount(), 5);
    }
    m_window.reset();
    QCOMPARE(tableFingerprint(), before);
}

void TestServer::widestNamesAndEmptyColumns()
{
    m_window = test::openMainWindow(settingsFromStore());
    scan(*m_window, QStringLiteral("8699000000202"));
    QCOMPARE(priceDatabase(*m_window).QLOAD->recordCount(), 2);
    QCOMPARE(m_window->DBLCSTOK->text().size(), 100);
    QVERIFY(m_window->DBLCSTOK->text().startsWith(QStringLiteral("ŞİŞLİ ÇAĞLAYAN")));
    // A product whose every column is empty: one row, empty texts, zero amounts, blue.
    m_window->Edit1->clear();
    m_window->DBLCSTOK->setValue(22);
    QVERIFY(test::waitForAnswers(*m_window));
    QVERIFY(m_messages->messages.empty());
    QCOMPARE(m_window->DBLCSTOK->text(), QString());
    QCOMPARE(m_window->Edit1->text(), QString());
    QAbstractItemModel* grid = m_window->DAOGrid1->model();
    QCOMPARE(grid->rowCount(), 1);
    QCOMPARE(grid->data(grid->index(0, 0)).toString(), QString());
    QCOMPARE(grid->data(grid->index(0, 1)).toString(), QStringLiteral("0,00"));
    QCOMPARE(grid->data(grid->index(0, 2)).toString(), QString());
    QCOMPARE(grid->data(grid->index(0, 0), Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 255));
}

TERVALIN_GUI_TEST_MAIN(TestServer)
#include "test_server.moc"
