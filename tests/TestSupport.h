#pragma once

#include "Application.h"
#include "Service.h"
#include "UnitMenu.h"
#include "db/Connection.h"
#include "db/FirebirdCatalogue.h"
#include "preview/PreviewWindow.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace tervalin {

// The Firebird catalogue behind a window: its connection and statements.
inline db::FirebirdCatalogue& priceDatabase(const TFrmMenu& window)
{
    return db::FirebirdCatalogue::of(window.catalogue());
}
} // namespace tervalin

namespace tervalin::test {

// The main window as the program starts it: created, connected (an error goes
// to the error box), centred, shown and active, the barcode field focused,
// and its product list read (or failed).
std::unique_ptr<TFrmMenu> openMainWindow(const db::ConnectionSettings& settings);

// A barcode typed into the window's emptied barcode field, then Tab: the
// field is left and the barcode looked up.
void typeBarcode(TFrmMenu& window, const QString& barcode);

// Waits until the window waits for the price database no more (on a server
// an answer comes as an event) and has replayed what was typed meanwhile;
// false when it still waits after `limitMs`.
bool waitForAnswers(const TFrmMenu& window, int limitMs = 60000);

// A private copy of the test price database: the embedded engine opens a file
// for one process at a time, and tests must not share state.
class DatabaseCopy
{
public:
    DatabaseCopy();
    QString path() const { return m_path; }
    db::ConnectionSettings settings() const;

private:
    QTemporaryDir m_dir;
    QString m_path;
};

// Records the message boxes instead of showing them, for its lifetime.
class MessageRecorder : public dialogs::MessageBoxes
{
public:
    std::vector<dialogs::Message> messages;
    void clear() { messages.clear(); }
    void show(const dialogs::Message& message) override { messages.push_back(message); }

private:
    sarkova::StandIn<dialogs::MessageBoxes> m_inPlace{*this};
};

// Answers the preview's file and find questions instead of its dialogs, for
// its lifetime; the page setup stays the real dialog.
class PreviewAnswers : public report::PreviewPrompts
{
public:
    QString nextFile;                // empty: cancelled
    std::optional<QString> nextFind; // nothing: cancelled
    QString fileName(QWidget*, FileUse) override { return nextFile; }
    std::optional<QString> findText(QWidget*) override { return nextFind; }

private:
    sarkova::StandIn<report::PreviewPrompts> m_inPlace{*this};
};

// A part of one of Qt's own dialogs, found by the name Qt gives it inside, for
// a test that fills the dialog in as the user would. These names are Qt's
// internals, not its promise, and may change from one Qt version to the next:
// each one not found is added to `missing` ("QComboBox pageSetCombo"), for
// the test to fail naming it rather than crash on a null pointer.
template <typename T> T* qtDialogPart(const QObject* dialog, const char* name, QStringList& missing)
{
    T* part = dialog->findChild<T*>(QLatin1String(name));
    if (!part)
        missing << QStringLiteral("%1 %2").arg(QLatin1String(T::staticMetaObject.className()),
                                               QLatin1String(name));
    return part;
}

// Ends the database client library as the program does at its end; returns
// the test's result, or ends the process with it when the library cannot end.
int endClientLibrary(int result);

} // namespace tervalin::test

// main() of a GUI test: the program's own application object, so that errors
// leaving handlers reach the error box as in the program, and the client
// library readied and ended as the program does: ended before main() returns,
// or the process ends without it when a call to a server is still stuck (left
// to exit handlers, Firebird 4's client ends itself while such a call runs and
// crashes).
#define TERVALIN_GUI_TEST_MAIN(TestObject)                                                                   \
    int main(int argc, char* argv[])                                                                         \
    {                                                                                                        \
        tervalin::TApplication app(argc, argv);                                                              \
        tervalin::TApplication::setTitle(QStringLiteral("Tervalin Fiyat Kontrolü"));                         \
        tervalin::db::prepareClientLibrary();                                                                \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        int rc = 0;                                                                                          \
        {                                                                                                    \
            TestObject tc;                                                                                   \
            rc = QTest::qExec(&tc, argc, argv);                                                              \
        }                                                                                                    \
        return tervalin::test::endClientLibrary(rc);                                                         \
    }
