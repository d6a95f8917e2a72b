/*
 * Draws its text twice, the second pass one pixel further right and down, and reports a size that
 * holds both.
 */
#include "ShadowLabel.h"

#include <QPainter>

namespace tervalin {

ShadowLabel::ShadowLabel(QWidget* parent) : QWidget(parent)
{
    // Clicks go to the widget beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ShadowLabel::setText(const QString& text)
{
    m_text = text;
    // The size hint depends on the text, so the layout must ask again.
    updateGeometry();
    update();
}

void ShadowLabel::setTextColor(const QColor& c)
{
    m_textColor = c;
    update();
}

void ShadowLabel::setShadowColor(const QColor& c)
{
    m_shadowColor = c;
    update();
}

QSize ShadowLabel::sizeHint() const
{
    const QFontMetrics fm(font());
    // Only "\r\n" breaks a line. An empty text still gives one empty line, so the height never
    // drops to nothing.
    const QStringList lines = m_text.split(QStringLiteral("\r\n"));
    int w = 0;
    for (const QString& line : lines)
        w = qMax(w, fm.horizontalAdvance(line));
    // The extra pixel holds the offset pass: two lines of 15 need 31.
    return {w + 1, int(lines.size()) * fm.height() + 1};
}

void ShadowLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(font());
    const QFontMetrics fm(font());
    const QStringList lines = m_text.split(QStringLiteral("\r\n"));
    for (int pass = 0; pass < 2; ++pass) {
        // The shadow first, one pixel up and to the left, then the text.
        const int offset = pass == 0 ? 0 : 1;
        p.setPen(pass == 0 ? m_shadowColor : m_textColor);
        int y = offset + fm.ascent();
        for (const QString& line : lines) {
            p.drawText(offset, y, line);
            y += fm.height();
        }
    }
}

} // namespace tervalin
