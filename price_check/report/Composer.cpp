/*
 * Lays a report out as pages of positioned texts and lines by walking the data rows once, from
 * first to last. Text widths come from cached font metrics on a fine virtual device, so the layout
 * does not depend on a screen or printer. Each band is printed at a running vertical position, and
 * a new page starts when the next band would cross the bottom margin. Bracketed expressions are
 * filled in while a band prints, so they read the row the data stands on and the page count at
 * that moment.
 */
#include "Composer.h"

#include "core/Formats.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QRegularExpression>

#include <cmath>
#include <unordered_map>

namespace tervalin::report {

namespace {

// Text is measured on a device 16 times finer than a report unit.
constexpr double kOversample = 16;

} // namespace

struct TextMeasure::Impl
{
    QImage device{1, 1, QImage::Format_RGB32};
    std::unordered_map<QString, std::unique_ptr<QFontMetricsF>> metrics;
    Impl()
    {
        // Dots per inch divided by 0.0254 gives dots per metre, the only resolution QImage
        // accepts, rounded to a whole number.
        const int dotsPerMeter = qRound(kUnitsPerInch * kOversample / 0.0254);
        device.setDotsPerMeterX(dotsPerMeter);
        device.setDotsPerMeterY(dotsPerMeter);
    }
};

TextMeasure::TextMeasure() : d(std::make_unique<Impl>()) {}

TextMeasure::~TextMeasure() = default;

double TextMeasure::width(const QString& text, const FontSpec& style)
{
    // The key must hold everything that changes a width: bold 10 point Arial becomes "Arial/10b",
    // the regular face "Arial/10r".
    const QString key = style.family + u'/' + QString::number(style.pointSize) + (style.bold ? u'b' : u'r');
    std::unique_ptr<QFontMetricsF>& m = d->metrics[key];
    if (!m) {
        QFont font(style.family);
        font.setPointSizeF(style.pointSize);
        font.setBold(style.bold);
        // Hinting would fit glyphs to the pixel grid and make widths depend on the resolution. The
        // renderer turns it off too, so drawn text keeps the measured width.
        font.setHintingPreference(QFont::PreferNoHinting);
        m = std::make_unique<QFontMetricsF>(font, &d->device);
    }
    return m->horizontalAdvance(text) / kOversample;
}

// Returns the x where a line of width t starts in a box at boxX. Text wider than its box is not
// shortened, so right-aligned text may start left of the box.
double textStart(const Memo& memo, double boxX, double t)
{
    switch (memo.align) {
    case Align::Left:
        return boxX + kSideInset;
    case Align::Right:
        return boxX + memo.width - kSideInset - t;
    // With width 103 and t 40.5, (103 - 3 - 40.5) / 2 = 29.75 becomes 29. With t 111 the half is
    // -5.5 and becomes -5, not -6.
    case Align::Center:
        // The half is taken in whole units, rounded toward zero.
        return boxX + kSideInset + std::trunc((memo.width - 3 - t) / 2);
    }
    return boxX;
}

namespace {

struct Expression
{
    qsizetype start, length; // of the bracketed text
    QString inner;           // without the brackets
};

// Finds bracketed parts from left to right, without nesting. "A [x] b" gives start 2, length 3,
// inner "x"; "[a[b]c]" gives inner "a[b" and leaves "c]" as plain text. An opening bracket that is
// never closed also stays plain text.
std::vector<Expression> expressionsIn(const QString& text)
{
    std::vector<Expression> out;
    qsizetype from = 0;
    while (true) {
        const qsizetype open = text.indexOf(u'[', from);
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(u']', open + 1);
        if (close < 0)
            break;
        out.push_back({open, close - open + 1, text.mid(open + 1, close - open - 1)});
        from = close + 1;
    }
    return out;
}

QString formatValue(const ReportData& data, int col, ValueFormat format, const QLocale& locale)
{
    const bool isText = data.isText(col);
    switch (format) {
    case ValueFormat::Text: {
        const QVariant v = data.value(col);
        return v.isValid() ? v.toString() : QString();
    }
    case ValueFormat::Amount:
        return formats::amount(data.decimal(col), locale);
    case ValueFormat::Rate:
        return formats::rate(data.decimal(col), locale);
    case ValueFormat::Date: {
        const QVariant v = data.value(col);
        // A zero or empty value prints nothing.
        if (!v.isValid() || (!isText &&
                             (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong ||
                              v.typeId() == QMetaType::Int) &&
                             v.toDouble() == 0.0))
            return {};
        // A text column is printed as it stands, so a text "0" does appear; only numeric zeros are
        // blanked above.
        return isText ? v.toString() : formats::date(v, locale);
    }
    }
    return {};
}

// Good for one run only, since the result is moved out at the end. It keeps references to the
// definition, data and options, which must outlive it.
class Composer
{
public:
    Composer(const ReportDefinition& def, ReportData& data, const ComposeOptions& options)
        : m_def(def), m_data(data), m_options(options)
    {
        m_out.name = def.name;
        m_out.page = def.page;
        m_bottom = def.page.heightUnits() - def.page.bottom;
        m_left = def.page.left;
        m_right = def.page.widthUnits() - def.page.right;
    }

