// Load check: several workstations scanning against one Firebird server.
// Starts a private server on 127.0.0.1 (the test harness's script), loads the
// large price database, measures one client alone, then 8 client processes at
// once, each doing 500 scans (barcode lookup and equivalents). Every answer is
// checked against the expected rows. Prints latency percentiles in ms.
//
//   bench_load WORKDIR            coordinator
//   bench_load --client FILE N    one client (started by the coordinator)

#include "UnitGenel.h"
#include "core/Statements.h"
#include "db/Connection.h"
#include "db/FirebirdCatalogue.h"
#include "db/Query.h"
#include "server/LocalPort.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTextStream>

#include <algorithm>
#include <clocale>
#include <cstdio>

#include <unistd.h>

using namespace tervalin;

namespace {

const QString kScript = QStringLiteral(PROJECT_SOURCE_DIR "/tests/server/firebird-server.sh");

// What one barcode must give, as found before the load starts. The sum of the codes catches a
// wrong set of rows that has the right count, and it does not depend on the order of the rows.
struct Expected
{
    QString barcode;
    int rows;
    qint64 skodSum;
};

// The coordinator and the client processes both connect through this. The password comes from the
// environment, which main sets before its first call here and which the started clients inherit.
db::ConnectionSettings serverSettings(const QString& name)
{
    db::ConnectionSettings s;
    s.databaseName = name;
    s.userName = QStringLiteral("SYSDBA");
    s.password = qEnvironmentVariable("TERVALIN_BENCH_PASSWORD");
    s.characterSet = QStringLiteral("WIN1254");
    return s;
}

// One scan as the window does it; returns the rows and the sum of their codes.
std::pair<int, qint64> scan(db::Query& qgen, db::Query& qload, const QString& barcode)
{
    const int code = FindProductByBarcode(qgen, barcode);
    // The query is reused from scan to scan: close the last result, bind the new code, then open.
    // The rows must be read before the next scan closes them.
    qload.close();
    qload.setFirstParam(qint32(code));
    qload.open();
    qint64 sum = 0;
    const int skod = qload.field(QStringLiteral("SKOD"));
    for (int r = 0; r < qload.recordCount(); ++r)
        sum += qload.asInteger(r, skod);
    return {qload.recordCount(), sum};
}

// Reads the file main writes: the database name, then one "barcode rows sum" entry a line.
std::vector<Expected> readExpected(const QString& file)
{
    std::vector<Expected> out;
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    QTextStream in(&f);
    QString name;
    in >> name; // the database
    while (!in.atEnd()) {
        Expected e;
        in >> e.barcode >> e.rows >> e.skodSum;
        // The newline after the last entry leaves the stream short of its end, so the loop makes
        // one more pass that reads an empty barcode. It must not become an entry.
        if (!e.barcode.isEmpty())
            out.push_back(e);
    }
    return out;
}

// Runs n scans over the expected barcodes; writes one latency (µs) a line.
int client(const QString& file, int n, QTextStream& latencies)
{
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    const QString name = QTextStream(&f).readLine();
    const std::vector<Expected> expected = readExpected(file);
    db::Connection c;
    c.setSettings(serverSettings(name));
    db::Query qgen(c, QStringLiteral("QGEN")), qload(c, QStringLiteral("QLOAD"));
    qload.setSql(statements::equivalents());
    int wrong = 0;
    for (int i = 0; i < n; ++i) {
        // The process id gives each client its own starting point. With 53 entries (3 fixed, 50
        // from the table) the step of 7 shares no factor with the count, so a client visits all 53
        // before repeating one; 500 scans are 9 full rounds and 23 more. The list must not be
        // empty, as its size is the divisor.
        const Expected& e = expected[size_t((i * 7 + getpid()) % expected.size())];
        QElapsedTimer t;
        t.start();
        const auto [rows, sum] = scan(qgen, qload, e.barcode);
        // The time covers the lookup, the equivalents and the summing of their codes, but not the
        // comparison below. It is cut to whole microseconds.
        latencies << t.nsecsElapsed() / 1000 << '\n';
        if (rows != e.rows || sum != e.skodSum)
            ++wrong;
    }
    return wrong;
}

// True only if the program ended within ten minutes with exit code 0. Closing the write channel
// gives a script that reads its input an end to it.
bool run(const QString& program, const QStringList& args, const QByteArray& input = {})
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    p.write(input);
    p.closeWriteChannel();
    return p.waitForFinished(600000) && p.exitCode() == 0;
}

void report(const char* label, std::vector<long> us)
{
    std::sort(us.begin(), us.end());
    // Takes the sorted value at index p times the count, held to the last index: of 500 latencies
    // p50 is index 250 and p99 index 495. There must be at least one latency.
    auto pct = [&](double p) { return us[std::min(us.size() - 1, size_t(p * double(us.size())))] / 1000.0; };
    std::printf("%s: %zu scans, p50 %.2f ms, p90 %.2f ms, p99 %.2f ms, max %.2f ms\n", label, us.size(),
                pct(0.5), pct(0.9), pct(0.99), us.back() / 1000.0);
}

