#include "PreviewWindow.h"

#include "Printing.h"
#include "Renderer.h"
#include "Service.h"
#include "core/ErrorReports.h"
#include "platform/Keyboard.h"
#include "platform/Mailer.h"
#include "report/Composer.h"
#include "report/Find.h"
#include "report/ReportFile.h"
#include "widgets/Glyphs.h"
#include "widgets/MessageBoxes.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QPageSetupDialog>

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace tervalin::report {

namespace {

constexpr int kGap = 10;
// The scroll bars count in int steps. Content taller than this many pixels
// (a great many pages, a large zoom) is scrolled in steps of several pixels,
// so every position stays within an int with room for a page step.
constexpr double kMaxScrollSteps = 1 << 30;
constexpr int kHighestPageNumber = 99999;
Zoom g_lastZoom;
const QString kFileFilter = QStringLiteral("Rapor Dosyasi (*.frp)");
const QString kPdfFilter = QStringLiteral("PDF Dosyası (*.pdf)");

bool isPdfName(const QString& name)
{
    return QFileInfo(name).suffix().compare(QStringLiteral("pdf"), Qt::CaseInsensitive) == 0;
}

using FileUse = PreviewPrompts::FileUse;

PreviewPrompts& prompts()
{
    return sarkova::Service<PreviewPrompts, PreviewPrompts>::get();
}

QString askFileName(QWidget* parent, FileUse use)
{
    // Caps Lock is held on for the scanner, but letter case matters in file
    // names: the name is typed as the keys say. The main window switches it
    // on again when it is activated.
    platform::keyboard().switchCapsLockOff();
    if (use == FileUse::Open)
        return QFileDialog::getOpenFileName(parent, QString(), QString(), kFileFilter);
    QString filter = kFileFilter;
    QString name = QFileDialog::getSaveFileName(
        parent, QString(), QString(),
        use == FileUse::Save ? kFileFilter + QStringLiteral(";;") + kPdfFilter : kFileFilter, &filter);
    if (!name.isEmpty() && QFileInfo(name).suffix().isEmpty())
        name += filter == kPdfFilter ? QStringLiteral(".pdf") : QStringLiteral(".frp");
    return name;
}

std::optional<QString> askFindText(QWidget* parent)
{
    bool ok = false;
    const QString text =
        QInputDialog::getText(parent, QStringLiteral("Metin Arama"), QStringLiteral("Aranan metin:"),
                              QLineEdit::Normal, QString(), &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

// A part of Qt's page setup dialog by the name Qt gives it inside.
template <typename T> T* dialogPart(const QObject& dialog, const char* name)
{
    T* part = dialog.findChild<T*>(QLatin1String(name));
    if (!part)
        qWarning("Qt's page setup dialog has no %s %s", T::staticMetaObject.className(), name);
    return part;
}

bool askPageSetup(QWidget* parent, PageSetup& page)
{
    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(printer, page);
    QPageSetupDialog dialog(&printer, parent);
    // The dialog starts on the printer's own paper (A4 on most Turkish
    // printers) and margins, whatever the printer was given: show the
    // report's instead. Qt has no public call for that, only the dialog's
    // parts by their names inside Qt; a Qt version that renames one leaves
    // the printer's own value in its place (the printing tests name it).
    if (page.paperCode == 1)
        if (auto* sizes = dialogPart<QComboBox>(dialog, "pageSizeCombo")) {
            const int letter = sizes->findText(QStringLiteral("Letter"), Qt::MatchContains);
            if (letter >= 0)
                sizes->setCurrentIndex(letter);
        }
    // Margins in millimetres (the first unit it offers).
    if (auto* unit = dialogPart<QComboBox>(dialog, "unitCombo"))
        unit->setCurrentIndex(0);
    const std::pair<const char*, int> margins[] = {{"leftMargin", page.left},
                                                   {"topMargin", page.top},
                                                   {"rightMargin", page.right},
                                                   {"bottomMargin", page.bottom}};
    for (const auto& [name, units] : margins)
        if (auto* box = dialogPart<QDoubleSpinBox>(dialog, name))
            box->setValue(units / kUnitsPer5Mm * 5);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QPageLayout layout = printer.pageLayout();
    const QSizeF size = layout.pageSize().size(QPageSize::Millimeter);
    page.paperCode = layout.pageSize().id() == QPageSize::Letter ? 1 : 256;
    page.widthMm = size.width();
    page.heightMm = size.height();
    page.portrait = layout.orientation() == QPageLayout::Portrait;
    const QMarginsF m = layout.margins(QPageLayout::Millimeter);
    page.left = qRound(m.left() / 5 * kUnitsPer5Mm);
    page.top = qRound(m.top() / 5 * kUnitsPer5Mm);
    page.right = qRound(m.right() / 5 * kUnitsPer5Mm);
    page.bottom = qRound(m.bottom() / 5 * kUnitsPer5Mm);
    return true;
}

} // namespace

// ---------------------------------------------------------------- PreviewPrompts

QString PreviewPrompts::fileName(QWidget* parent, FileUse use)
{
    return askFileName(parent, use);
}

std::optional<QString> PreviewPrompts::findText(QWidget* parent)
{
    return askFindText(parent);
}

bool PreviewPrompts::pageSetup(QWidget* parent, PageSetup& page)
{
    return askPageSetup(parent, page);
}

// ---------------------------------------------------------------- PageView

PageView::PageView(QWidget* parent) : QAbstractScrollArea(parent)
{
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
}

void PageView::setReport(const PreparedReport* report)
{
    m_report = report;
    m_markPage = -1;
    updateScrollBars();
    viewport()->update();
}

void PageView::setZoom(Zoom zoom)
{
    const int page = currentPage();
    m_zoom = zoom;
    updateScrollBars();
    goToPage(page);
    viewport()->update();
}

double PageView::scale() const
{
    if (!m_report)
        return 1;
    // A page at least one unit each way, so the fits never divide by zero.
    const double wu = qMax(1, m_report->page.widthUnits()), hu = qMax(1, m_report->page.heightUnits());
    const double vw = viewport()->width(), vh = viewport()->height();
    switch (m_zoom.mode) {
    case Zoom::Percent:
        return m_zoom.percent / 100.0 * logicalDpiX() / kUnitsPerInch;
    case Zoom::PageWidth:
        return qMax(0.05, (vw - 2 * kGap) / wu);
    case Zoom::WholePage:
        return qMax(0.05, qMin((vw - 2 * kGap) / wu, (vh - 2 * kGap) / hu));
    case Zoom::TwoPages:
        return qMax(0.05, qMin((vw - 3 * kGap) / (2 * wu), (vh - 2 * kGap) / hu));
    }
    return 1;
}

QRectF PageView::pageRect(int page) const
{
    // In double throughout: the content of many pages is taller than an int.
    const double s = scale();
    const double pw = qMax(1, m_report->page.widthUnits()) * s,
                 ph = qMax(1, m_report->page.heightUnits()) * s;
    if (m_zoom.mode == Zoom::TwoPages) {
        const double rowWidth = 2 * pw + kGap;
        const double left = qMax<double>(kGap, (viewport()->width() - rowWidth) / 2);
        return {left + (page % 2) * (pw + kGap), kGap + double(page / 2) * (ph + kGap), pw, ph};
    }
    const double left = qMax<double>(kGap, (viewport()->width() - pw) / 2);
    return {left, kGap + double(page) * (ph + kGap), pw, ph};
}

int PageView::firstPageEndingAt(double y) const
{
    // Pages come in rows (two a row side by side), each row the same height:
    // an estimate by division, then corrected for rounding by a step or two.
    const int count = int(m_report->pages.size());
    const int perRow = m_zoom.mode == Zoom::TwoPages ? 2 : 1;
    const int rows = (count + perRow - 1) / perRow;
    const QRectF first = pageRect(0);
    const double rowHeight = first.height() + kGap;
    auto endsAt = [&](int row) { return pageRect(row * perRow).bottom() >= y; };
    const double estimate = std::ceil((y - first.bottom()) / rowHeight);
    int row = int(qBound(0.0, std::isnan(estimate) ? 0.0 : estimate, double(rows - 1)));
    while (row > 0 && endsAt(row - 1))
        --row;
    while (row < rows - 1 && !endsAt(row))
        ++row;
    return row * perRow;
}

double PageView::contentTop() const
{
    return verticalScrollBar()->value() * m_pixelsPerStep;
}

void PageView::scrollContentTo(double y)
{
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(
        int(qBound(double(bar->minimum()), std::round(y / m_pixelsPerStep), double(bar->maximum()))));
}

void PageView::updateScrollBars()
{
    if (!m_report || m_report->pages.empty()) {
        m_pixelsPerStep = 1;
        verticalScrollBar()->setRange(0, 0);
        horizontalScrollBar()->setRange(0, 0);
        return;
    }
    const double top = contentTop();
    const QRectF last = pageRect(int(m_report->pages.size()) - 1);
    const double overflowHeight = qMax(0.0, last.bottom() + kGap - viewport()->height());
    const double overflowWidth = qMax(0.0, last.right() + kGap - viewport()->width());
    m_pixelsPerStep = qMax(1.0, std::ceil(overflowHeight / kMaxScrollSteps));
    verticalScrollBar()->setRange(0, int(std::ceil(overflowHeight / m_pixelsPerStep)));
    verticalScrollBar()->setPageStep(qMax(1, int(viewport()->height() / m_pixelsPerStep)));
    verticalScrollBar()->setSingleStep(qMax(1, int(20 / m_pixelsPerStep)));
    scrollContentTo(top);
    horizontalScrollBar()->setRange(0, int(qMin(overflowWidth, kMaxScrollSteps)));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(20);
}

int PageView::currentPage() const
{
    if (!m_report || m_report->pages.empty())
        return 0;
    // The first page whose bottom (and the gap below it) reaches a quarter
    // down the view.
    return firstPageEndingAt(contentTop() + viewport()->height() / 4.0 - kGap);
}

void PageView::goToPage(int page)
{
    if (!m_report || m_report->pages.empty())
        return;
    page = qBound(0, page, int(m_report->pages.size()) - 1);
    scrollContentTo(pageRect(page).top() - kGap);
    emit currentPageChanged(currentPage());
}

void PageView::setMark(int page, const QRectF& unitsRect)
{
    m_markPage = unitsRect.isEmpty() ? -1 : page;
    m_mark = unitsRect;
    if (m_markPage >= 0) {
        const QRectF r = pageRect(page);
        const double s = scale();
        const double y = r.top() + unitsRect.top() * s;
        const double top = contentTop();
        if (y < top || y > top + viewport()->height() - 40)
            scrollContentTo(y - viewport()->height() / 3);
    }
    viewport()->update();
}

void PageView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    m_pagesDrawn = 0;
    if (!m_report)
        return;
    if (m_report->pages.empty())
        return;
    const QPointF offset(-horizontalScrollBar()->value(), -contentTop());
    const QRectF visible(QPointF(0, 0), viewport()->size());
    for (int i = firstPageEndingAt(-offset.y()); i < int(m_report->pages.size()); ++i) {
        const QRectF r = pageRect(i).translated(offset);
        if (r.top() > visible.bottom())
            break;
        if (!r.intersects(visible))
            continue;
        painter.fillRect(r.translated(3, 3), QColor(0, 0, 0, 90));
        painter.fillRect(r, Qt::white);
        renderPage(painter, *m_report, i, r);
        if (i == m_markPage) {
            const double s = scale();
            const QRectF mark(r.left() + m_mark.left() * s, r.top() + m_mark.top() * s, m_mark.width() * s,
                              m_mark.height() * s);
            painter.fillRect(mark, QColor(255, 255, 0, 110));
        }
        ++m_pagesDrawn;
    }
}

void PageView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void PageView::scrollContentsBy(int, int)
{
    viewport()->update();
    emit currentPageChanged(currentPage());
}

// ---------------------------------------------------------------- PreviewWindow

PreviewWindow::PreviewWindow(PreparedReport report, std::function<PreparedReport(const PageSetup&)> reprepare,
                             QWidget* parent)
    : QDialog(parent), m_report(std::move(report)), m_reprepare(std::move(reprepare))
{
    setWindowTitle(QStringLiteral("Önİzleme"));
    // A dialog of its window, with a maximise and a minimise button: Qt names
    // the window it belongs to (WM_TRANSIENT_FOR, a Wayland parent) for
    // dialogs only, and a tiling desktop (sway) floats it over its window
    // instead of tiling it beside, at half the main window's width.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_toolBar = new QToolBar(this);
    m_toolBar->setIconSize(QSize(20, 20));
    layout->addWidget(m_toolBar);
    m_view = new PageView(this);
    layout->addWidget(m_view, 1);

    // Zoom: a button showing the zoom in force, with its menu.
    m_zoomButton = new QToolButton(m_toolBar);
    m_zoomButton->setToolTip(QStringLiteral("Ölçek"));
    m_zoomButton->setPopupMode(QToolButton::InstantPopup);
    m_zoomButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_zoomMenu = new QMenu(m_zoomButton);
    for (int percent : {200, 150, 100, 75, 50, 25, 10})
        m_zoomMenu->addAction(QStringLiteral("%1%").arg(percent), this, [this, percent] {
            chooseZoom({Zoom::Percent, percent});
        });
    m_zoomMenu->addAction(QStringLiteral("&Sayfa Genişliği"), this, [this] {
        chooseZoom({Zoom::PageWidth, 0});
    });
    m_zoomMenu->addAction(QStringLiteral("&Tam Sayfa"), this, [this] { chooseZoom({Zoom::WholePage, 0}); });
    m_zoomMenu->addAction(QStringLiteral("&İki Sayfa"), this, [this] { chooseZoom({Zoom::TwoPages, 0}); });
    m_zoomButton->setMenu(m_zoomMenu);
    m_toolBar->addWidget(m_zoomButton);

    QStyle* st = style();
    auto add = [this](const QIcon& icon, const QString& hint) {
        QAction* a = m_toolBar->addAction(icon, QString());
        a->setToolTip(hint);
        return a;
    };
    m_open = add(st->standardIcon(QStyle::SP_DialogOpenButton), QStringLiteral("Aç"));
    m_save = add(st->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("Kaydet"));
    m_mail = add(glyphs::envelope(), QStringLiteral("Raporu E-Mail Olarak Gönder"));
    m_print = add(glyphs::printer(), QStringLiteral("Yaz"));
    m_pageSetup = add(glyphs::pageSetup(), QStringLiteral("Sayfa Yapısı"));
    m_find = add(glyphs::findText(), QStringLiteral("Metin Arama"));
    m_close = add(st->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("Kapat"));
    m_help = add(st->standardIcon(QStyle::SP_DialogHelpButton), QStringLiteral("Yardımı Göster"));
    m_help->setVisible(false); // exists, never shown
    m_open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    m_save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    m_print->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    m_find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    m_findNext = new QAction(this);
    m_findNext->setShortcut(QKeySequence(Qt::Key_F3));
    addAction(m_findNext);
    connect(m_findNext, &QAction::triggered, this, errors::reporting([this] { findAgain(); }));

    // Printing and page setup need an installed printer.
    const bool printers = !QPrinterInfo::availablePrinters().isEmpty();
    m_print->setEnabled(printers);
    m_pageSetup->setEnabled(printers);
    connect(m_print, &QAction::triggered, this, errors::reporting([this] { print(); }));
    connect(m_open, &QAction::triggered, this, errors::reporting([this] { openFile(); }));
    connect(m_save, &QAction::triggered, this, errors::reporting([this] { saveFile(); }));
    connect(m_mail, &QAction::triggered, this, errors::reporting([this] { mailReport(); }));
    connect(m_pageSetup, &QAction::triggered, this, errors::reporting([this] { pageSetup(); }));
    connect(m_find, &QAction::triggered, this, errors::reporting([this] { find(); }));
    connect(m_close, &QAction::triggered, this, &QDialog::reject);

    m_view->setReport(&m_report);
    m_view->setZoom(g_lastZoom);
    updateZoomCaption();
    // Maximised; where the window system leaves a window's size to the
    // program (a Wayland compositor need not maximise a window with a parent),
    // nearly the whole screen rather than the toolbar's width.
    if (const QScreen* s = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen()) {
        const QSize area = s->availableGeometry().size();
        resize(area.width() * 9 / 10, area.height() * 9 / 10);
    }
    setWindowState(Qt::WindowMaximized);
    m_view->setFocus();
}

Zoom PreviewWindow::lastZoom()
{
    return g_lastZoom;
}

void PreviewWindow::chooseZoom(Zoom zoom)
{
    g_lastZoom = zoom; // stays for every later preview until the program ends
    m_view->setZoom(zoom);
    updateZoomCaption();
}

void PreviewWindow::updateZoomCaption()
{
    const Zoom z = m_view->zoom();
    switch (z.mode) {
    case Zoom::Percent:
        m_zoomButton->setText(QStringLiteral("%1%").arg(z.percent));
        break;
    case Zoom::PageWidth:
        m_zoomButton->setText(QStringLiteral("Sayfa Genişliği"));
        break;
    case Zoom::WholePage:
        m_zoomButton->setText(QStringLiteral("Tam Sayfa"));
        break;
    case Zoom::TwoPages:
        m_zoomButton->setText(QStringLiteral("İki Sayfa"));
        break;
    }
}

void PreviewWindow::keyPressEvent(QKeyEvent* event)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Escape:
        reject();
        return;
    case Qt::Key_Space:
        m_zoomButton->showMenu();
        return;
    case Qt::Key_PageUp:
        if (ctrl) {
            m_view->goToPage(m_view->currentPage() - 1);
            return;
        }
        break;
    case Qt::Key_PageDown:
        if (ctrl) {
            m_view->goToPage(m_view->currentPage() + 1);
            return;
        }
        break;
    case Qt::Key_Home:
        if (ctrl) {
            m_view->goToPage(0);
            return;
        }
        break;
    case Qt::Key_End:
        if (ctrl) {
            m_view->goToPage(int(m_report.pages.size()) - 1);
            return;
        }
        break;
    default:
        break;
    }
    // Arrows, PgUp and PgDn scroll the pages. The view hands back keys it does
    // not use; those stop here.
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (!m_forwardingToView) {
            m_forwardingToView = true;
            QApplication::sendEvent(m_view, event);
            m_forwardingToView = false;
            return;
        }
        break;
    default:
        break;
    }
    QDialog::keyPressEvent(event);
}

