// Speed and memory of Tervalin on a price database of any size, each figure
// measured beside a baseline that uses the Firebird client library's
// object-oriented API directly: statements prepared once, every row fetched,
// every column read. The baseline is the most the program could do.
//
// The paired benchmarks (scan, product_list, start_up) run the program and its
// baseline alternately inside one benchmark, iteration by iteration, and report
// the median of each: a busy machine slows both alike, so their ratio holds
// where separate runs would not. Counters are in microseconds.
//
//   bench_tervalin DATABASE [google-benchmark flags]
//   valgrind --tool=callgrind --instr-atstart=no bench_tervalin DATABASE --instructions=10,500

#include "Application.h"
#include "QueryReportData.h"
#include "UnitGenel.h"
#include "UnitMenu.h"
#include "core/Statements.h"
#include "db/Charset.h"
#include "db/FirebirdCatalogue.h"
#include "db/ListLoader.h"
#include "db/Query.h"
#include "preview/Renderer.h"
#include "report/Composer.h"
#include "widgets/LookupCombo.h"

#include <benchmark/benchmark.h>
#include <firebird/Interface.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define TERVALIN_CALLGRIND 1
#endif

#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QTableView>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <unistd.h>

using namespace Firebird;
using namespace tervalin;

namespace {

// The Firebird catalogue behind the window: its connection and statements.
db::FirebirdCatalogue& priceDatabase(const TFrmMenu& window)
{
    return db::FirebirdCatalogue::of(window.catalogue());
}

QString g_database;

db::ConnectionSettings benchSettings()
{
    db::ConnectionSettings s;
    s.databaseName = g_database;
    s.userName = QStringLiteral("SYSDBA");
    s.characterSet = QStringLiteral("WIN1254");
    return s;
}

// ------------------------------------------------------------ the baseline

// The client library used directly: one attachment, one read-only
// transaction, each statement prepared once.
class Raw
{
public:
    Raw() : m_status(db::master()->getStatus()), m_st(m_status)
    {
        IXpbBuilder* dpb = db::util()->getXpbBuilder(&m_st, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&m_st, isc_dpb_user_name, "SYSDBA");
        dpb->insertString(&m_st, isc_dpb_lc_ctype, "WIN1254");
        IProvider* p = db::master()->getDispatcher();
        m_att = p->attachDatabase(&m_st, QFile::encodeName(g_database).constData(),
                                  dpb->getBufferLength(&m_st), dpb->getBuffer(&m_st));
        p->release();
        dpb->dispose();
        IXpbBuilder* tpb = db::util()->getXpbBuilder(&m_st, IXpbBuilder::TPB, nullptr, 0);
        for (auto tag : {isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait, isc_tpb_read})
            tpb->insertTag(&m_st, tag);
        m_tra = m_att->startTransaction(&m_st, tpb->getBufferLength(&m_st), tpb->getBuffer(&m_st));
        tpb->dispose();
    }
    ~Raw()
    {
        for (IStatement* s : m_statements)
            s->free(&m_st);
        m_tra->commit(&m_st);
        m_att->detach(&m_st);
        m_status->dispose();
    }
    IStatement* prepare(const char* sql)
    {
        IStatement* s =
            m_att->prepare(&m_st, m_tra, 0, sql, SQL_DIALECT_V6, IStatement::PREPARE_PREFETCH_METADATA);
        m_statements.push_back(s);
        return s;
    }
    // Runs the statement with the given input message and reads every column
    // of every row; returns the row count and the first integer column of row 1.
    std::pair<int, int> run(IStatement* s, const unsigned char* in)
    {
        IMessageMetadata* inMeta = s->getInputMetadata(&m_st);
        IMessageMetadata* out = s->getOutputMetadata(&m_st);
        std::vector<unsigned char> buf(out->getMessageLength(&m_st));
        const unsigned n = out->getCount(&m_st);
        std::vector<unsigned> types(n), offs(n), nulls(n);
        for (unsigned i = 0; i < n; ++i) {
            types[i] = out->getType(&m_st, i) & ~1u;
            offs[i] = out->getOffset(&m_st, i);
            nulls[i] = out->getNullOffset(&m_st, i);
        }
        IResultSet* rs = s->openCursor(&m_st, m_tra, inMeta, const_cast<unsigned char*>(in), out, 0);
        int rows = 0, first = 0;
        while (rs->fetchNext(&m_st, buf.data()) == IStatus::RESULT_OK) {
            for (unsigned i = 0; i < n; ++i) {
                const unsigned char* d = buf.data() + offs[i];
                short null;
                std::memcpy(&null, buf.data() + nulls[i], 2);
                if (null)
                    continue;
                switch (types[i]) {
                case SQL_VARYING: {
                    unsigned short len;
                    std::memcpy(&len, d, 2);
                    std::string text(reinterpret_cast<const char*>(d + 2), len);
                    benchmark::DoNotOptimize(text);
                    break;
                }
                case SQL_LONG: {
                    ISC_LONG v;
                    std::memcpy(&v, d, 4);
                    if (rows == 0 && i == 0)
                        first = v;
                    benchmark::DoNotOptimize(v);
                    break;
                }
                default: {
                    ISC_INT64 v = 0;
                    std::memcpy(&v, d, types[i] == SQL_INT64 ? 8 : 4);
                    benchmark::DoNotOptimize(v);
                    break;
                }
                }
            }
            ++rows;
        }
        rs->close(&m_st);
        inMeta->release();
        out->release();
        return {rows, first};
    }
    // An input message of one VARCHAR(13) (bound twice) or one INTEGER.
    std::vector<unsigned char> barcodeMessage(IStatement* s, const std::string& barcode)
    {
        IMessageMetadata* in = s->getInputMetadata(&m_st);
        std::vector<unsigned char> msg(in->getMessageLength(&m_st), 0);
        for (unsigned i = 0; i < in->getCount(&m_st); ++i) {
            unsigned char* d = msg.data() + in->getOffset(&m_st, i);
            const unsigned short len = (unsigned short)barcode.size();
            std::memcpy(d, &len, 2);
            std::memcpy(d + 2, barcode.data(), len);
        }
        in->release();
        return msg;
    }
    std::vector<unsigned char> codeMessage(IStatement* s, int code)
    {
        IMessageMetadata* in = s->getInputMetadata(&m_st);
        std::vector<unsigned char> msg(in->getMessageLength(&m_st), 0);
        std::memcpy(msg.data() + in->getOffset(&m_st, 0), &code, 4);
        in->release();
        return msg;
    }

private:
    IStatus* m_status;
    ThrowStatusWrapper m_st;
    IAttachment* m_att = nullptr;
    ITransaction* m_tra = nullptr;
    std::vector<IStatement*> m_statements;
};

std::string barcodeForGroup(int size)
{
    return "8697" + std::string(9 - std::to_string(size).size(), '0') + std::to_string(size);
}

// ------------------------------------------------------------ the program

// One main window on the large database, kept for all benchmarks and closed
// before the application object goes.
std::unique_ptr<TFrmMenu> g_window;

TFrmMenu& window()
{
    if (!g_window) {
        g_window = std::make_unique<TFrmMenu>(benchSettings());
        FrmMenu = g_window.get();
        g_window->FormCreate();
        g_window->show();
        // The product list is read in the background: the benchmarks of the
        // window at work start once it is there.
        while (priceDatabase(*g_window).QSTOKLoader->loading())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QApplication::processEvents();
    }
    return *g_window;
}

// ------------------------------------------------------------ paired runs

using Clock = std::chrono::steady_clock;

double median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    const size_t mid = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(mid), v.end());
    return v[mid];
}