std::vector<long> readLatencies(const QString& path)
{
    std::vector<long> out;
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (!line.isEmpty())
            out.push_back(line.toLong());
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    db::prepareClientLibrary();
    std::setlocale(LC_NUMERIC, "C"); // figures with a decimal point whatever the locale
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("--client")) {
        // A file per process id keeps eight clients from overwriting each other, and the
        // coordinator finds them all by the pattern expected.txt.*, which does not match
        // expected.txt itself.
        QFile out(args[2] + QStringLiteral(".%1").arg(getpid()));
        out.open(QIODevice::WriteOnly);
        QTextStream latencies(&out);
        const int wrong = client(args[2], args[3].toInt(), latencies);
        // Any number of wrong answers gives 1, so that the coordinator's sum of exit codes counts
        // clients, not scans.
        return wrong == 0 ? 0 : 1;
    }
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: bench_load WORKDIR\n");
        return 2;
    }
    const QString root = QDir(args[1]).absolutePath();
    // Everything in WORKDIR is deleted first, so it must be a directory that holds nothing else of
    // value.
    QDir(root).removeRecursively();
    QDir().mkpath(root);
    const QByteArray password = QByteArray("load-") + QByteArray::number(quint64(getpid()) * 7919);
    // Must come before the first connection and before any client starts, since serverSettings
    // reads it in each process.
    qputenv("TERVALIN_BENCH_PASSWORD", password);
    const int port = freeLocalPort();
    if (!run(QStringLiteral("bash"), {kScript, QStringLiteral("init"), root, QString::number(port)},
             password + '\n'))
        return 1;
    const QString file = root + QStringLiteral("/data/price.fdb");
    // Made by the server's own tools, in its own on-disk version.
    if (!run(QStringLiteral("bash"), {kScript, QStringLiteral("create"), root, file,
                                      QStringLiteral(PROJECT_SOURCE_DIR "/bench/bench_data.sql")}))
        return 1;
    if (!run(QStringLiteral("bash"), {kScript, QStringLiteral("start"), root}))
        return 1;
    const QString name = QStringLiteral("127.0.0.1/%1:%2").arg(port).arg(file);

    // The block below ends the coordinator's own queries and connection before the server is told
    // to stop.
    int status = 0;
    {
        // The expected rows of 50 barcodes, from one connection, before any load.
        db::Connection c;
        c.setSettings(serverSettings(name));
        db::Query list(c, QStringLiteral("Q"));
        list.setSql(QStringLiteral(
            "SELECT FIRST 50 SKIP 1000 BARKOD1 FROM STOK WHERE BARKOD1 IS NOT NULL ORDER BY SKOD"));
        list.open();
        db::Query qgen(c, QStringLiteral("QGEN")), qload(c, QStringLiteral("QLOAD"));
        qload.setSql(statements::equivalents());
        const QString expectedFile = root + QStringLiteral("/expected.txt");
        QFile f(expectedFile);
        f.open(QIODevice::WriteOnly);
        QTextStream out(&f);
        out << name << '\n';
        // The groups of 10, 100 and 500 equivalents, the large answers among the ordinary
        // products. Each comes up 9 or 10 times in a client's 500 scans.
        QStringList barcodes{QStringLiteral("8697000000010"), QStringLiteral("8697000000100"),
                             QStringLiteral("8697000000500")};
        for (int r = 0; r < list.recordCount(); ++r)
            barcodes << list.asString(r, 0);
        for (const QString& b : barcodes) {
            const auto [rows, sum] = scan(qgen, qload, b);
            out << b << ' ' << rows << ' ' << sum << '\n';
        }
        // Closing also flushes the text stream, so the clients started next read the whole file.
        f.close();

        // One client alone, then eight at once.
        QProcess single;
        single.start(app.applicationFilePath(),
                     {QStringLiteral("--client"), expectedFile, QStringLiteral("500")});
        single.waitForFinished(-1);
        status |= single.exitCode();
        std::vector<long> alone;
        for (const QString& e : QDir(root).entryList({QStringLiteral("expected.txt.*")}))
            for (long v : readLatencies(root + u'/' + e))
                alone.push_back(v);
        // The lone client's latencies are already in memory. Left on disk, they would match the
        // pattern again and be counted among those of the eight.
        for (const QString& e : QDir(root).entryList({QStringLiteral("expected.txt.*")}))
            QFile::remove(root + u'/' + e);

        std::vector<std::unique_ptr<QProcess>> clients;
        QElapsedTimer wall;
        // The clock runs from before the first start to the end of the slowest client, so the
        // scans per second include starting the processes and connecting.
        wall.start();
        for (int i = 0; i < 8; ++i) {
            clients.push_back(std::make_unique<QProcess>());
            clients.back()->start(app.applicationFilePath(),
                                  {QStringLiteral("--client"), expectedFile, QStringLiteral("500")});
        }
        int wrong = 0;
        // The order of waiting does not matter, as the loop ends only when all eight have
        // finished.
        for (auto& p : clients) {
            p->waitForFinished(-1);
            wrong += p->exitCode();
        }
        const double seconds = wall.elapsed() / 1000.0;
        std::vector<long> loaded;
        for (const QString& e : QDir(root).entryList({QStringLiteral("expected.txt.*")}))
            for (long v : readLatencies(root + u'/' + e))
                loaded.push_back(v);
        report("1 client ", alone);
        report("8 clients", loaded);
        std::printf("8 clients: %.0f scans/s in all; clients with a wrong answer: %d\n",
                    double(loaded.size()) / seconds, wrong);
        status |= wrong;
    }
    run(QStringLiteral("bash"), {kScript, QStringLiteral("stop"), root});
    return status == 0 ? 0 : 1;
}
