// A second program on the same database, for the process tests: it opens the
// main window on DATABASE as the program does, scans each barcode it reads on
// standard input (one a line) and answers one line per scan:
//   rows=N first=NAME      the group that the grid lists
//   box=TEXT               a message box that the scan raised instead
// It answers "ready" (or the boxes of the start) once the window is open, and
// ends, closing and ending the client library as the program does, at the end
// of its input.

#include "TestSupport.h"
#include "UnitGenel.h"
#include "UnitMenu.h"
#include "db/Query.h"

#include <QSocketNotifier>
#include <QTest>

#include <cstdio>
#include <iostream>
#include <string>

using namespace tervalin;

namespace {

void say(const QString& line)
{
    std::cout << line.toStdString() << std::endl;
}

void sayBoxes(test::MessageRecorder& boxes)
{
    for (const auto& m : boxes.messages)
        say(QStringLiteral("box=") + QString(m.text).replace(u'\n', u' '));
    boxes.clear();
}

} // namespace

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    db::prepareClientLibrary();
    if (argc < 2) {
        std::cerr << "usage: scan_probe DATABASE" << std::endl;
        return 2;
    }
    db::ConnectionSettings settings;
    settings.databaseName = QString::fromLocal8Bit(argv[1]);
    settings.userName = QStringLiteral("SYSDBA");
    settings.characterSet = QStringLiteral("WIN1254");

    test::MessageRecorder boxes;
    std::unique_ptr<TFrmMenu> window = test::openMainWindow(settings);
    if (boxes.messages.empty())
        say(QStringLiteral("ready"));
    sayBoxes(boxes);

    std::string line;
    while (std::getline(std::cin, line)) {
        window->Edit1->setFocus(Qt::BacktabFocusReason);
        window->Edit1->clear();
        QTest::keyClicks(window->Edit1, QString::fromStdString(line));
        QTest::keyClick(window->Edit1, Qt::Key_Tab);
        QCoreApplication::processEvents();
        if (!boxes.messages.empty()) {
            sayBoxes(boxes);
            continue;
        }
        db::Query& load = *priceDatabase(*window).QLOAD;
        const int rows = load.isOpen() ? load.recordCount() : 0;
        say(QStringLiteral("rows=%1 first=%2")
                .arg(rows)
                .arg(rows ? load.asString(0, load.field(QStringLiteral("STOKADI"))) : QString()));
    }
    window.reset();
    FrmMenu = nullptr;
    return test::endClientLibrary(0);
}