// Runs each of the ways once an iteration, in an order that turns with every
// iteration so that none always follows another; records each time in µs.
template <size_t N> class Paired
{
public:
    template <class... F> void iteration(benchmark::State& state, F&&... ways)
    {
        std::function<void()> run[N] = {ways...};
        double total = 0;
        for (size_t k = 0; k < N; ++k) {
            const size_t w = (m_turn + k) % N;
            const auto start = Clock::now();
            run[w]();
            const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
            m_times[w].push_back(us);
            total += us;
        }
        ++m_turn;
        state.SetIterationTime(total / 1e6);
    }
    const std::vector<double>& times(size_t way) const { return m_times[way]; }
    double median(size_t way) const { return ::median(m_times[way]); }
    // The median of the differences of two ways, iteration by iteration.
    double medianDifference(size_t a, size_t b) const
    {
        std::vector<double> d(m_times[a].size());
        for (size_t i = 0; i < d.size(); ++i)
            d[i] = m_times[a][i] - m_times[b][i];
        return ::median(d);
    }

private:
    size_t m_turn = 0;
    std::vector<double> m_times[N];
};

// One scan: the barcode lookup, then the equivalents of the product, three
// ways: the program (leaving the barcode field: the scan's request and its
// answer, the drop-down's update loading the equivalents into the grid and
// syncing the field), the program's data layer alone without a window, and the client
// library alone. program - data layer is the window's own work.
// The data layer's queries use the window's attachment: in the engine's shared
// mode each attachment has a page cache and page locks of its own, and a
// third attachment reading the same pages made the window's scans of a group
// of 500 about 3 % slower than the same statements run alone.
class ScanWays
{
public:
    explicit ScanWays(int group)
        : m_w(window()), m_barcode(QString::fromStdString(barcodeForGroup(group))),
          m_qgen(priceDatabase(m_w).IBDB, QStringLiteral("QGEN_ALONE")),
          m_qload(priceDatabase(m_w).IBDB, QStringLiteral("QLOAD_ALONE")),
          m_lookup(m_raw.prepare("SELECT SKOD FROM STOK WHERE (BARKOD1 = ?) OR (BARKOD2 = ?) ORDER BY SKOD")),
          m_equivalents(m_raw.prepare("SELECT * FROM STOK_KAMU_GRUP_FIYAT(?) ORDER BY FARKFIYAT, PRKFIYAT")),
          m_message(m_raw.barcodeMessage(m_lookup, barcodeForGroup(group)))
    {
        m_qload.setSql(statements::equivalents());
        for (int i = 0; i < 5; ++i) { // caches warm, statements prepared
            program();
            dataLayer();
            library();
        }
    }
    void program()
    {
        // The barcode field is left with the barcode typed into it (entered
        // empty, as after F6 or a scanner's burst): the program's own path.
        m_w.FEnterText.clear();
        m_w.Edit1->setText(m_barcode);
        m_w.Edit1Exit();
        benchmark::DoNotOptimize(m_w.DAOGrid1->model()->rowCount());
    }
    void dataLayer()
    {
        const int code = FindProductByBarcode(m_qgen, m_barcode);
        m_qload.close();
        m_qload.setFirstParam(qint32(code));
        m_qload.open();
    }
    void library()
    {
        const int code = m_raw.run(m_lookup, m_message.data()).second;
        const auto in = m_raw.codeMessage(m_equivalents, code);
        m_rows = m_raw.run(m_equivalents, in.data()).first;
    }
    int rows() const { return m_rows; }
    // The three ways found the same equivalents.
    bool agree() const
    {
        return priceDatabase(m_w).QLOAD->recordCount() == m_rows && m_qload.recordCount() == m_rows;
    }

private:
    TFrmMenu& m_w;
    const QString m_barcode;
    db::Query m_qgen, m_qload;
    Raw m_raw;
    IStatement* m_lookup;
    IStatement* m_equivalents;
    std::vector<unsigned char> m_message;
    int m_rows = 0;
};

