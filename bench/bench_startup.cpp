// Start-up of Tervalin: from creating the main window to its first paint, to
// the first scan answered and to the product list ready, beside the client
// library's own fetch of the list (attach, prepare, every row read) and beside
// the order the program had before (the window shown only once the whole list
// was read). Embedded, and on a private Firebird server reached through the
// fault harness's relay with 10 ms and with 25 ms of delay each way (round
// trips of 20 and 50 ms; 25 ms at 1 000 000 products only with
// BENCH_STARTUP_FAR_ALL=1: over a minute a fetch). Then the product list's
// bytes on the wire with the client's wire compression on and off, on the
// relay with 10 ms and with no delay.
//
//   bench_startup WORKDIR DATABASE... [google-benchmark flags]
//
// Each DATABASE is a price database made by scripts/bench.sh (products-N.fdb);
// the server reads a copy of it. Counters are in milliseconds, bytes in MB.

#include "Application.h"
#include "Service.h"
#include "UnitGenel.h"
#include "UnitMenu.h"
#include "core/Statements.h"
#include "db/FirebirdCatalogue.h"
#include "db/ListLoader.h"
#include "db/Query.h"
#include "server/LinkRelay.h"
#include "server/LocalPort.h"
#include "widgets/LookupCombo.h"

#include <benchmark/benchmark.h>
#include <firebird/Interface.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstring>
#include <memory>

#include <unistd.h>

using namespace Firebird;
using namespace tervalin;
using namespace std::chrono_literals;

namespace {

// The Firebird catalogue behind the window: its connection and statements.
db::FirebirdCatalogue& priceDatabase(const TFrmMenu& window)
{
    return db::FirebirdCatalogue::of(window.catalogue());
}

const QString kScript = QStringLiteral(PROJECT_SOURCE_DIR "/tests/server/firebird-server.sh");
const QString kBarcode = QStringLiteral("8697000000010"); // the first product of the group of 10
QString g_root;
QByteArray g_password;
std::unique_ptr<LinkRelay> g_relay;
int g_serverPort = 0;

bool run(const QStringList& args, const QByteArray& input = {})
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral("bash"), QStringList{kScript} + args);
    p.write(input);
    p.closeWriteChannel();
    return p.waitForFinished(600000) && p.exitCode() == 0;
}

struct Target
{
    QString file;   // the embedded file
    QString served; // the server's copy
    int products = 0;
};

db::ConnectionSettings settingsFor(const Target& t, bool remote,
                                   bool compression = tervalin::kDefaultWireCompression)
{
    db::ConnectionSettings s;
    s.userName = QStringLiteral("SYSDBA");
    s.characterSet = QStringLiteral("WIN1254");
    s.wireCompression = compression;
    s.statementTimeoutSeconds = 600; // the order before reads 1 000 000 products over 25 ms in one statement
    if (remote) {
        s.databaseName = QStringLiteral("127.0.0.1/%1:%2").arg(g_relay->port()).arg(t.served);
        s.password = QString::fromUtf8(g_password);
    } else {
        s.databaseName = t.file;
    }
    return s;
}

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// The client library alone: attach, start the transaction, prepare the list,
// read every column of every row, detach. Returns the rows.
int libraryFetch(const db::ConnectionSettings& s)
{
    IStatus* status = db::master()->getStatus();
    ThrowStatusWrapper st(status);
    IAttachment* att = db::attachDatabase(s, s.password);
    ITransaction* tra = db::startReadTransaction(att);
    IStatement* stmt = att->prepare(&st, tra, 0, statements::productList().toUtf8().constData(),
                                    SQL_DIALECT_V6, IStatement::PREPARE_PREFETCH_METADATA);
    IMessageMetadata* out = stmt->getOutputMetadata(&st);
    std::vector<unsigned char> buf(out->getMessageLength(&st));
    const unsigned n = out->getCount(&st);
    std::vector<unsigned> types(n), offs(n), nulls(n);
    for (unsigned i = 0; i < n; ++i) {
        types[i] = out->getType(&st, i) & ~1u;
        offs[i] = out->getOffset(&st, i);
        nulls[i] = out->getNullOffset(&st, i);
    }
    IResultSet* rs = stmt->openCursor(&st, tra, nullptr, nullptr, out, 0);
    int rows = 0;
    std::string text;
    while (rs->fetchNext(&st, buf.data()) == IStatus::RESULT_OK) {
        for (unsigned i = 0; i < n; ++i) {
            short null;
            std::memcpy(&null, buf.data() + nulls[i], 2);
            if (null)
                continue;
            const unsigned char* d = buf.data() + offs[i];
            if (types[i] == SQL_VARYING) {
                unsigned short len;
                std::memcpy(&len, d, 2);
                text.assign(reinterpret_cast<const char*>(d + 2), len);
                benchmark::DoNotOptimize(text);
            } else {
                ISC_LONG v;
                std::memcpy(&v, d, 4);
                benchmark::DoNotOptimize(v);
            }
        }
        ++rows;
    }
    rs->close(&st);
    out->release();
    stmt->free(&st);
    tra->commit(&st);
    att->detach(&st);
    status->dispose();
    return rows;
}

