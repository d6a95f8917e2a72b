/*
 * Draws a set of small icons and one logo in code with QPainter, so none of them is loaded from an
 * image file. Most functions hand a lambda to the shared helper, which prepares a transparent,
 * smoothed canvas and returns it as a pixmap to be wrapped in an icon. Two go their own way: one
 * reduces its picture to a fixed palette, the other paints an opaque banner. Nothing is cached, so
 * every call draws again. Within a picture later shapes cover earlier ones, so the order of the
 * drawing calls is part of the design.
 */
#include "Glyphs.h"

#include <QPainter>
#include <QPainterPath>

namespace tervalin::glyphs {
namespace {

// Coordinates in the lambdas are pixels of a w by h canvas. Many end in .5 because a pen of width
// 1 is centred on its line: at 1.5 it covers exactly 1 to 2, one sharp pixel, while smoothing
// would spread it over two at a whole number.
template <class Draw> QPixmap paint(int w, int h, Draw draw)
{
    QPixmap pm(w, h);
    // A new pixmap's contents are undefined, so without this the corners around the shape could
    // show garbage.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    return pm;
}

} // namespace

QIcon power()
{
    return QIcon(paint(22, 22, [](QPainter& p) {
        p.setBrush(QColor(200, 0, 0));
        p.setPen(QPen(QColor(120, 0, 0), 1));
        p.drawRoundedRect(QRectF(1.5, 1.5, 19, 19), 3, 3);
        QPen white(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap);
        p.setPen(white);
        p.setBrush(Qt::NoBrush);
        // Angles are in sixteenths of a degree, counter-clockwise from three o'clock: from 120
        // through 300 degrees ends at 420, that is 60, leaving a gap from 60 to 120 at the top for
        // the upright stroke.
        p.drawArc(QRectF(5.5, 6, 11, 11), 120 * 16, 300 * 16);
        p.drawLine(QPointF(11, 4.5), QPointF(11, 11));
    }));
}

QIcon printer()
{
    return QIcon(paint(22, 22, [](QPainter& p) {
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(6.5, 2.5, 9, 7)); // paper in
        p.setBrush(QColor(160, 160, 160));
        // Covers the lower end of the sheet above it, so that sheet seems to go in; the next sheet
        // is drawn after the body and seems to come out.
        p.drawRoundedRect(QRectF(1.5, 8.5, 19, 8), 1.5, 1.5); // body
        p.setBrush(Qt::white);
        p.drawRect(QRectF(5.5, 13.5, 11, 7)); // paper out
        p.setPen(QPen(QColor(90, 90, 90), 1));
        p.drawLine(QPointF(7.5, 16), QPointF(14.5, 16));
        p.drawLine(QPointF(7.5, 18), QPointF(13, 18));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 170, 0));
        p.drawEllipse(QPointF(17.5, 11), 1, 1);
    }));
}

QIcon pages()
{
    auto draw = [](QColor ink, QColor paper) {
        return paint(16, 16, [=](QPainter& p) {
            p.setPen(QPen(ink, 1));
            p.setBrush(paper);
            // The three sheets go from back to front, each further left and lower, and each fill
            // hides part of the one behind. The text lines fit only the front one.
            p.drawRect(QRectF(4.5, 0.5, 10, 12));
            p.drawRect(QRectF(2.5, 1.5 + 1, 10, 12));
            p.drawRect(QRectF(0.5, 3.5, 10, 12));
            for (int y = 6; y <= 13; y += 2)
                p.drawLine(QPointF(2.5, y + 0.5), QPointF(8.5, y + 0.5));
        });
    };
    QIcon icon(draw(QColor(0, 0, 128), Qt::white));
    // The greyed pages are supplied here; for an icon without a disabled pixmap Qt derives one
    // from the normal picture.
    icon.addPixmap(draw(QColor(128, 128, 128), QColor(224, 224, 224)), QIcon::Disabled);
    return icon;
}