    PreparedReport run()
    {
        const Band* title = band(BandKind::ReportTitle);
        const Band* header = band(BandKind::PageHeader);
        const Band* master = band(BandKind::MasterData);
        const Band* summary = band(BandKind::ReportSummary);

        // The first page is made even when there are no rows, and its bands print before any
        // moveTo, from whatever row the data is on.
        if (!newPage(header, title))
            return cancelled();
        if (master) {
            m_rowColour = qRgb(0, 0, 0);
            const int rows = m_data.rowCount();
            for (int row = 0; row < rows; ++row) {
                // The move comes before the page break, so a header printed for a new page already
                // shows values of the row that follows it.
                m_data.moveTo(row);
                applyRowColour();
                if (!roomFor(*master) && !newPage(header, nullptr))
                    return cancelled();
                printBand(*master);
                // Set only after printing: from here on roomFor may send the next band to a new
                // page.
                m_bandsOnPage = true;
            }
        }
        if (summary) {
            if (!roomFor(*summary) && !newPage(header, nullptr))
                return cancelled();
            printBand(*summary);
        }
        return std::move(m_out);
    }

private:
    // Returns the first band of the kind, or null when the definition has none; further bands of
    // the same kind are not printed.
    const Band* band(BandKind kind) const
    {
        for (const Band& b : m_def.bands)
            if (b.kind == kind)
                return &b;
        return nullptr;
    }

    // A band goes on a new page when it does not fit above the bottom margin,
    // unless the page holds nothing but its header yet: on margins that leave
    // no room for even one band, it goes below the header all the same, one
    // a page, rather than onto a new page forever.
    bool roomFor(const Band& b) const { return m_y + b.height <= m_bottom || !m_bandsOnPage; }

    // Keeps the name and paper but no pages. A completed run has at least one page, so an empty
    // page list marks a cancelled one.
    PreparedReport cancelled()
    {
        m_out.pages.clear();
        return std::move(m_out);
    }

    bool newPage(const Band* header, const Band* title)
    {
        const int number = int(m_out.pages.size()) + 1;
        // Asked before the page is added, with its 1-based number. Without a progress callback the
        // run cannot be cancelled.
        if (m_options.progress && !m_options.progress(number))
            return false;
        // The page must exist before its bands print: printBand writes to the last page, and PAGE#
        // is the number of pages so far.
        m_out.pages.emplace_back();
        m_bandsOnPage = false;
        m_y = m_def.page.top;
        if (title)
            printBand(*title);
        if (header)
            printBand(*header);
        return true;
    }

    void applyRowColour()
    {
        const RowColourRule& rule = m_def.rowColour;
        const int col = m_data.columnIndex(rule.field);
        const QVariant v = col >= 0 ? m_data.value(col) : QVariant();
        // A missing column or an invalid value counts as 0, so the rule still decides the colour.
        m_rowColour = rule.colourFor(v.isValid() ? v.toDouble() : 0.0);
    }