void PreviewWindow::print()
{
    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(printer, m_report.page); // the report asks for its own paper, Letter
    printer.setCopyCount(1);
    printer.setCollateCopies(true);
    // Without a range the dialog refuses every page list.
    printer.setFromTo(1, int(m_report.pages.size()));
    QPrintDialog dialog(&printer, this);
    // The dialog takes any page numbers: pages that the report lacks are left
    // out, and a list naming none of its pages is answered by printReport.
    dialog.setMinMax(1, qMax(kHighestPageNumber, int(m_report.pages.size())));
    // Qt's printer properties always start on the queue's own paper and
    // margins (A4 on most printers here), whatever the printer was set to,
    // while the report goes out on its own: they are not offered, and a tab
    // of the dialog's options says what will be printed on.
    dialog.setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintCurrentPage |
                      QAbstractPrintDialog::PrintCollateCopies);
    auto* paper = new QLabel(paperDescription(m_report.page));
    paper->setObjectName(QStringLiteral("reportPaper"));
    paper->setWindowTitle(QStringLiteral("Kağıt"));
    paper->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    paper->setMargin(8);
    dialog.setOptionTabs({paper});
    if (dialog.exec() != QDialog::Accepted)
        return;
    printReport(m_report, printer, choiceOf(dialog, printer), m_view->currentPage());
}

