// The programs as a pharmacist starts them on a Turkish workstation: the real
// binaries under tr_TR.UTF-8, on an X server with a window manager, worked by
// real key presses and clicks (XTest through xdotool). What they show is read
// as a screen reader reads it, through the desktop's accessibility bus; their
// captions as the window manager has them (_NET_WM_NAME).

#include "Accessibility.h"
#include "Application.h"
#include "DesktopWindows.h"
#include "TestSupport.h"
#include "preview/PreviewWindow.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <optional>

using namespace tervalin;
using namespace tervalin::test;

namespace {

// Generous: the first attach loads the database engine. Only a limit for a
// hung program, never a measure.
constexpr int kWait = 30000;

void xdotool(const QStringList& args)
{
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), args), 0);
}

void pressKey(const QString& key)
{
    xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), key});
}

// Typed into the focused window as a barcode scanner types.
void typeText(const QString& text)
{
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
}

std::optional<ManagedWindow> windowTitled(qint64 pid, const QString& title)
{
    for (const ManagedWindow& w : managedWindows(pid))
        if (w.title == title)
            return w;
    return std::nullopt;
}

// A program started as the user starts it: its own home, its settings, the
// Turkish locale, nothing on its command line.
class Program
{
public:
    Program(const QString& binary, const QString& home)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LANG"), QStringLiteral("tr_TR.UTF-8"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("tr_TR.UTF-8"));
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start(binary, {});
    }
    ~Program()
    {
        // The database client library keeps a killed program from ending on
        // SIGTERM: what is still running at the end is killed outright.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    qint64 pid() const { return m_process.processId(); }
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
};

// A private home whose Tervalin.conf names the database.
void writeSettings(const QString& home, const QString& databaseName)
{
    QSettings settings(home + QStringLiteral("/config/Sarkova/Tervalin.conf"), QSettings::IniFormat);
    settings.setValue(QStringLiteral("Database/Name"), databaseName);
    settings.sync();
}

} // namespace

class TestWorkstation : public QObject
{
    Q_OBJECT

    Accessibility m_a11y;
    QTemporaryDir m_home;
    std::unique_ptr<Program> m_tervalin;
    AccessibleRef m_app;

    // The program's windows with that caption, as the window manager has them.
    bool hasWindow(const QString& title) { return windowTitled(m_tervalin->pid(), title).has_value(); }
    // Every caption of the program's windows, for failure messages.
    QByteArray captions()
    {
        QStringList titles;
        for (const ManagedWindow& w : managedWindows(m_tervalin->pid()))
            titles << u'"' + w.title + u'"';
        return QStringLiteral("windows: %1").arg(titles.join(u", ")).toUtf8();
    }