void BM_Scan(benchmark::State& state)
{
    ScanWays ways(int(state.range(0)));
    Paired<3> p;
    for (auto _ : state)
        p.iteration(
            state, [&] { ways.program(); }, [&] { ways.dataLayer(); }, [&] { ways.library(); });
    if (!ways.agree())
        state.SkipWithError("the three ways found different equivalents");
    state.counters["rows"] = ways.rows();
    state.counters["program_us"] = p.median(0);
    state.counters["data_layer_us"] = p.median(1);
    state.counters["library_us"] = p.median(2);
    state.counters["window_us"] = p.medianDifference(0, 1);
    state.counters["ratio"] = p.median(0) / p.median(2);
}

// The instructions a scan takes, each way alone, for scripts/bench.sh: run
// under callgrind (--instr-atstart=no), the window loaded and every way warm
// before anything is counted. Each way runs in 5 blocks of scans, each block
// between a zeroing and a dump of the counts named "scan/GROUP WAY xSCANS";
// the median block is the figure, so that a rare piece of the engine's own
// housekeeping falling into one block does not move it. Instructions do not
// change with the machine's load, so they show a slower program where times
// cannot.
int countInstructions(const std::vector<int>& groups)
{
#ifdef TERVALIN_CALLGRIND
    window();
    CALLGRIND_START_INSTRUMENTATION;
    for (int group : groups) {
        ScanWays ways(group);
        const int scans = group < 100 ? 10 : 2;
        const std::pair<const char*, std::function<void()>> each[] = {
            {"program", [&] { ways.program(); }},
            {"data_layer", [&] { ways.dataLayer(); }},
            {"library", [&] { ways.library(); }}};
        for (const auto& [name, run] : each) {
            run(); // once more with the instrumented code
            const std::string label =
                "scan/" + std::to_string(group) + " " + name + " x" + std::to_string(scans);
            for (int block = 0; block < 5; ++block) {
                CALLGRIND_ZERO_STATS;
                for (int i = 0; i < scans; ++i)
                    run();
                CALLGRIND_DUMP_STATS_AT(label.c_str());
            }
        }
        if (!ways.agree()) {
            std::fprintf(stderr, "bench_tervalin: the three ways found different equivalents\n");
            return 1;
        }
    }
    CALLGRIND_STOP_INSTRUMENTATION;
    return 0;
#else
    (void)groups;
    std::fprintf(stderr, "bench_tervalin: built without valgrind/callgrind.h, no instruction counts\n");
    return 2;
#endif
}

