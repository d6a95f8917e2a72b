#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>

namespace tervalin::test {

// Runs tests/server/firebird-server.sh (start, stop, make a database...) with
// `input` on its standard input; true when it ended well within a minute.
inline bool runServerScript(const QStringList& args, const QByteArray& input = {})
{
    QProcess p;
    p.start(QStringLiteral("bash"),
            QStringList{QStringLiteral(PROJECT_SOURCE_DIR "/tests/server/firebird-server.sh")} + args);
    p.write(input);
    p.closeWriteChannel();
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace tervalin::test
