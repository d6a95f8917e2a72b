/*
 * Asks for the database password, runs a setup script with administrator rights and reports how it
 * went. start launches the script; its output passes through readOutput to showLine, which moves
 * the progress bar, fills the log and remembers what done needs later. done judges the ending, on
 * success saves the connection settings and password, and hands over to showResult, which sets
 * m_exitCode and emits finished. A window serves one run, because done ignores any ending once
 * m_exitCode is set.
 */
#include "SetupWindow.h"

#include "Keyring.h"
#include "TervalinSettings.h"
#include "platform/Elevation.h"

#include <algorithm>

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSysInfo>
#include <QVBoxLayout>

#include <cstdio>

namespace sarkova::setup {

// Rows added to the form become children of the dialog, so they are destroyed with it on return.
// The lambda may hold the local pointers by reference because exec returns before they go out of
// scope.
PasswordAnswer askPassword(QWidget* parent)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Veritabanı Yöneticisi Şifresi"));
    auto* form = new QFormLayout(&dialog);
    auto* intro = new QLabel(QStringLiteral(
        "Veritabanı sunucusunun yöneticisi (SYSDBA) şifresini girin.\n"
        "Sunucu bu bilgisayara ilk kez kuruluyorsa bu, onun şifresi olur. Sunucu daha önce kurulduysa\n"
        "şimdiki şifresini girin: şifre korunur, diğer iş istasyonlarının saklı şifresi geçerli kalır.\n"
        "Şifre bu bilgisayarın anahtarlığında saklanır."));
    form->addRow(intro);
    auto* first = new QLineEdit;
    auto* second = new QLineEdit;
    first->setEchoMode(QLineEdit::Password);
    second->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Şifre:"), first);
    form->addRow(QStringLiteral("Şifre (tekrar):"), second);
    auto* change =
        new QCheckBox(QStringLiteral("Daha önce kurulan sunucunun şifresini bu yeni şifreyle değiştir"));
    form->addRow(change);
    auto* warning = new QLabel;
    warning->setStyleSheet(QStringLiteral("color: #c00000"));
    form->addRow(warning);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Tamam"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Vazgeç"));
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // OK is not tied straight to accept: a refused entry only sets the warning and leaves the
    // dialog open with what was typed. Allowing just 0x20 to 0x7E also keeps line breaks out,
    // which matters because start sends the password as a single line.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        if (first->text().isEmpty())
            warning->setText(QStringLiteral("Şifre boş olamaz."));
        else if (first->text() != second->text())
            warning->setText(QStringLiteral("İki şifre aynı değil."));
        else if (std::any_of(first->text().cbegin(), first->text().cend(),
                             [](QChar c) { return c.unicode() < 0x20 || c.unicode() > 0x7E; }))
            // The server refuses a login whose password holds letters beyond
            // ASCII, although it lets one be set.
            warning->setText(QStringLiteral("Şifrede Türkçe harfler (ç, ğ, ı, İ, ö, ş, ü) kullanılamaz; "
                                            "İngilizce harfler, rakamlar ve işaretler kullanın."));
        else
            dialog.accept();
    });
    // An empty password can stand for cancelling, since OK never accepts one.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return {first->text(), change->isChecked()};
}