void PreviewWindow::showReport(PreparedReport report)
{
    m_report = std::move(report);
    m_hitPage = -1;
    m_view->setReport(&m_report);
    m_view->goToPage(0);
}

void PreviewWindow::openFile()
{
    const QString name = prompts().fileName(this, FileUse::Open);
    if (!name.isEmpty())
        showReport(loadReport(name)); // a bad file: the error box names it and why
}

void PreviewWindow::saveFile()
{
    const QString name = prompts().fileName(this, FileUse::Save);
    if (name.isEmpty())
        return;
    if (!isPdfName(name)) {
        saveReport(m_report, name);
        return;
    }
    // A PDF for anyone to read: the printed pages, on the report's paper,
    // written as safely as a prepared report.
    report::saveFile(name, [this](QIODevice& device) { return writePdf(m_report, device); });
}

void PreviewWindow::mailReport()
{
    const QString name = prompts().fileName(this, FileUse::Mail);
    if (name.isEmpty())
        return;
    saveReport(m_report, name);
    // The mail client runs on its own; the preview goes on taking input.
    platform::mailer().send(name, QString(), [](int error) {
        dialogs::show({dialogs::Icon::Stop, QStringLiteral("Hata"),
                       QStringLiteral("Mail Gönderilemedi ") + QString::number(error)});
    });
}