QIcon question()
{
    return QIcon(paint(22, 22, [](QPainter& p) {
        p.setPen(QPen(QColor(0, 0, 160), 1));
        p.setBrush(QColor(255, 255, 200));
        p.drawEllipse(QRectF(1.5, 1.5, 19, 19));
        QFont f(QStringLiteral("Arial"));
        // A size in pixels, not points, keeps the sign fitted to the disc whatever the screen's
        // resolution.
        f.setPixelSize(15);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRectF(1, 1, 20, 20), Qt::AlignCenter, QStringLiteral("?"));
    }));
}

QIcon cubes()
{
    return QIcon(paint(22, 22, [](QPainter& p) {
        const QColor colours[] = {QColor(220, 0, 0), QColor(0, 160, 0), QColor(0, 0, 220)};
        const QPointF at[] = {{2, 10}, {11, 10}, {6.5, 2}};
        for (int i = 0; i < 3; ++i) {
            p.setPen(QPen(Qt::black, 1));
            p.setBrush(colours[i]);
            p.drawRect(QRectF(at[i], QSizeF(8.5, 8.5)));
        }
    }));
}

QIcon magnifier()
{
    return QIcon(paint(12, 12, [](QPainter& p) {
        p.setPen(QPen(Qt::black, 1.4));
        p.setBrush(QColor(210, 230, 255));
        p.drawEllipse(QRectF(1, 1, 6.5, 6.5));
        p.setPen(QPen(Qt::black, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(7.2, 7.2), QPointF(10.5, 10.5));
    }));
}

// The picture is painted in full colour first, since QPainter cannot paint on an indexed image,
// then copied pixel by pixel to the nearest palette entry.
QIcon flask()
{
    QImage img(32, 32, QImage::Format_Indexed8);
    // Sixteen colours, as the icon's format demands.
    const QRgb palette[16] = {
        qRgba(0, 0, 0, 0),   qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),
        qRgb(128, 128, 0),   qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128),
        qRgb(192, 192, 192), qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),
        qRgb(255, 255, 0),   qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(255, 255, 255)};
    img.setColorTable(QList<QRgb>(std::begin(palette), std::end(palette)));
    // Here 0 is a palette index, the transparent entry; pixels skipped by the copy below keep it.
    img.fill(0);
    QImage rgb(32, 32, QImage::Format_ARGB32);
    rgb.fill(Qt::transparent);
    {
        // Smoothing is left off, so edges stay hard and the colours used are all exact palette
        // entries. The inner scope ends painting before the pixels are read.
        QPainter p(&rgb);
        QPainterPath glass;
        glass.moveTo(12, 2);
        glass.lineTo(20, 2);
        glass.lineTo(20, 12);
        glass.lineTo(29, 28);
        glass.lineTo(29, 30);
        glass.lineTo(3, 30);
        glass.lineTo(3, 28);
        glass.lineTo(12, 12);
        glass.closeSubpath();
        p.fillPath(glass, QColor(255, 255, 255));
        QPainterPath liquid;
        liquid.moveTo(8, 20);
        liquid.lineTo(24, 20);
        liquid.lineTo(29, 28);
        liquid.lineTo(29, 30);
        liquid.lineTo(3, 30);
        liquid.lineTo(3, 28);
        liquid.closeSubpath();
        p.fillPath(liquid, QColor(0, 0, 255));
        // The outline follows both fills, or the liquid would cover its lower part.
        p.setPen(QPen(QColor(0, 0, 0), 1));
        p.drawPath(glass);
        p.fillRect(QRect(10, 1, 12, 2), QColor(128, 128, 128));
    }
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const QRgb c = rgb.pixel(x, y);
            if (qAlpha(c) < 128)
                continue;
            // The search starts at 1 because entry 0 is also black in its RGB parts and would turn
            // black outlines into holes. The rim's grey (128, 128, 128) is 192 away from entry 8
            // and 0 from entry 9, so 9 is stored.
            int best = 1, bestDist = INT_MAX;
            for (int i = 1; i < 16; ++i) {
                const int d = qAbs(qRed(c) - qRed(palette[i])) + qAbs(qGreen(c) - qGreen(palette[i])) +
                              qAbs(qBlue(c) - qBlue(palette[i]));
                if (d < bestDist) {
                    bestDist = d;
                    best = i;
                }
            }
            img.setPixel(x, y, uint(best));
        }
    return QIcon(QPixmap::fromImage(img));
}