SetupWindow::SetupWindow(SetupTask task, bool unattended, QWidget* parent)
    : QWidget(parent), m_task(std::move(task)), m_unattended(unattended)
{
    setWindowTitle(m_task.title);
    resize(560, 380);
    auto* layout = new QVBoxLayout(this);
    m_status = new QLabel(QStringLiteral("Yönetici izni bekleniyor…"));
    m_progress = new QProgressBar;
    // An empty range makes the bar show activity without a measure until the first step line sets
    // a total. showResult recognises this state by the maximum of 0.
    m_progress->setRange(0, 0);
    m_log = new QPlainTextEdit;
    m_log->setReadOnly(true);
    // Beyond 5000 lines the oldest are dropped, so a talkative script cannot grow the log without
    // limit.
    m_log->setMaximumBlockCount(5000);
    m_result = new QLabel;
    m_result->setWordWrap(true);
    m_close = new QPushButton(QStringLiteral("Kapat"));
    m_close->setEnabled(false);
    layout->addWidget(m_status);
    layout->addWidget(m_progress);
    layout->addWidget(m_log, 1);
    layout->addWidget(m_result);
    layout->addWidget(m_close, 0, Qt::AlignRight);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);

    // Error output joins standard output, so readOutput is enough to get both.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &SetupWindow::readOutput);
    connect(&m_process, &QProcess::finished, this, &SetupWindow::done);
    // QProcess emits no finished signal when the program cannot be started, so done is called
    // here. Other errors are left out: a crash, for one, also brings finished. CrashExit makes
    // done treat this as a failure.
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            done(127, QProcess::CrashExit);
    });
}

// When the command cannot be built, finished is emitted before this returns, so listeners must be
// connected before the call.
void SetupWindow::start(const PasswordAnswer& answer)
{
    m_password = answer.password;
    m_changePassword = answer.change;
    platform::AdminCommand command;
    try {
        command = platform::elevation().command(m_task.script, m_task.arguments);
    } catch (const platform::ElevationError& e) {
        m_password.clear();
        showResult(false, e.text());
        return;
    }
    // Set before the process starts, because done reads it and may run as soon as starting fails.
    m_throughPkexec = command.throughPkexec;
    m_process.start(command.program, command.arguments);
    if (m_task.asksPassword)
        m_process.write(m_password.toUtf8() + '\n' + (m_changePassword ? "change\n" : "keep\n"));
    // Sends end of input once the written lines are out, so a script that reads further does not
    // wait for ever. This applies to tasks without a password too.
    m_process.closeWriteChannel();
}

void SetupWindow::readOutput()
{
    // Output arrives in arbitrary pieces, so an unfinished line waits in m_pending for the rest.
    // Decoding whole lines also keeps a UTF-8 letter split between two reads intact.
    m_pending += m_process.readAllStandardOutput();
    qsizetype end;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        showLine(QString::fromUtf8(m_pending.left(end)));
        m_pending.remove(0, end + 1);
    }
}

void SetupWindow::showLine(const QString& line)
{
    // Runs before the "@@" lines are sorted out, so they are printed as well; the flush passes
    // each one on at once.
    if (m_unattended) {
        std::fprintf(stdout, "%s\n", line.toUtf8().constData());
        std::fflush(stdout);
    }
    // The two special lines are tested before the general "@@ " form, otherwise an address
    // containing a space would give three parts and be taken for a step. 12 is the length of the
    // prefix.
    if (line.startsWith(QLatin1String("@@ database "))) {
        m_database = line.mid(12).trimmed();
        return;
    }
    if (line == QLatin1String("@@ password-changed")) {
        m_passwordChanged = true;
        return;
    }
    if (line.startsWith(QLatin1String("@@ "))) {
        // "@@ 2 5 Copying files" sets the maximum to 5 and the value to 1, since step 2 has only
        // begun, and shows "Copying files". With fewer than three parts the line falls through to
        // the log.
        const QStringList parts = line.mid(3).split(QLatin1Char(' '));
        if (parts.size() >= 3) {
            m_progress->setRange(0, parts.at(1).toInt());
            m_progress->setValue(parts.at(0).toInt() - 1);
            m_status->setText(parts.mid(2).join(QLatin1Char(' ')));
            return;
        }
    }
    m_log->appendPlainText(line);
}