// Reading the whole product list again: the program's list with its drop-down
// and code index beside the library fetching the same rows.
void BM_ProductList(benchmark::State& state)
{
    TFrmMenu& w = window();
    Raw raw;
    IStatement* list = raw.prepare("SELECT SKOD, STOKADI, BARKOD1, BARKOD2 FROM STOK ORDER BY STOKADI");
    int rows = 0;
    auto program = [&] {
        ReopenQuery(*priceDatabase(w).QSTOK); // the drop-down's list model follows
        benchmark::DoNotOptimize(w.DBLCSTOK->listView()->model()->rowCount());
    };
    auto library = [&] { rows = raw.run(list, nullptr).first; };
    program();
    library();
    Paired<2> p;
    for (auto _ : state)
        p.iteration(state, program, library);
    if (priceDatabase(w).QSTOK->recordCount() != rows)
        state.SkipWithError("the program and the library read different lists");
    state.counters["rows"] = rows;
    state.counters["program_us"] = p.median(0);
    state.counters["library_us"] = p.median(1);
    state.counters["ratio"] = p.median(0) / p.median(1);
}

// From creating the main window to its first paint (attach, drop-down, grid;
// the product list is read behind it), beside the library attaching and
// reading the whole list. bench_startup follows the start further.
void BM_StartUp(benchmark::State& state)
{
    int rows = 0;
    auto program = [&] {
        auto w = std::make_unique<TFrmMenu>(benchSettings());
        w->FormCreate();
        w->show();
        w->repaint();
        rows = priceDatabase(*w).QSTOK->recordCount();
    };
    auto library = [&] {
        Raw raw;
        IStatement* list = raw.prepare("SELECT SKOD, STOKADI, BARKOD1, BARKOD2 FROM STOK ORDER BY STOKADI");
        benchmark::DoNotOptimize(raw.run(list, nullptr).first);
    };
    program();
    library();
    Paired<2> p;
    for (auto _ : state)
        p.iteration(state, program, library);
    state.counters["rows"] = rows;
    state.counters["program_us"] = p.median(0);
    state.counters["library_us"] = p.median(1);
    state.counters["ratio"] = p.median(0) / p.median(1);
}

// One keystroke in the drop-down; the letters are chosen so that the search
// runs through most of the list (a late name) or all of it (no name).
void BM_TypeAhead(benchmark::State& state, const char* letter)
{
    TFrmMenu& w = window();
    LookupCombo* combo = w.DBLCSTOK;
    combo->setFocus();
    const QString typed = QString::fromLatin1(letter);
    for (auto _ : state) {
        state.PauseTiming();
        combo->setText(QString());
        state.ResumeTiming();
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, typed);
        QApplication::sendEvent(combo->isListOpen() ? static_cast<QWidget*>(combo->listView()) : combo, &key);
    }
    combo->closeList();
}

std::unique_ptr<db::Query> tenThousandRows(db::Connection& c)
{
    auto q = std::make_unique<db::Query>(c, QStringLiteral("QLOAD"));
    q->setSql(QStringLiteral("SELECT FIRST 10000 BARKOD1, STOKADI, ZAMTAR, PRKFIYAT, PRKFIYAT AS ISKFIYAT, "
                             "PRKFIYAT AS ODEFIYAT, SABITODEME AS FARKFIYAT, KAMUISK FROM STOK"));
    q->open();
    return q;
}