struct Painted : QObject
{
    bool seen = false;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            seen = true;
        return false;
    }
};

// Waits for events (without spinning: the list is read on another thread
// of the same two cores) until the condition holds.
void waitUntil(const std::function<bool()>& done)
{
    QTimer tick; // a paint or a hand-over that needs no event of its own
    tick.start(5);
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

struct StartTimes
{
    double attach = 0, paint = 0, scan = 0, list = 0;
    int rows = 0;
    bool scanned = false;
    long long scanRoundTrips = -1; // on the window's link, from the attach done to the scan answered
};

// The program as it starts now: the window created and attached, shown at
// once, a scan, the product list arriving in the background (on the embedded
// file read from the window's creation on, on a server from its showing).
StartTimes startNow(const db::ConnectionSettings& s, bool remote)
{
    StartTimes t;
    const auto t0 = Clock::now();
    auto w = std::make_unique<TFrmMenu>(s, TFrmMenu::startFor(s));
    FrmMenu = w.get();
    Painted painted;
    w->installEventFilter(&painted);
    w->FormCreate();
    t.attach = msSince(t0);
    const long long link = remote ? g_relay->newestLink() : 0;
    const long long tripsBefore = remote ? g_relay->roundTrips(link) : 0;
    w->show();
    waitUntil([&] { return painted.seen; });
    t.paint = msSince(t0);
    w->Edit1->setText(kBarcode);
    w->Edit1Exit();
    t.scan = msSince(t0);
    if (remote)
        t.scanRoundTrips = g_relay->roundTrips(link) - tripsBefore;
    t.scanned = priceDatabase(*w).QLOAD->isOpen() && priceDatabase(*w).QLOAD->recordCount() == 10 &&
                !w->DBLCSTOK->text().isEmpty();
    waitUntil([&] { return !priceDatabase(*w).QSTOKLoader->loading(); });
    t.list = msSince(t0);
    t.rows = priceDatabase(*w).QSTOK->recordCount();
    w.reset();
    FrmMenu = nullptr;
    return t;
}

// The order before: attached, the whole list read, then the window painted.
double startBefore(const db::ConnectionSettings& s)
{
    const auto t0 = Clock::now();
    auto w = std::make_unique<TFrmMenu>(s);
    FrmMenu = w.get();
    w->FormCreate();
    ReopenQuery(*priceDatabase(*w).QSTOK);
    benchmark::DoNotOptimize(w->grab()); // the first paint of the whole window
    const double ms = msSince(t0);
    w.reset();
    FrmMenu = nullptr;
    return ms;
}

void BM_StartUp(benchmark::State& state, Target target, bool remote, std::chrono::milliseconds delay)
{
    const db::ConnectionSettings s = settingsFor(target, remote);
    g_relay->setDelay(remote ? delay : 0ms);
    std::vector<double> attach, paint, scan, list, before, library, trips;
    bool ok = true;
    // On the embedded file one round unmeasured first: the file in the
    // system's cache and the engine's first open behind all three ways alike.
    // (Over the relay the link's delay outweighs both, and a round of
    // 1 000 000 products takes minutes.)
    if (!remote) {
        ok = startNow(s, remote).scanned;
        startBefore(s);
        ok = ok && libraryFetch(s) == target.products;
    }
    // Each way takes each place in the round equally often (iterations in
    // threes), so none is always the first after a pause.
    size_t turn = 0;
    for (auto _ : state) {
        double total = 0;
        for (size_t k = 0; k < 3; ++k) {
            switch ((turn + k) % 3) {
            case 0: {
                const StartTimes t = startNow(s, remote);
                ok = ok && t.scanned && t.rows == target.products;
                if (remote)
                    trips.push_back(double(t.scanRoundTrips));
                attach.push_back(t.attach);
                paint.push_back(t.paint);
                scan.push_back(t.scan);
                list.push_back(t.list);
                total += t.list;
                break;
            }
            case 1:
                before.push_back(startBefore(s));
                total += before.back();
                break;
            default: {
                const auto t0 = Clock::now();
                ok = ok && libraryFetch(s) == target.products;
                library.push_back(msSince(t0));
                total += library.back();
                break;
            }
            }
        }
        ++turn;
        state.SetIterationTime(total / 1000.0);
    }
    if (!ok)
        state.SkipWithError("a scan or the product list came out wrong");
    state.counters["products"] = target.products;
    state.counters["attach_ms"] = median(attach);
    state.counters["paint_ms"] = median(paint);
    state.counters["scan_ms"] = median(scan);
    state.counters["list_ms"] = median(list);
    state.counters["before_ms"] = median(before);
    state.counters["library_ms"] = median(library);
    if (remote)
        state.counters["scan_round_trips"] = median(trips);
    std::vector<double> paintAfter, scanAfter, listAfter;
    for (size_t i = 0; i < attach.size(); ++i) {
        paintAfter.push_back(paint[i] - attach[i]);
        scanAfter.push_back(scan[i] - attach[i]);
        listAfter.push_back(list[i] - attach[i]);
    }
    state.counters["paint_after_attach_ms"] = median(paintAfter);
    state.counters["scan_after_attach_ms"] = median(scanAfter);
    state.counters["list_after_attach_ms"] = median(listAfter);
    // Each round's list against the library's fetch in the same round: the
    // machine's speed drifts more between rounds than within one.
    std::vector<double> listRatio, listAfterRatio;
    for (size_t i = 0; i < list.size() && i < library.size(); ++i) {
        listRatio.push_back(list[i] / library[i]);
        listAfterRatio.push_back(listAfter[i] / library[i]);
    }
    state.counters["list_ratio"] = median(listRatio);
    state.counters["list_after_attach_ratio"] = median(listAfterRatio);
}

// The product list's bytes from the server, and the library's time to read it,
// with the client's wire compression on or off.
void BM_Wire(benchmark::State& state, Target target, std::chrono::milliseconds delay, bool compression)
{
    const db::ConnectionSettings s = settingsFor(target, true, compression);
    g_relay->setDelay(delay);
    std::vector<double> times, bytes;
    for (auto _ : state) {
        const long long before = g_relay->bytesFromServer();
        const auto t0 = Clock::now();
        const int rows = libraryFetch(s);
        const double ms = msSince(t0);
        state.SetIterationTime(ms / 1000.0);
        times.push_back(ms);
        bytes.push_back(double(g_relay->bytesFromServer() - before));
        if (rows != target.products)
            state.SkipWithError("the list came out wrong");
    }
    state.counters["products"] = target.products;
    state.counters["fetch_ms"] = median(times);
    state.counters["wire_MB"] = median(bytes) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_startup WORKDIR DATABASE... [benchmark flags]\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    TApplication app(qtArgc, argv);
    TApplication::setTitle(QStringLiteral("Tervalin Fiyat Kontrolü"));
    db::prepareClientLibrary();
    std::setlocale(LC_NUMERIC, "C");
    // No box waits for a click in a benchmark: an error ends it.
    struct EndingBoxes : dialogs::MessageBoxes
    {
        void show(const dialogs::Message& m) override
        {
            std::fprintf(stderr, "bench_startup: %s\n", m.text.toLocal8Bit().constData());
            std::exit(1);
        }
    } boxes;
    sarkova::StandIn<dialogs::MessageBoxes> boxesInPlace(boxes);

    g_root = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    std::vector<Target> targets;
    int first = 2;
    for (; first < argc && argv[first][0] != '-'; ++first) {
        Target t;
        t.file = QFileInfo(QString::fromLocal8Bit(argv[first])).absoluteFilePath();
        const QString base = QFileInfo(t.file).completeBaseName();
        t.products = base.section(u'-', -1).toInt();
        t.served = g_root + QStringLiteral("/data/") + QFileInfo(t.file).fileName();
        targets.push_back(t);
    }

    QDir(g_root).removeRecursively();
    QDir().mkpath(g_root + QStringLiteral("/data"));
    g_password = QByteArray("start-") + QByteArray::number(quint64(getpid()) * 7919);
    g_serverPort = freeLocalPort();
    if (!run({QStringLiteral("init"), g_root, QString::number(g_serverPort)}, g_password + '\n'))
        return 1;
    for (const Target& t : targets)
        if (!QFile::copy(t.file, t.served))
            return 1;
    if (!run({QStringLiteral("start"), g_root}))
        return 1;
    g_relay = std::make_unique<LinkRelay>(g_serverPort);

    for (const Target& t : targets) {
        // Fewer of the slow iterations as the list grows.
        const int embedded = t.products >= 500000 ? 3 : 6;
        const int remote = t.products >= 500000 ? 1 : t.products >= 50000 ? 3 : 6;
        const std::string n = std::to_string(t.products);
        benchmark::RegisterBenchmark(("start_up/embedded/" + n).c_str(), BM_StartUp, t, false, 0ms)
            ->UseManualTime()
            ->Iterations(embedded)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("start_up/relay_10ms/" + n).c_str(), BM_StartUp, t, true, 10ms)
            ->UseManualTime()
            ->Iterations(remote)
            ->Unit(benchmark::kMillisecond);
        if (t.products < 500000 || qEnvironmentVariableIntValue("BENCH_STARTUP_FAR_ALL") != 0)
            benchmark::RegisterBenchmark(("start_up/relay_25ms/" + n).c_str(), BM_StartUp, t, true, 25ms)
                ->UseManualTime()
                ->Iterations(remote)
                ->Unit(benchmark::kMillisecond);
    }
    // Wire compression on the middle size (100 000 products when there).
    const Target& middle =
        *std::min_element(targets.begin(), targets.end(), [](const Target& a, const Target& b) {
            return std::abs(a.products - 100000) < std::abs(b.products - 100000);
        });
    for (auto [delay, link] : {std::pair{10ms, "relay_10ms"}, std::pair{0ms, "relay_0ms"}})
        for (bool on : {true, false})
            benchmark::RegisterBenchmark((std::string("wire/") + link + (on ? "/compressed/" : "/plain/") +
                                          std::to_string(middle.products))
                                             .c_str(),
                                         BM_Wire, middle, delay, on)
                ->UseManualTime()
                ->Iterations(3)
                ->Unit(benchmark::kMillisecond);

    argv[first - 1] = argv[0];
    int benchArgc = argc - first + 1;
    benchmark::Initialize(&benchArgc, argv + first - 1);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_relay.reset();
    run({QStringLiteral("stop"), g_root});
    return 0;
}
