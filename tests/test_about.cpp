// The about window on the offscreen platform, with a recording stand-in for
// the system shell.

#include "Service.h"
#include "ShellOpen.h"
#include "TestSupport.h"
#include "UnitAbout.h"
#include "UnitGenel.h"
#include "UnitMenu.h"
#include "widgets/LookupCombo.h"

#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace tervalin;

namespace {

// Stands in for the system shell, so that a link click leaves a record of what would have been
// opened and starts no browser or mail program.
struct RecordingShell : sarkova::platform::Shell
{
    struct Call
    {
        QString verb, target;
        Show show;
    };
    std::vector<Call> calls;
    bool open(QWidget*, const QString& verb, const QString& target, Show show) override
    {
        calls.push_back({verb, target, show});
        return false; // a failure shows nothing
    }
};

// Runs `inside` once the about window is up, while its modal loop runs.
template <class F> void whileShown(F inside)
{
    // The zero timer has to be set before the click that opens the window: that click returns only
    // once the window has closed, so the checks can run only from its modal loop. `inside` has to
    // close the window itself, or the loop goes on.
    QTimer::singleShot(0, [inside] {
        QTRY_VERIFY(AboutBox && AboutBox->isVisible());
        inside(*AboutBox);
    });
}

} // namespace

class TestAbout : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void textsAndGeometry();
    void escDoesNothingEnterCloses();
    void eachOpeningIsANewWindow();
    void linksGoToTheShell();
    void focusReturnsToTheControlThatHadIt();

private:
    RecordingShell m_shell;
    sarkova::StandIn<sarkova::platform::Shell> m_shellInPlace{m_shell};
    test::MessageRecorder m_messages;
    std::unique_ptr<TFrmMenu> m_window;
};

// Runs before each test. The fixture object lives through the whole run, so the recorded calls are
// emptied here, and each test gets a main window of its own on a database path that does not
// exist.
void TestAbout::init()
{
    m_shell.calls.clear();
    db::ConnectionSettings nowhere;
    nowhere.databaseName = QStringLiteral("/nonexistent/price.fdb");
    m_window = test::openMainWindow(nowhere);
}

void TestAbout::cleanup()
{
    m_window.reset();
    // The global pointer would otherwise still hold the address of the window just destroyed when
    // the next test begins.
    FrmMenu = nullptr;
}

void TestAbout::textsAndGeometry()
{
    whileShown([](TAboutBox& box) {
        QCOMPARE(box.windowTitle(), QStringLiteral("Program Hakkında"));
        QCOMPARE(box.size(), QSize(565, 204));
        QCOMPARE(box.LVersiyon->text(), QStringLiteral("Versiyon : 1.0"));
        QCOMPARE(box.LVersiyon->pos(), QPoint(240, 24));
        QCOMPARE(box.OKButton->geometry(), QRect(72, 169, 105, 25));
        QCOMPARE(box.OKButton->text(), QStringLiteral("Tamam"));
        QVERIFY(box.OKButton->isDefault());
        QCOMPARE(box.ProgramIcon->pixmap().size(), QSize(200, 83));
        QCOMPARE(box.Label7->pos(), QPoint(312, 167));
        QCOMPARE(box.Label5->pos(), QPoint(312, 184));
        QCOMPARE(box.Label7->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        QCOMPARE(box.Label7->cursor().shape(), Qt::PointingHandCursor);
        QStringList texts;
        for (const QLabel* l : box.findChildren<QLabel*>())
            texts << l->text();
        for (const char* t : {"Sarkova Tervalin Fiyat Kontrol Programı", "Telif Hakkı", "Adres", "Telefon",
                              "Fax", "Web", "E-Mail"})
            QVERIFY2(texts.contains(QString::fromUtf8(t)), t);
        // Only the ending is compared, so the number in front of it can change without touching
        // this test.
        QVERIFY(
            std::any_of(texts.begin(), texts.end(), [](const QString& s) { return s.endsWith(" (Pbx)"); }));
        // Centred on the screen.
        const QRect screen = box.screen()->geometry();
        // Only the horizontal centre is checked, with four pixels of play for rounding and the
        // window frame.
        QVERIFY(qAbs(box.frameGeometry().center().x() - screen.center().x()) <= 4);
        box.accept();
    });
    m_window->RxSpeedButton1->click();
    QVERIFY(AboutBox == nullptr);
}

void TestAbout::escDoesNothingEnterCloses()
{
    whileShown([](TAboutBox& box) {
        // A plain QDialog closes on Esc, so this fails if the window loses its own handling of
        // that key.
        QTest::keyClick(&box, Qt::Key_Escape);
        QVERIFY(box.isVisible());
        QTest::keyClick(box.OKButton, Qt::Key_Return);
        QVERIFY(!box.isVisible());
        QCOMPARE(box.result(), int(QDialog::Accepted));
    });
    m_window->RxSpeedButton1->click();
    QVERIFY(AboutBox == nullptr);
}

void TestAbout::eachOpeningIsANewWindow()
{
    // A QPointer turns null when its object is deleted, which tells a destroyed window from one
    // that is merely hidden. Comparing addresses would not do, since the second window may get the
    // memory of the first.
    QList<QPointer<TAboutBox>> seen;
    for (int i = 0; i < 2; ++i) {
        whileShown([&seen](TAboutBox& box) {
            seen << &box;
            QCOMPARE(box.LVersiyon->text(), QStringLiteral("Versiyon : 1.0"));
            box.accept();
        });
        m_window->RxSpeedButton1->click();
    }
    QCOMPARE(seen.size(), 2);
    QVERIFY(seen[0].isNull() && seen[1].isNull()); // destroyed after closing
}

void TestAbout::linksGoToTheShell()
{
    // Opening the main window without its database may already have left messages; only those that
    // come from the links are to count.
    m_messages.clear();
    whileShown([](TAboutBox& box) {
        QTest::mouseClick(box.Label7, Qt::LeftButton);
        QTest::mouseClick(box.Label5, Qt::LeftButton);
        QVERIFY(box.isVisible()); // a failed open shows nothing and closes nothing
        box.accept();
    });
    m_window->RxSpeedButton1->click();
    QCOMPARE(m_shell.calls.size(), size_t(2));
    QCOMPARE(m_shell.calls[0].target, QStringLiteral("www.sarkova.example"));
    QCOMPARE(m_shell.calls[1].target, QStringLiteral("mailto:destek@sarkova.example"));
    for (const auto& c : m_shell.calls) {
        QCOMPARE(c.verb, QStringLiteral("open"));
        QCOMPARE(c.show, sarkova::platform::Shell::Show::Maximized);
    }
    QVERIFY(m_messages.messages.empty());
}

void TestAbout::focusReturnsToTheControlThatHadIt()
{
    m_window->DBLCSTOK->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(m_window->DBLCSTOK->hasFocus());
    whileShown([](TAboutBox& box) { box.accept(); });
    m_window->RxSpeedButton1->click();
    // Without an active window hasFocus() stays false, whichever control was given the focus back.
    m_window->activateWindow(); // the window manager's part on a desktop
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QTRY_VERIFY(m_window->DBLCSTOK->hasFocus());
}

TERVALIN_GUI_TEST_MAIN(TestAbout)
#include "test_about.moc"