void PreviewWindow::pageSetup()
{
    PageSetup page = m_report.page;
    if (prompts().pageSetup(this, page))
        applyPageSetup(page);
}

void PreviewWindow::applyPageSetup(const PageSetup& page)
{
    if (m_reprepare)
        showReport(m_reprepare(page));
}

void PreviewWindow::find()
{
    const std::optional<QString> text = prompts().findText(this);
    if (!text || text->isEmpty())
        return;
    m_needle = *text;
    m_hitPage = -1;
    findAgain();
}

void PreviewWindow::findAgain()
{
    if (m_needle.isEmpty())
        return;
    std::optional<FindHit> after;
    if (m_hitPage >= 0)
        after = FindHit{m_hitPage, m_hitText, m_hitStart, m_hitLength};
    const std::optional<FindHit> hit = findNext(m_report, m_needle, after);
    if (!hit) {
        QApplication::beep();
        return;
    }
    m_hitPage = hit->page;
    m_hitText = hit->text;
    m_hitStart = hit->start;
    m_hitLength = hit->length;
    showHit();
}

std::optional<FindHit> PreviewWindow::lastHit() const
{
    if (m_hitPage < 0)
        return std::nullopt;
    return FindHit{m_hitPage, m_hitText, m_hitStart, m_hitLength};
}

