#include "Renderer.h"

#include "Composer.h"

#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

namespace tervalin::report {

QPageSize pageSizeOf(const PageSetup& page)
{
    if (page.paperCode == 1)
        return QPageSize(QPageSize::Letter);
    return QPageSize(QSizeF(page.widthMm, page.heightMm), QPageSize::Millimeter);
}

namespace {

// At a resolution finer than a unit a box's text insets also take half the
// frame width at each side: text aligned to the left edge moves right by that
// half, text aligned to the right edge moves left by it, centred text stays.
// The prepared text keeps only where its line starts, so its alignment is read
// from that start.
double finerInsetShift(const PreparedText& text)
{
    static TextMeasure* measure = new TextMeasure; // lives as long as the program
    const double half = kFrameWidth / 2;
    if (qAbs(text.origin.x() - (text.clip.left() + kSideInset)) < 1e-6)
        return half;
    const double end = text.origin.x() + measure->width(text.text, text.font);
    if (qAbs(end - (text.clip.right() - kSideInset)) < 1e-3)
        return -half;
    return 0;
}

} // namespace

void renderPage(QPainter& painter, const PreparedReport& report, int pageIndex, const QRectF& paper)
{
    if (pageIndex < 0 || pageIndex >= int(report.pages.size()))
        return;
    const PreparedPage& page = report.pages[size_t(pageIndex)];
    const double scale = paper.width() / report.page.widthUnits(); // device pixels per unit
    auto map = [&](QPointF p) { return QPointF(paper.left() + p.x() * scale, paper.top() + p.y() * scale); };
    // Finer than a unit, the text insets also take half (sides) and a quarter
    // (top) of the 1-unit frame width.
    const bool finer = scale > 1;
    const double extraY = finer ? kFrameWidth / 4 : 0;
    const double dpiY = painter.device()->logicalDpiY();

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (const PreparedLine& line : page.lines) {
        QPen pen(QColor::fromRgb(line.colour));
        pen.setWidthF(qMax(1.0, line.width * scale));
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        painter.drawLine(map(line.from), map(line.to));
    }
    for (const PreparedText& text : page.texts) {
        QFont font(text.font.family);
        // The font's size in device pixels, whatever the device's resolution.
        const double pixels = text.font.pointSize * kUnitsPerPoint * scale;
        font.setPointSizeF(qMax(0.5, pixels * 72.0 / dpiY));
        font.setBold(text.font.bold);
        font.setHintingPreference(QFont::PreferNoHinting);
        painter.setFont(font);
        painter.setPen(QColor::fromRgb(text.colour));
        const QRectF clip(map(text.clip.topLeft()), text.clip.size() * scale);
        painter.setClipRect(clip);
        const QFontMetricsF fm(font, painter.device());
        const QPointF origin = map(text.origin + QPointF(finer ? finerInsetShift(text) : 0, extraY));
        painter.drawText(QPointF(origin.x(), origin.y() + fm.ascent()), text.text);
        painter.setClipping(false);
    }
    painter.restore();
}

bool writePdf(const PreparedReport& report, const QString& path)
{
    QPdfWriter pdf(path);
    pdf.setResolution(600);
    pdf.setPageSize(pageSizeOf(report.page));
    pdf.setPageOrientation(report.page.portrait ? QPageLayout::Portrait : QPageLayout::Landscape);
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    pdf.setCreator(QStringLiteral("Tervalin"));
    QPainter painter;
    if (!painter.begin(&pdf))
        return false;
    for (int i = 0; i < int(report.pages.size()); ++i) {
        if (i > 0)
            pdf.newPage();
        renderPage(painter, report, i, QRectF(QPointF(0, 0), QSizeF(pdf.width(), pdf.height())));
    }
    return painter.end();
}

void printPages(const PreparedReport& report, QPrinter& printer, const std::vector<int>& pages)
{
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer))
        return;
    bool first = true;
    for (int index : pages) {
        if (!first)
            printer.newPage();
        first = false;
        renderPage(painter, report, index, printer.paperRect(QPrinter::DevicePixel));
    }
    painter.end();
}

} // namespace tervalin::report
