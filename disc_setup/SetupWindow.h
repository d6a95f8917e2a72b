#pragma once

#include <QProcess>
#include <QStringList>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace sarkova::setup {

// What one setup does: its title, the script that runs as administrator with
// its arguments, and whether the database password is asked for first.
struct SetupTask
{
    QString title;
    QString script;
    QStringList arguments;
    bool asksPassword = false;
};

// The database administrator's password as the user gave it, and whether a
// server set up before is to get it as its new password (otherwise the
// server keeps its password and this one must be it).
struct PasswordAnswer
{
    QString password;
    bool change = false;
};

// Shows the progress and the result of a setup script. The script writes
// lines "@@ STEP TOTAL TEXT" for its progress, "@@ database ADDRESS" for the
// price database it made and "@@ password-changed" when it replaced a password
// other workstations may hold; every other line goes to the log. The
// password, when there is one, reaches the script on its standard input only
// (then "change" or "keep" on a line of its own), and after success goes to
// the keyring.
class SetupWindow : public QWidget
{
    Q_OBJECT
public:
    SetupWindow(SetupTask task, bool unattended, QWidget* parent = nullptr);

    // Starts the script.
    void start(const PasswordAnswer& answer);
    int exitCode() const { return m_exitCode; }

signals:
    void finished(int exitCode);

private:
    void readOutput();
    void done(int exitCode, QProcess::ExitStatus status);
    void showLine(const QString& line);
    void showResult(bool ok, const QString& text);

    SetupTask m_task;
    bool m_unattended;
    QString m_password;
    bool m_changePassword = false;
    QString m_database;
    bool m_passwordChanged = false;
    bool m_throughPkexec = false;
    QByteArray m_pending;
    QProcess m_process;
    QLabel* m_status;
    QProgressBar* m_progress;
    QPlainTextEdit* m_log;
    QLabel* m_result;
    QPushButton* m_close;
    int m_exitCode = -1;
};

// Asks the database administrator's password twice, and whether a server set
// up before is to get it as a new password; an empty password when the user
// cancels.
PasswordAnswer askPassword(QWidget* parent);

} // namespace sarkova::setup