QPixmap makerLogo()
{
    QImage img(200, 83, QImage::Format_RGB888);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient band(0, 0, 200, 0);
        // The gradient runs over x from 0 to 200, the image's width; a change of width has to
        // change both.
        band.setColorAt(0, QColor(0, 51, 153));
        band.setColorAt(1, QColor(0, 153, 204));
        p.fillRect(QRect(0, 0, 200, 83), band);
        // A green cross in a white disc: a pharmacy's sign.
        p.setBrush(Qt::white);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(38, 41.5), 30, 30);
        p.setBrush(QColor(0, 150, 70));
        // Both bars are centred on the disc's centre (38, 41.5): 32 + 12 / 2 = 38 and 22 + 39 / 2
        // = 41.5.
        p.drawRect(QRectF(32, 22, 12, 39));
        p.drawRect(QRectF(18.5, 35.5, 39, 12));
        QFont f(QStringLiteral("Arial"));
        f.setPixelSize(22);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRect(74, 14, 124, 34), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("SARKOVA"));
        f.setPixelSize(12);
        f.setBold(false);
        // The painter holds its own copy of the font, so the changed size and weight count only
        // once set again.
        p.setFont(f);
        p.drawText(QRect(76, 48, 122, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Eczane Yazılımları"));
    }
    return QPixmap::fromImage(img);
}

QIcon envelope()
{
    return QIcon(paint(20, 20, [](QPainter& p) {
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(10.5, 0.5, 8, 10)); // the attached page
        p.setPen(QPen(QColor(90, 90, 90), 1));
        for (double y : {3.0, 5.0, 7.0})
            p.drawLine(QPointF(12.5, y), QPointF(16.5, y));
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(QColor(250, 235, 180));
        // Hides the page's lower part, so the page seems to stick out from behind.
        p.drawRect(QRectF(0.5, 6.5, 15, 11));                                               // envelope
        p.drawPolyline(QPolygonF({QPointF(0.5, 6.5), QPointF(8, 13), QPointF(15.5, 6.5)})); // flap
    }));
}

QIcon pageSetup()
{
    return QIcon(paint(20, 20, [](QPainter& p) {
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3.5, 0.5, 12, 16)); // the sheet
        QPen margin(QColor(0, 0, 220), 1, Qt::DotLine);
        p.setPen(margin);
        p.setBrush(Qt::NoBrush);
        // Two pixels inside the sheet on every side, so it has to move with the sheet.
        p.drawRect(QRectF(5.5, 2.5, 8, 12)); // its margins
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(QColor(240, 210, 90));
        p.drawRect(QRectF(0.5, 16.5, 19, 3)); // ruler
        for (double x : {3.5, 7.5, 11.5, 15.5})
            p.drawLine(QPointF(x, 16.5), QPointF(x, 18));
    }));
}

QIcon findText()
{
    return QIcon(paint(20, 20, [](QPainter& p) {
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(0.5, 0.5, 12, 16)); // the page
        p.setPen(QPen(QColor(90, 90, 90), 1));
        for (double y : {3.5, 5.5, 7.5, 9.5, 11.5})
            p.drawLine(QPointF(2.5, y), QPointF(10.5, y));
        p.setPen(QPen(Qt::black, 1.6));
        // Partly transparent, so the page's lines show through the lens.
        p.setBrush(QColor(200, 230, 255, 200));
        p.drawEllipse(QPointF(12, 11), 4, 4); // lens
        p.setPen(QPen(QColor(120, 70, 20), 2.4, Qt::SolidLine, Qt::RoundCap));
        // Starts on the lens's rim: 4 along the diagonal from (12, 11) is about (14.8, 13.8).
        p.drawLine(QPointF(14.8, 13.8), QPointF(18.5, 17.5)); // handle
    }));
}

} // namespace tervalin::glyphs
