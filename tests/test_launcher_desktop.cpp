// The built launcher on a desktop (Xvfb with openbox), clicked with real
// pointer events (xdotool): copied with the built stand-in setups into a
// folder whose name holds a quotation mark, beside a decoy folder that a
// command line split again would name. Each entry starts exactly the setup
// beside the launcher, whose window shows its Turkish title intact; the exit
// button ends the launcher. An ENTER.WAV that fails on read brings the error
// box before the window opens.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>
#include <unistd.h>

namespace {

QString run(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QString xdotool(const QStringList& arguments)
{
    return run(QStringLiteral("xdotool"), arguments);
}

// The first window whose name matches the pattern (ASCII), or empty.
QString findWindow(const QString& pattern)
{
    return xdotool(
               {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), pattern})
        .section(u'\n', 0, 0);
}

bool copyExecutable(const QString& from, const QString& to)
{
    return QFile::copy(from, to) &&
           QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                         QFile::ReadUser | QFile::ExeUser);
}

} // namespace

class TestLauncherDesktop : public QObject
{
    Q_OBJECT
private slots:
    void entriesStartTheSetupsBesideTheLauncher();
};

void TestLauncherDesktop::entriesStartTheSetupsBesideTheLauncher()
{
    QTemporaryDir base;
    const QString disc = base.filePath(QStringLiteral("q\"d"));
    const QString decoy = base.filePath(QStringLiteral("qd"));
    for (const QString& d : {disc, decoy})
        QVERIFY(QDir().mkpath(d + QStringLiteral("/IbWin32Setup")));
    QVERIFY(copyExecutable(QStringLiteral(DISC_DIR "/Pimbaro"), disc + QStringLiteral("/Pimbaro")));
    QVERIFY(copyExecutable(QStringLiteral(DISC_DIR "/Setup.Exe"), disc + QStringLiteral("/Setup.Exe")));
    QVERIFY(copyExecutable(QStringLiteral(DISC_DIR "/IbWin32Setup/IBWin32Setup.EXE"),
                           disc + QStringLiteral("/IbWin32Setup/IBWin32Setup.EXE")));
    const QString decoyLog = base.filePath(QStringLiteral("decoy.log"));
    for (const QString& setup :
         {QStringLiteral("/Setup.Exe"), QStringLiteral("/IbWin32Setup/IBWin32Setup.EXE")}) {
        QFile f(decoy + setup);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("#!/bin/sh\necho \"$0\" >> '%1'\n").arg(decoyLog).toUtf8());
        f.close();
        QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    // An ENTER.WAV that opens and fails on read (root), or cannot be opened.
    const QString sound = disc + QStringLiteral("/ENTER.WAV");
    if (::geteuid() == 0) {
        QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), sound));
    } else {
        QFile f(sound);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QVERIFY(f.setPermissions({}));
    }

    QProcess launcher;
    launcher.setWorkingDirectory(base.path()); // the folder comes from the launcher's own path
    launcher.start(disc + QStringLiteral("/Pimbaro"), {});
    QVERIFY(launcher.waitForStarted());
    QString box;
    QTRY_VERIFY_WITH_TIMEOUT(!(box = findWindow(QStringLiteral("^Sarkova Setup$"))).isEmpty(), 20000);
    QVERIFY(findWindow(QStringLiteral("^Sarkova Dorvanel Program")).isEmpty());
    xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), box});
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    QString window;
    QTRY_VERIFY_WITH_TIMEOUT(!(window = findWindow(QStringLiteral("^Sarkova Dorvanel Program"))).isEmpty(),
                             20000);
    QTRY_VERIFY(xdotool({QStringLiteral("getwindowgeometry"), window}).contains(QStringLiteral("563x258")));
    const QString shell = xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
    const int x = shell.section(QStringLiteral("X="), 1).section(u'\n', 0, 0).toInt();
    const int y = shell.section(QStringLiteral("Y="), 1).section(u'\n', 0, 0).toInt();
    auto click = [&](int left, int top) {
        xdotool({QStringLiteral("mousemove"), QString::number(x + left), QString::number(y + top),
                 QStringLiteral("click"), QStringLiteral("1")});
    };

    const struct
    {
        QPoint caption;
        QString pattern;
        QString title;
    } entries[] = {
        {{22 + 60, 120 + 11},
         QStringLiteral("sunucusu kurulumu .deneme.: SARKOVDB$"),
         QStringLiteral("Veritabanı sunucusu kurulumu (deneme): SARKOVDB")},
        {{22 + 60, 190 + 11},
         QStringLiteral("^Tervalin program kurulumu .deneme.$"),
         QStringLiteral("Tervalin program kurulumu (deneme)")},
    };
    for (const auto& entry : entries) {
        click(entry.caption.x(), entry.caption.y());
        QString setup;
        QTRY_VERIFY_WITH_TIMEOUT(!(setup = findWindow(entry.pattern)).isEmpty(), 20000);
        QCOMPARE(xdotool({QStringLiteral("getwindowname"), setup}), entry.title);
        // The stand-in was started by the launcher under test; it ends here.
        const qint64 pid = xdotool({QStringLiteral("getwindowpid"), setup}).toLongLong();
        QVERIFY(pid > 0);
        ::kill(pid_t(pid), SIGTERM);
    }
    QVERIFY(!QFile::exists(decoyLog));

    click(523 + 16, 7 + 15); // the exit button
    QVERIFY(launcher.waitForFinished(20000));
    QCOMPARE(launcher.exitStatus(), QProcess::NormalExit);
}

QTEST_MAIN(TestLauncherDesktop)
#include "test_launcher_desktop.moc"