void PreviewWindow::showHit()
{
    const PreparedText& t = m_report.pages[size_t(m_hitPage)].texts[size_t(m_hitText)];
    TextMeasure measure;
    const double x = t.origin.x() + measure.width(t.text.left(m_hitStart), t.font);
    const double w = measure.width(t.text.mid(m_hitStart, m_hitLength), t.font);
    m_view->setMark(m_hitPage, QRectF(x, t.clip.top(), w, t.clip.height()));
}

// ---------------------------------------------------------------- ProgressWindow

ProgressWindow::ProgressWindow(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Rapor Hazırlanıyor"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    m_label = new QLabel(this);
    layout->addWidget(m_label);
    m_cancel = new QPushButton(QStringLiteral("Vazgeç"), this);
    layout->addWidget(m_cancel, 0, Qt::AlignCenter);
    connect(m_cancel, &QPushButton::clicked, this, &ProgressWindow::reject);
    setFixedSize(260, 90);
}

void ProgressWindow::reject()
{
    m_cancelled = true;
    QDialog::reject();
}

bool ProgressWindow::update(int page)
{
    m_label->setText(QStringLiteral("Hazırlanan Sayfa :  %1").arg(page));
    if (m_cancelled)
        return false;
    if (!isVisible())
        show();
    return !m_cancelled;
}

} // namespace tervalin::report