void SetupWindow::done(int exitCode, QProcess::ExitStatus status)
{
    // m_exitCode is -1 until showResult runs, so a second ending changes nothing.
    if (m_exitCode >= 0)
        return;
    // The last output may hold the database or password-changed line, so it is read before the
    // result is worked out. A final line without a line break is still in m_pending and is shown
    // separately.
    readOutput();
    if (!m_pending.isEmpty())
        showLine(QString::fromUtf8(m_pending));
    m_pending.clear();
    const bool ok = status == QProcess::NormalExit && exitCode == 0;
    if (!ok) {
        // pkexec itself ends with 126 or 127 when authorisation is not given. Run without it, the
        // script can return these codes for other reasons, hence the flag.
        const QString reason = m_throughPkexec && (exitCode == 126 || exitCode == 127)
                                   ? QStringLiteral("Yönetici izni verilmedi.")
                                   : QStringLiteral("Kurulum tamamlanamadı; ayrıntılar yukarıda.");
        m_password.clear();
        showResult(false, reason);
        return;
    }
    QString text = QStringLiteral("Kurulum tamamlandı.");
    if (m_task.asksPassword && !m_database.isEmpty()) {
        QSettings store(QLatin1String(tervalin::settings::kOrganization),
                        QLatin1String(tervalin::settings::kApplication));
        store.beginGroup(QLatin1String(tervalin::settings::kGroup));
        store.setValue(QLatin1String(tervalin::settings::kName), m_database);
        store.setValue(QLatin1String(tervalin::settings::kUserName), QStringLiteral("SYSDBA"));
        store.endGroup();
        QString error;
        // A keyring failure does not undo the setup: the text tells the user to add the password
        // by hand, and the result still counts as success.
        if (tervalin::keyring::writePassword(QStringLiteral("SYSDBA"), m_password, &error))
            text += QStringLiteral(" Şifre anahtarlıkta saklandı.");
        else
            text += QStringLiteral(" Şifre anahtarlığa yazılamadı (%1); Tervalin'in bağlanması için "
                                   "onu anahtarlığa kendiniz ekleyin.")
                        .arg(error);
        if (m_passwordChanged) {
            // The workstations that read this server keep the old password
            // in their own keyrings.
            QString path = m_database;
            // The address is local to this machine, so the prefix gives way to the host name:
            // localhost:/data/a.fdb on host pc1 is shown as Name=pc1:/data/a.fdb.
            path.remove(QRegularExpression(QStringLiteral("^localhost:")));
            text += QStringLiteral(" SYSDBA şifresi değişti: Tervalin'in bu sunucuya bağlandığı diğer bütün "
                                   "bilgisayarlarda (ayarlarında Name=%1:%2 olanlar) anahtarlıktaki "
                                   "şifreyi yenisiyle değiştirin; değiştirilene kadar onlar bağlanamaz.")
                        .arg(QSysInfo::machineHostName(), path);
        }
    }
    m_password.clear();
    showResult(true, text);
}

void SetupWindow::showResult(bool ok, const QString& text)
{
    m_exitCode = ok ? 0 : 1;
    // No step line came, so the range is still empty and the bar would go on moving; 0 to 1 gives
    // it an end.
    if (m_progress->maximum() == 0)
        m_progress->setRange(0, 1);
    // Step lines leave the bar one short, at 4 during step 5 of 5, so success fills it. A failure
    // leaves it where it stopped.
    m_progress->setValue(ok ? m_progress->maximum() : m_progress->value());
    m_status->setText(ok ? QStringLiteral("Bitti") : QStringLiteral("Hata"));
    m_result->setText(text);
    m_result->setStyleSheet(ok ? QStringLiteral("color: #006000; font-weight: bold")
                               : QStringLiteral("color: #c00000; font-weight: bold"));
    m_close->setEnabled(true);
    m_close->setFocus();
    if (m_unattended) {
        std::fprintf(stdout, "%s\n", text.toUtf8().constData());
        std::fflush(stdout);
    }
    // Emitted last, so listeners find the exit code and the window in their final state.
    emit finished(m_exitCode);
}

} // namespace sarkova::setup
