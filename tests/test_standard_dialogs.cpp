// Qt's standard dialogs, as the programs open them, speak Turkish whatever the
// desktop's language: the application object loads Qt's own Turkish
// translation at start. Each dialog is opened once without the translation to
// learn its English words, then with it; no English word may remain. The
// print dialogs show a printer of the test's own print server
// (print/cups-server.sh), whose name and model are the print system's words,
// not Qt's.

#include "Application.h"
#include "TestSupport.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

#include <functional>
#include <map>

using namespace tervalin;

namespace {

// The texts a user reads in a dialog and in every page of it, hidden ones
// included (the print dialog's options, the file dialog's detail columns).
QStringList dialogTexts(QWidget* dialog)
{
    QStringList texts{dialog->windowTitle()};
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            texts << b->text() << b->toolTip();
        else if (auto* l = qobject_cast<QLabel*>(w))
            texts << l->text();
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            texts << g->title();
        else if (auto* e = qobject_cast<QLineEdit*>(w))
            texts << e->placeholderText();
        if (auto* t = qobject_cast<QTabWidget*>(w))
            for (int i = 0; i < t->count(); ++i)
                texts << t->tabText(i);
        if (auto* v = qobject_cast<QAbstractItemView*>(w); v && v->model())
            for (int c = 0; c < v->model()->columnCount(); ++c)
                texts << v->model()->headerData(c, Qt::Horizontal).toString();
    }
    return texts;
}

// The words of the texts: letters only, accelerator marks and markup dropped.
QSet<QString> words(const QStringList& texts)
{
    static const QRegularExpression markup(QStringLiteral("<[^>]*>|&(?=\\w)"));
    static const QRegularExpression word(QStringLiteral("\\p{L}{2,}"));
    QSet<QString> found;
    for (QString t : texts) {
        t.remove(markup);
        for (auto it = word.globalMatch(t); it.hasNext();)
            found.insert(it.next().captured());
    }
    return found;
}

// What the print system says of its printers: names, descriptions, places
// and models, shown as they are in every language.
QStringList printSystemTexts()
{
    QStringList texts;
    for (const QPrinterInfo& p : QPrinterInfo::availablePrinters())
        texts << p.printerName() << p.description() << p.location() << p.makeAndModel();
    return texts;
}

// Opens a modal dialog with `open`, reads its words once it is up, closes it.
QSet<QString> wordsOfDialog(const std::function<void()>& open)
{
    QSet<QString> found;
    bool read = false;
    std::function<void()> reader = [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog) {
            QTimer::singleShot(0, reader);
            return;
        }
        found = words(dialogTexts(dialog));
        read = true;
        if (auto* d = qobject_cast<QDialog*>(dialog))
            d->reject();
        else
            dialog->close();
    };
    QTimer::singleShot(0, reader);
    open();
    if (!read)
        qWarning("the dialog closed before it was read");
    return found;
}

// The dialogs as the programs open them.
const std::map<QString, std::function<void()>>& dialogsToOpen()
{
    static const std::map<QString, std::function<void()>> all{
        {QStringLiteral("print"),
         [] {
             QPrinter printer(QPrinter::HighResolution);
             QPrintDialog dialog(&printer);
             dialog.setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintCurrentPage |
                               QAbstractPrintDialog::PrintCollateCopies |
                               QAbstractPrintDialog::PrintShowPageSize);
             dialog.exec();
         }},
        {QStringLiteral("page setup"),
         [] {
             QPrinter printer(QPrinter::HighResolution);
             QPageSetupDialog dialog(&printer);
             dialog.exec();
         }},
        {QStringLiteral("open file"),
         [] {
             QFileDialog::getOpenFileName(nullptr, QString(), QDir::tempPath(),
                                          QStringLiteral("Rapor (*.frp)"));
         }},
        {QStringLiteral("save file"),
         [] {
             QFileDialog::getSaveFileName(nullptr, QString(), QDir::tempPath(),
                                          QStringLiteral("Rapor (*.frp)"));
         }},
        {QStringLiteral("text input"),
         [] {
             QInputDialog::getText(nullptr, QStringLiteral("Metin Arama"), QStringLiteral("Aranan metin:"));
         }},
        {QStringLiteral("message box"),
         [] {
             dialogs::show({dialogs::Icon::Stop, QStringLiteral("Hata"), QStringLiteral("Dosya açılamadı.")});
         }},
    };
    return all;
}

} // namespace

class TestStandardDialogs : public QObject
{
    Q_OBJECT

    QTranslator* m_turkish = nullptr;
    std::map<QString, QSet<QString>> m_english;

private slots:
    void initTestCase()
    {
        // A printer like a pharmacy's, so that the print dialogs show all they
        // can; never the machine's own.
        QVERIFY2(qEnvironmentVariable("CUPS_SERVER").startsWith(u'/') &&
                     !QPrinterInfo::availablePrinters().isEmpty(),
                 "run inside print/cups-server.sh");
        // The application object has loaded Qt's Turkish translation by itself.
        m_turkish = qApp->findChild<QTranslator*>();
        QVERIFY2(m_turkish, "no translation loaded at start");
        QCOMPARE(QFileInfo(m_turkish->filePath()).fileName(), QStringLiteral("qtbase_tr.qm"));
        QCOMPARE(QFileInfo(m_turkish->filePath()).absolutePath(),
                 QFileInfo(QLibraryInfo::path(QLibraryInfo::TranslationsPath)).absoluteFilePath());

        // Each dialog's English words, without the translation.
        QVERIFY(QCoreApplication::removeTranslator(m_turkish));
        for (const auto& [name, open] : dialogsToOpen())
            m_english[name] = wordsOfDialog(open);
        QVERIFY(QCoreApplication::installTranslator(m_turkish));
    }

    void noEnglishLeft_data()
    {
        QTest::addColumn<QString>("dialog");
        for (const auto& entry : dialogsToOpen())
            QTest::newRow(qPrintable(entry.first)) << entry.first;
    }

    void noEnglishLeft()
    {
        QFETCH(QString, dialog);
        const QSet<QString>& english = m_english.at(dialog);
        QVERIFY2(english.size() >= 2, "the dialog showed no English words to compare with");
        const QSet<QString> turkish = wordsOfDialog(dialogsToOpen().at(dialog));
        QVERIFY(!turkish.isEmpty());
        // Our own texts (caption, prompt, message, file filter) are the same in
        // both runs and are not Qt's.
        static const QSet<QString> ours =
            words({QStringLiteral("Metin Arama"), QStringLiteral("Aranan metin:"), QStringLiteral("Hata"),
                   QStringLiteral("Dosya açılamadı."), QStringLiteral("Rapor (*.frp)")});
        QSet<QString> left = turkish & english;
        left -= ours;
        left -= words(printSystemTexts());
        QVERIFY2(left.isEmpty(), qPrintable(QStringList(left.begin(), left.end()).join(u", ")));
    }
};

TERVALIN_GUI_TEST_MAIN(TestStandardDialogs)
#include "test_standard_dialogs.moc"