    void printBand(const Band& b)
    {
        PreparedPage& page = m_out.pages.back();
        for (const Memo& memo : b.memos) {
            double x = memo.x;
            // With margins at 50 and 750 and a width of 201, (700 - 201) / 2 = 249.5 is floored to
            // 249, so x is 299.
            if (memo.placement == Placement::CentreBetweenMargins)
                x = m_left + std::floor((m_right - m_left - memo.width) / 2.0);
            else if (memo.placement == Placement::RightAtMargin)
                x = m_right - memo.width;
            const double y = m_y + memo.y;
            const QString text = resolve(memo);
            const double t = m_measure.width(text, memo.font);
            if (!text.isEmpty())
                page.texts.push_back({memo.name, QPointF(textStart(memo, x, t), y + kTopInset),
                                      QRectF(x, y, memo.width, memo.height), text, memo.font,
                                      memo.rowColour ? m_rowColour : memo.colour});
            // Drawn even when the text is empty, so ruled rows keep their line under blank values.
            if (memo.bottomLine)
                page.lines.push_back({memo.name, QPointF(x, y + memo.height),
                                      QPointF(x + memo.width, y + memo.height), kFrameWidth, qRgb(0, 0, 0)});
        }
        for (const Line& line : b.lines)
            page.lines.push_back({line.name, QPointF(line.x, m_y + line.y),
                                  QPointF(line.x + line.width, m_y + line.y), kFrameWidth, line.colour});
        // Moves down by the band's declared height, whatever its contents cover; roomFor tests
        // this same height.
        m_y += b.height;
    }

    QString resolve(const Memo& memo)
    {
        const std::vector<Expression> exprs = expressionsIn(memo.text);
        if (exprs.empty())
            return memo.text;
        QString out;
        qsizetype from = 0;
        for (const Expression& e : exprs) {
            out += QStringView(memo.text).mid(from, e.start - from);
            out += evaluate(memo, e.inner);
            from = e.start + e.length;
        }
        out += QStringView(memo.text).mid(from);
        return out;
    }

    QString evaluate(const Memo& memo, const QString& expr)
    {
        if (expr.trimmed().compare(QLatin1String("PAGE#"), Qt::CaseInsensitive) == 0)
            return QString::number(m_out.pages.size());
        auto cached = m_columns.find(expr);
        // The lookup is done once per distinct expression and reused for later rows, which relies
        // on column positions staying fixed during the run.
        if (cached == m_columns.end()) {
            static const QRegularExpression field(
                QStringLiteral(R"re(^\s*(\w+)\.(?:"([^"]*)"|(\w+))\s*$)re"));
            const QRegularExpressionMatch m = field.match(expr);
            // Stays -1 for a malformed expression or another data set's name, so both end in the
            // same error as an unknown column.
            int index = -1;
            if (m.hasMatch() && m.captured(1).compare(m_data.name(), Qt::CaseInsensitive) == 0)
                index = m_data.columnIndex(m.captured(2).isEmpty() ? m.captured(3) : m.captured(2));
            cached = m_columns.insert(expr, index);
        }
        const int col = *cached;
        // The exception abandons the whole preparation: no partial report is returned, and the
        // data stays on the row it had reached.
        if (col < 0)
            throw ReportError(
                QStringLiteral("Hesaplama Sırasında Hata Oluştu\n%1\n\nRapor : %2\nNesne : %3\n\n"
                               "Tanınmayan Sembol \"%4\"")
                    .arg(memo.text, m_def.name, memo.name, expr));
        return formatValue(m_data, col, memo.format, m_options.locale);
    }

    const ReportDefinition& m_def;
    ReportData& m_data;
    const ComposeOptions& m_options;
    PreparedReport m_out;
    TextMeasure m_measure;
    double m_y = 0;
    double m_bottom = 0, m_left = 0, m_right = 0;
    bool m_bandsOnPage = false; // a data row or the summary is on the current page
    QRgb m_rowColour = qRgb(0, 0, 0);
    QHash<QString, int> m_columns; // field expression -> column
};

} // namespace

PreparedReport compose(const ReportDefinition& definition, ReportData& data, const ComposeOptions& options)
{
    // The definition is never changed: the row colour lives only in the
    // prepared texts, so nothing carries over to the next preparation.
    Composer composer(definition, data, options);
    return composer.run();
}

} // namespace tervalin::report