void BM_ReportPrepare10k(benchmark::State& state)
{
    db::Connection c;
    c.setSettings(benchSettings());
    auto q = tenThousandRows(c);
    const report::ReportDefinition def = report::equivalentsReport();
    size_t pages = 0;
    for (auto _ : state) {
        report::QueryReportData data(*q);
        pages = report::compose(def, data, {}).pages.size();
    }
    state.counters["pages"] = double(pages);
}

void BM_ReportRenderPage(benchmark::State& state)
{
    db::Connection c;
    c.setSettings(benchSettings());
    auto q = tenThousandRows(c);
    report::QueryReportData data(*q);
    const report::PreparedReport r = report::compose(report::equivalentsReport(), data, {});
    QImage page(816, 1056, QImage::Format_RGB32); // Letter at 100 % on a 96 dpi screen
    for (auto _ : state) {
        page.fill(Qt::white);
        QPainter p(&page);
        report::renderPage(p, r, 1, QRectF(0, 0, 816, 1056));
    }
}

long residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

void BM_Memory(benchmark::State& state)
{
    TFrmMenu& w = window();
    for (auto _ : state)
        ReopenQuery(*priceDatabase(w).QSTOK);
    // What the list holds, its code index included, against the bytes of its text.
    size_t held = priceDatabase(w).QSTOK->indexBytes(), text = 0;
    for (int c = 0; c < priceDatabase(w).QSTOK->columnCount(); ++c) {
        const db::Column& col = priceDatabase(w).QSTOK->column(c);
        held += col.ints.capacity() * sizeof(std::int64_t) + col.floats.capacity() * sizeof(double) +
                col.textBytes.capacity() + col.textEnds.capacity() * sizeof(std::uint32_t) +
                col.nulls.capacity();
        text += col.textBytes.size();
    }
    state.counters["rows"] = priceDatabase(w).QSTOK->recordCount();
    state.counters["held_MB"] = double(held) / 1e6;
    state.counters["index_MB"] = double(priceDatabase(w).QSTOK->indexBytes()) / 1e6;
    state.counters["text_MB"] = double(text) / 1e6;
    state.counters["held_per_text"] = double(held) / double(text);
    state.counters["rss_MB"] = double(residentBytes()) / 1e6;
}

int productCount()
{
    db::Connection c;
    c.setSettings(benchSettings());
    db::Query q(c, QStringLiteral("Q"));
    q.setSql(QStringLiteral("SELECT COUNT(*) FROM STOK"));
    q.open();
    return int(q.asInteger(0, 0));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_tervalin DATABASE [benchmark flags]\n");
        return 2;
    }
    g_database = QString::fromLocal8Bit(argv[1]);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    TApplication app(qtArgc, argv);
    db::prepareClientLibrary();
    // Figures are written with a decimal point whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");

    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--instructions=", 0) == 0) {
            std::vector<int> groups;
            for (const QString& g : QString::fromStdString(arg.substr(15)).split(u','))
                groups.push_back(g.toInt());
            const int status = countInstructions(groups);
            g_window.reset();
            FrmMenu = nullptr;
            return status;
        }
    }

    // Fewer of the slow iterations as the table grows: every pair still gets
    // several, and the bench command's repetitions give the spread.
    const int products = productCount();
    const int slow = products >= 500000 ? 2 : products >= 50000 ? 5 : 15;
    // A scan of a small group is over in well under a millisecond: more of
    // them make its median hold from run to run.
    for (int group : {10, 500})
        benchmark::RegisterBenchmark("scan", BM_Scan)
            ->Arg(group)
            ->UseManualTime()
            ->Iterations(group < 100 ? 1000 : 200)
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("product_list", BM_ProductList)
        ->UseManualTime()
        ->Iterations(slow)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("start_up", BM_StartUp)
        ->UseManualTime()
        ->Iterations(slow)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("memory", BM_Memory)->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("type_ahead/late_name", BM_TypeAhead, "Z")->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("type_ahead/no_name", BM_TypeAhead, "Q")->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("report_prepare_10k", BM_ReportPrepare10k)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("report_render_page", BM_ReportRenderPage)->Unit(benchmark::kMillisecond);
    benchmark::AddCustomContext("products", std::to_string(products));

    argv[1] = argv[0];
    int benchArgc = argc - 1;
    benchmark::Initialize(&benchArgc, argv + 1);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_window.reset();
    FrmMenu = nullptr;
    return 0;
}
