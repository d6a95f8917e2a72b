#include "Renderer.h"

#include "report/Composer.h"

#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QPrinter>
#include <QTextBoundaryFinder>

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

// Draws a text line cut at the box `clip`: the characters wholly inside the
// box as text, the ones the box edge cuts through (and any beyond) as shapes
// only. What the box hides is then missing from the document's text too:
// copying, searching and text extraction find only what the page shows.
void drawCutText(QPainter& painter, const QFont& font, double pixelSize, const QPointF& baseline,
                 const QString& text, const QRectF& clip)
{
    const QFontMetricsF fm(font, painter.device());
    const double slack = 0.01; // device pixels
    if (baseline.x() >= clip.left() - slack &&
        baseline.x() + fm.horizontalAdvance(text) <= clip.right() + slack) {
        painter.drawText(baseline, text); // the whole line fits, as nearly always
        return;
    }
    // Cuts only between whole characters (a letter and its accents together).
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype first = -1, last = 0;
    double firstX = baseline.x();
    for (qsizetype at = 0; at >= 0; at = graphemes.toNextBoundary()) {
        const double x = baseline.x() + fm.horizontalAdvance(text.left(at));
        if (first < 0 && x >= clip.left() - slack) {
            first = at;
            firstX = x;
        }
        if (x <= clip.right() + slack)
            last = at;
    }
    if (first >= 0 && last > first)
        painter.drawText(QPointF(firstX, baseline.y()), text.mid(first, last - first));
    // The cut characters as outlines, drawn at a large size and scaled down
    // so they match the text's size on any device.
    constexpr int kOutlinePixels = 1024;
    QFont outlineFont(font);
    outlineFont.setPixelSize(kOutlinePixels);
    QPainterPath outline;
    const auto addOutline = [&](qsizetype from, qsizetype to) {
        if (to <= from)
            return;
        const double x = fm.horizontalAdvance(text.left(from)) * kOutlinePixels / pixelSize;
        outline.addText(QPointF(x, 0), outlineFont, text.mid(from, to - from));
    };
    if (first < 0) {
        addOutline(0, text.size());
    } else {
        addOutline(0, first);
        addOutline(qMax(first, last), text.size());
    }
    QTransform toDevice;
    toDevice.translate(baseline.x(), baseline.y());
    toDevice.scale(pixelSize / kOutlinePixels, pixelSize / kOutlinePixels);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillPath(toDevice.map(outline), painter.pen().color());
    painter.restore();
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
        drawCutText(painter, font, pixels, QPointF(origin.x(), origin.y() + fm.ascent()), text.text, clip);
        painter.setClipping(false);
    }
    painter.restore();
}

bool writePdf(const PreparedReport& report, QIODevice& device)
{
    QPdfWriter pdf(&device);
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

bool printPages(const PreparedReport& report, QPrinter& printer, const std::vector<int>& pages)
{
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    bool first = true;
    for (int index : pages) {
        if (!first)
            printer.newPage();
        first = false;
        renderPage(painter, report, index, printer.paperRect(QPrinter::DevicePixel));
    }
    return painter.end();
}

} // namespace tervalin::report