    AccessibleRef priceGrid()
    {
        const auto grid = m_a11y.findByRole(m_app, QStringLiteral("table"));
        if (!grid)
            qFatal("the price grid is not on the accessibility bus");
        return *grid;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_a11y.connect(), qPrintable(m_a11y.error()));
        QVERIFY(m_home.isValid());
    }

    // Captions of windows that the program shows only for a moment or only
    // on a failure, made here by the program's own code.
    void captionsOfPassingWindows()
    {
        report::ProgressWindow progress;
        progress.show();
        QVERIFY(QTest::qWaitForWindowExposed(&progress));
        QTRY_COMPARE_WITH_TIMEOUT(windowTitle(progress.winId()), QStringLiteral("Rapor Hazırlanıyor"), kWait);
        progress.close();

        QString errorTitle;
        QTimer::singleShot(0, [&] {
            QWidget* box = QApplication::activeModalWidget();
            QVERIFY(box && QTest::qWaitForWindowExposed(box));
            QTRY_VERIFY_WITH_TIMEOUT(!windowTitle(box->winId()).isEmpty(), kWait);
            errorTitle = windowTitle(box->winId());
            box->close();
        });
        dialogs::show({dialogs::Icon::Stop, QStringLiteral("Hata"), QStringLiteral("Rapor hazırlanamadı.")});
        QCOMPARE(errorTitle, QStringLiteral("Hata"));
    }

    void startsUnderTurkishLocale()
    {
        const QString database = m_home.filePath(QStringLiteral("price.fdb"));
        QVERIFY(QFile::copy(QStringLiteral(WORKSTATION_DATABASE), database));
        QFile::setPermissions(database, QFile::ReadOwner | QFile::WriteOwner);
        writeSettings(m_home.path(), database);
        m_tervalin = std::make_unique<Program>(QStringLiteral(TERVALIN_BINARY), m_home.path());
        QVERIFY(m_tervalin->process().waitForStarted());

        // Exactly the program's title, nothing appended.
        QTRY_VERIFY2_WITH_TIMEOUT(hasWindow(QStringLiteral("Tervalin Fiyat Kontrolü")),
                                  captions().constData(), kWait);
        const ManagedWindow main =
            *windowTitled(m_tervalin->pid(), QStringLiteral("Tervalin Fiyat Kontrolü"));
        QCOMPARE(managedWindows(m_tervalin->pid()).size(), 1);
        QVERIFY(main.visibleTitle.isEmpty() || main.visibleTitle == main.title);
        QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), main.id, kWait);

        std::optional<AccessibleRef> app;
        QTRY_VERIFY_WITH_TIMEOUT((app = m_a11y.application(m_tervalin->pid())).has_value(), kWait);
        m_app = *app;
        // The product list is read at the first showing.
        QTRY_VERIFY_WITH_TIMEOUT(m_a11y.findTextField(m_app).has_value(), kWait);
    }

    void scanListsGroupInTurkishFormats()
    {
        QVERIFY(m_tervalin);
        typeText(QStringLiteral("8699000001018"));
        pressKey(QStringLiteral("Return"));
        QTRY_COMPARE_WITH_TIMEOUT(m_a11y.tableRows(priceGrid()).size(), 2, kWait);

        const AccessibleRef grid = priceGrid();
        QCOMPARE(m_a11y.tableColumnTitles(grid),
                 QStringList({"Ürün Adı", "Prk.Fiyat", "Zam Tarihi", "İskontolu Fiyat", "Ödenen Fiyat",
                              "Fiyat Farkı", "Kamu Isk %"}));
        // Turkish grouping and decimals, day.month.year.
        const QList<QStringList> expected{
            {"ŞİFAMED 100 MG 1 FLAKON", "2.000,00", "30.10.2026", "1.930,00", "1.930,00", "0,00", "0,00"},
            {"ONKOLİZ 100 MG 1 FLAKON", "1.234,50", "6.11.2026", "1.191,29", "965,00", "226,29", "0,00"},
        };
        QCOMPARE(m_a11y.tableRows(grid), expected);
    }

    // A barcode that the connection's character set (WIN1254) cannot carry
    // belongs to no product: the usual warning, captioned exactly "Uyarı",
    // with Qt's button in Turkish; the list stays.
    void untransliterableBarcodeWarns()
    {
        QVERIFY(m_tervalin);
        pressKey(QStringLiteral("F6"));
        // A key of its own for the letter, the same with and without Caps
        // Lock: xdotool's own key for a letter missing from the keyboard map
        // is gone again before a busy program has read the key.
        QCOMPARE(QProcess::execute(QStringLiteral("xmodmap"),
                                   {QStringLiteral("-e"), QStringLiteral("keycode 250 = Aogonek Aogonek")}),
                 0);
        typeText(QStringLiteral("Ą12"));
        const auto field = m_a11y.findTextField(m_app);
        QVERIFY(field);
        QTRY_COMPARE_WITH_TIMEOUT(m_a11y.text(*field), QStringLiteral("Ą12"), kWait);
        pressKey(QStringLiteral("Return"));

        QTRY_VERIFY2_WITH_TIMEOUT(hasWindow(QStringLiteral("Uyarı")), captions().constData(), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(activeWindow(),
                                  windowTitled(m_tervalin->pid(), QStringLiteral("Uyarı"))->id, kWait);
        const QStringList shown = m_a11y.names(m_app);
        QVERIFY2(shown.contains(QStringLiteral("Girilen Barkodda [Ą12] Kayıtlı Stok Bulunamadı")),
                 qPrintable(shown.join(u'|')));
        QVERIFY(m_a11y.findByRole(m_app, QStringLiteral("push button"), QStringLiteral("Tamam")).has_value());
        QVERIFY(!shown.join(u'|').contains(QStringLiteral("transliterate")));

        pressKey(QStringLiteral("Return"));
        QTRY_VERIFY_WITH_TIMEOUT(!hasWindow(QStringLiteral("Uyarı")), kWait);
        QCOMPARE(m_a11y.tableRows(priceGrid()).size(), 2);
        QCOMPARE(managedWindows(m_tervalin->pid()).size(), 1);
    }

    void aboutWindowCaption()
    {
        QVERIFY(m_tervalin);
        const auto button =
            m_a11y.findByRole(m_app, QStringLiteral("push button"), QStringLiteral("Hakkında"));
        QVERIFY(button);
        const QPoint centre = m_a11y.extents(*button).center();
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(centre.x()),
                 QString::number(centre.y()), QStringLiteral("click"), QStringLiteral("1")});
        QTRY_VERIFY2_WITH_TIMEOUT(hasWindow(QStringLiteral("Program Hakkında")), captions().constData(),
                                  kWait);
        QTRY_COMPARE_WITH_TIMEOUT(
            activeWindow(), windowTitled(m_tervalin->pid(), QStringLiteral("Program Hakkında"))->id, kWait);
        // Esc does nothing there; Enter presses its default button.
        pressKey(QStringLiteral("Escape"));
        pressKey(QStringLiteral("Return"));
        QTRY_VERIFY_WITH_TIMEOUT(!hasWindow(QStringLiteral("Program Hakkında")), kWait);
    }

    void previewCaptions()
    {
        QVERIFY(m_tervalin);
        QTRY_COMPARE_WITH_TIMEOUT(
            activeWindow(), windowTitled(m_tervalin->pid(), QStringLiteral("Tervalin Fiyat Kontrolü"))->id,
            kWait);
        pressKey(QStringLiteral("F10"));
        QTRY_VERIFY2_WITH_TIMEOUT(hasWindow(QStringLiteral("Önİzleme")), captions().constData(), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(activeWindow(),
                                  windowTitled(m_tervalin->pid(), QStringLiteral("Önİzleme"))->id, kWait);
        pressKey(QStringLiteral("ctrl+f"));
        QTRY_VERIFY2_WITH_TIMEOUT(hasWindow(QStringLiteral("Metin Arama")), captions().constData(), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(activeWindow(),
                                  windowTitled(m_tervalin->pid(), QStringLiteral("Metin Arama"))->id, kWait);
        // Qt's own buttons of the text prompt are Turkish.
        QVERIFY(m_a11y.findByRole(m_app, QStringLiteral("push button"), QStringLiteral("Tamam")).has_value());
        QVERIFY(m_a11y.findByRole(m_app, QStringLiteral("push button"), QStringLiteral("İptal")).has_value());
        pressKey(QStringLiteral("Escape"));
        QTRY_VERIFY_WITH_TIMEOUT(!hasWindow(QStringLiteral("Metin Arama")), kWait);
        pressKey(QStringLiteral("Escape"));
        QTRY_VERIFY_WITH_TIMEOUT(!hasWindow(QStringLiteral("Önİzleme")), kWait);
    }

    void escEndsTheProgram()
    {
        QVERIFY(m_tervalin);
        QTRY_COMPARE_WITH_TIMEOUT(
            activeWindow(), windowTitled(m_tervalin->pid(), QStringLiteral("Tervalin Fiyat Kontrolü"))->id,
            kWait);
        pressKey(QStringLiteral("F6"));
        pressKey(QStringLiteral("Escape"));
        QVERIFY(m_tervalin->process().waitForFinished(kWait));
        QCOMPARE(m_tervalin->process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_tervalin->process().exitCode(), 0);
        m_tervalin.reset();
    }

    // The error box is captioned with the program's title, and only that.
    void errorBoxCaption()
    {
        QTemporaryDir home;
        writeSettings(home.path(), home.filePath(QStringLiteral("missing/price.fdb")));
        m_tervalin = std::make_unique<Program>(QStringLiteral(TERVALIN_BINARY), home.path());
        QVERIFY(m_tervalin->process().waitForStarted());
        // The failed attach is reported before the main window is shown.
        QTRY_VERIFY2_WITH_TIMEOUT(hasWindow(QStringLiteral("Tervalin Fiyat Kontrolü")),
                                  captions().constData(), kWait);
        std::optional<AccessibleRef> app;
        QTRY_VERIFY_WITH_TIMEOUT((app = m_a11y.application(m_tervalin->pid())).has_value(), kWait);
        m_app = *app;
        QTRY_VERIFY_WITH_TIMEOUT(m_a11y.findByRole(m_app, QStringLiteral("alert message")).has_value(),
                                 kWait);
        const auto box = m_a11y.findByRole(m_app, QStringLiteral("alert message"));
        QCOMPARE(m_a11y.name(*box), QStringLiteral("Tervalin Fiyat Kontrolü"));
        QVERIFY(m_a11y.findByRole(*box, QStringLiteral("push button"), QStringLiteral("Tamam")).has_value());
        const QStringList titles = [&] {
            QStringList t;
            for (const ManagedWindow& w : managedWindows(m_tervalin->pid()))
                t << w.title;
            return t;
        }();
        QCOMPARE(titles, QStringList{QStringLiteral("Tervalin Fiyat Kontrolü")});
        m_tervalin.reset();
    }

    void launcherCaption()
    {
        QTemporaryDir home;
        Program pimbaro(QStringLiteral(PIMBARO_BINARY), home.path());
        QVERIFY(pimbaro.process().waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(!managedWindows(pimbaro.pid()).isEmpty(), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(managedWindows(pimbaro.pid()).front().title,
                                  QStringLiteral("Sarkova Dorvanel Programı-Pimbaro"), kWait);
    }
};

TERVALIN_GUI_TEST_MAIN(TestWorkstation)
#include "test_workstation.moc"
