// A 2-D scanner used as a keyboard, on a real X server with a window manager:
// xdotool types a medicine box's code into the barcode field at scanner speed
// and ends it with Enter, as the scanner does. The database is the test data
// with barcodes that carry true check digits (tests/data/scanner.sql).

#include "TestSupport.h"
#include "UnitGenel.h"
#include "UnitMenu.h"
#include "db/Query.h"
#include "widgets/LookupCombo.h"

#include <QProcess>
#include <QtTest>

// X11 last: its macros clash with Qt's headers.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

using namespace tervalin;

namespace {

void setCapsLock(bool on)
{
    Display* dpy = XOpenDisplay(nullptr);
    XkbLockModifiers(dpy, XkbUseCoreKbd, LockMask, on ? LockMask : 0);
    XSync(dpy, False);
    XCloseDisplay(dpy);
}

bool capsLock()
{
    Display* dpy = XOpenDisplay(nullptr);
    XkbStateRec state{};
    XkbGetState(dpy, XkbUseCoreKbd, &state);
    XCloseDisplay(dpy);
    return (state.locked_mods & LockMask) != 0;
}

// A scanner's keystrokes: "GS" is its group separator (Ctrl+]), anything else
// is typed a few milliseconds a character.
void scan(const QStringList& parts)
{
    for (const QString& part : parts) {
        if (part == QLatin1String("GS"))
            QProcess::execute(QStringLiteral("xdotool"), {"key", "--delay", "3", "ctrl+bracketright"});
        else
            QProcess::execute(QStringLiteral("xdotool"), {"type", "--delay", "3", part});
    }
    QProcess::execute(QStringLiteral("xdotool"), {"key", "Return"});
}

} // namespace

class TestScanner : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void boxCode_data();
    void boxCode();

private:
    std::unique_ptr<TFrmMenu> m_window;
};

void TestScanner::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server with a window manager");
}

void TestScanner::init()
{
    db::ConnectionSettings settings;
    settings.databaseName = QStringLiteral(SCANNER_DATABASE);
    settings.userName = QStringLiteral("SYSDBA");
    settings.characterSet = QStringLiteral("WIN1254");
    m_window = test::openMainWindow(settings);
    QTRY_VERIFY(m_window->isActiveWindow());
    QTRY_VERIFY(m_window->Edit1->hasFocus());
    QTRY_VERIFY(capsLock()); // the window holds it on
}

void TestScanner::cleanup()
{
    m_window.reset();
    FrmMenu = nullptr;
}

void TestScanner::boxCode_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<bool>("capsLock");
    QTest::addColumn<QString>("field");   // the barcode field afterwards
    QTest::addColumn<int>("product");     // 0: the warning
    QTest::addColumn<int>("equivalents"); // rows of the price list

    QTest::newRow("01-21-17-10, Caps Lock off")
        << QStringList{"010869951401002921ABC123DEF4561727013110LOT42"} << false << "8699514010029" << 1 << 4;
    QTest::newRow("01-21-17-10, Caps Lock on")
        << QStringList{"010869951401002921ABC123DEF4561727013110LOT42"} << true << "8699514010029" << 1 << 4;
    QTest::newRow("DataMatrix identifier, Caps Lock on")
        << QStringList{"]d2010869951401002921ABC123DEF4561727013110LOT42"} << true << "8699514010029" << 1
        << 4;
    QTest::newRow("GS separators, 01-21-17-10, Caps Lock on")
        << QStringList{"]d2010869951401002921ABC123DEF456", "GS", "1727013110LOT42"} << true
        << "8699514010029" << 1 << 4;
    QTest::newRow("GS separators, 01-17-10-21, Caps Lock off")
        << QStringList{"01086995140100291727013110LOT42", "GS", "21ABC123DEF456", "GS"} << false
        << "8699514010029" << 1 << 4;
    QTest::newRow("GS separators, AI 01 after the serial number, Caps Lock on")
        << QStringList{"]d221ABC123DEF456", "GS", "01086995140100291727013110LOT42"} << true
        << "8699514010029" << 1 << 4;
    QTest::newRow("13-digit barcode beginning with 01")
        << QStringList{"0123456789012"} << true << "0123456789012" << 12 << 1;
    QTest::newRow("13-digit barcode beginning with 01 and one digit too many")
        << QStringList{"01234567890123"} << true << "0123456789012" << 12 << 1;
    QTest::newRow("case code: looked up as it stands")
        << QStringList{"011869951401002621ABC123"} << true << "18699514010026" << 0 << 0;
    QTest::newRow("wrong check digit: typed text")
        << QStringList{"010869951401002621ABC123"} << true << "0108699514010" << 0 << 0;
}

void TestScanner::boxCode()
{
    QFETCH(QStringList, keys);
    QFETCH(bool, capsLock);
    QFETCH(QString, field);
    QFETCH(int, product);
    QFETCH(int, equivalents);

    if (!capsLock) {
        setCapsLock(false);
        QTRY_VERIFY(!::capsLock());
    }
    test::MessageRecorder messages;
    scan(keys);

    TFrmMenu& w = *m_window;
    QTRY_VERIFY(!w.Edit1->hasFocus()); // Enter moved on
    QCOMPARE(w.Edit1->text(), field);
    if (product == 0) {
        QCOMPARE(messages.messages.size(), size_t(1));
        QCOMPARE(messages.messages[0].text, "Girilen Barkodda [" + field + "] Kayıtlı Stok Bulunamadı");
        QVERIFY(w.DBLCSTOK->value().isNull());
        QVERIFY(!priceDatabase(w).QLOAD->isOpen());
    } else {
        QVERIFY(messages.messages.empty());
        QCOMPARE(w.DBLCSTOK->value().toInt(), product);
        QCOMPARE(priceDatabase(w).QLOAD->recordCount(), equivalents);
    }
}

TERVALIN_GUI_TEST_MAIN(TestScanner)
#include "test_scanner.moc"
