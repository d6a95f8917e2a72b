#include "TestSupport.h"

#include "UnitGenel.h"
#include "UnitMenu.h"
#include "db/ListLoader.h"

#include <QFile>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

namespace tervalin::test {

DatabaseCopy::DatabaseCopy()
{
    db::prepareClientLibrary();
    m_path = m_dir.filePath(QStringLiteral("price.fdb"));
    if (!QFile::exists(QStringLiteral(TEST_DATABASE)))
        qFatal("the test database is made by the test run: cd %s && ctest -R %s", TEST_BUILD_DIR,
               qPrintable(QCoreApplication::applicationName()));
    if (!QFile::copy(QStringLiteral(TEST_DATABASE), m_path))
        qFatal("cannot copy the test database %s", TEST_DATABASE);
    // The copy takes over the permissions of its source, so a read-only source would otherwise
    // give a database that cannot be written.
    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
}

db::ConnectionSettings DatabaseCopy::settings() const
{
    db::ConnectionSettings s;
    s.databaseName = m_path;
    s.userName = QStringLiteral("SYSDBA");
    s.characterSet = QStringLiteral("WIN1254");
    return s;
}

std::unique_ptr<TFrmMenu> openMainWindow(const db::ConnectionSettings& settings)
{
    auto window = StartMainWindow(settings);
    // On a server the window shows once its attach is answered.
    if (!QTest::qWaitFor([&] { return window->isVisible(); }, 60000))
        qWarning("the main window did not show");
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window.get()))
        qWarning("the main window did not become active");
    window->Edit1->setFocus(Qt::OtherFocusReason);
    // The product list is read in the background (on a server after the
    // window's attach); the tests of the window at work start once it is
    // there (or has failed) and the window waits for nothing.
    if (!QTest::qWaitFor(
            [&] { return !window->waitsForDatabase() && !window->catalogue().productListLoading(); }, 60000))
        qWarning("the product list did not arrive");
    return window;
}

void typeBarcode(TFrmMenu& window, const QString& barcode)
{
    window.Edit1->setFocus(Qt::BacktabFocusReason);
    // On a timeout the macro records a failure and leaves this function, so no keys are typed
    // without focus.
    QTRY_VERIFY(window.Edit1->hasFocus());
    window.Edit1->clear();
    QTest::keyClicks(window.Edit1, barcode);
    QTest::keyClick(window.Edit1, Qt::Key_Tab);
}

bool waitForAnswers(const TFrmMenu& window, int limitMs)
{
    return QTest::qWaitFor([&] { return !window.waitsForDatabase(); }, limitMs);
}

int endClientLibrary(int result)
{
    if (!db::shutdownClientLibrary(std::chrono::milliseconds(2000))) {
        // _exit runs no exit handlers and flushes no streams, so buffered test output would be
        // lost without this.
        std::fflush(nullptr);
        _exit(result);
    }
    return result;
}

} // namespace tervalin::test
