/*
 * Builds the fixed layout of the price list as plain data: four bands, holding boxes whose
 * bracketed texts are expressions still to be evaluated. One helper makes the heading boxes and
 * another the row boxes. Both lists give a column the same x and width, so a column moved in one
 * has to be moved in the other to stay aligned.
 */
#include "ReportDefinition.h"

namespace tervalin::report {

namespace {

// The box ends at 32 + 14 = 46 units, inside the 48 units of the page header band, and its bottom
// line is the underline.
Memo heading(const char* name, int x, int width, const QString& text)
{
    Memo m;
    m.name = QString::fromLatin1(name);
    m.x = x;
    m.y = 32;
    m.width = width;
    m.height = 14;
    m.text = text;
    m.align = Align::Center;
    m.bottomLine = true;
    return m;
}

Memo field(const char* name, int x, int width, const char* column, ValueFormat format, Align align)
{
    Memo m;
    m.name = QString::fromLatin1(name);
    m.x = x;
    m.y = 0;
    m.width = width;
    m.height = 14;
    // STOKADI becomes [QLOAD."STOKADI"], an expression resolved for each row, not the value
    // itself.
    m.text = QStringLiteral("[QLOAD.\"%1\"]").arg(QString::fromLatin1(column));
    m.align = align;
    m.format = format;
    m.rowColour = true;
    return m;
}

} // namespace

RowColourRule equivalentsRowColour()
{
    // A difference of 0.01 makes the row red; 0 or a negative one makes it blue.
    return {QStringLiteral("FARKFIYAT"), qRgb(255, 0, 0), qRgb(0, 0, 255)};
}

ReportDefinition equivalentsReport()
{
    ReportDefinition r;
    r.name = QStringLiteral("FRDOK");
    r.rowColour = equivalentsRowColour();

    Band title{QStringLiteral("ReportTitle1"), BandKind::ReportTitle, 6, {}, {}, {}};

    Band header{QStringLiteral("PageHeader1"), BandKind::PageHeader, 48, {}, {}, {}};
    // Neither this box nor the next sets an x: their placement derives it from the margins.
    Memo memo1;
    memo1.name = QStringLiteral("Memo1");
    memo1.y = 8;
    memo1.width = 240;
    memo1.height = 18;
    memo1.text = QStringLiteral("TERVALIN FİYAT LİSTESİ");
    memo1.font = {QStringLiteral("Arial"), 10, true};
    memo1.align = Align::Center;
    memo1.placement = Placement::CentreBetweenMargins;
    Memo memo2;
    memo2.name = QStringLiteral("Memo2");
    memo2.y = 8;
    memo2.width = 152;
    memo2.height = 14;
    memo2.text = QStringLiteral("Sayfa: [PAGE#]   ");
    memo2.align = Align::Right;
    memo2.placement = Placement::RightAtMargin;
    header.memos = {memo1,
                    memo2,
                    heading("Memo5", 56, 81, QStringLiteral("Barkod")),
                    heading("Memo4", 141, 164, QStringLiteral("Ürün Adı")),
                    heading("Memo23", 309, 61, QStringLiteral("Zam Tarihi")),
                    heading("Memo6", 374, 77, QStringLiteral("Prk. Fiyatı")),
                    heading("Memo7", 454, 77, QStringLiteral("İskontolu Fiyat")),
                    heading("Memo18", 534, 77, QStringLiteral("Ödenen Fiyat")),
                    heading("Memo8", 614, 77, QStringLiteral("Fiyat Farkı")),
                    heading("Memo3", 695, 59, QStringLiteral("Kamu Isk%"))};

    Band data{QStringLiteral("MasterData1"), BandKind::MasterData, 17, QStringLiteral("QLOAD"), {}, {}};
    // The columns run from 56 to 695 + 59 = 754 units, short of the default right margin at 779 -
    // 20 = 759.
    data.memos = {field("Memo10", 56, 81, "BARKOD1", ValueFormat::Text, Align::Left),
                  field("Memo9", 141, 164, "STOKADI", ValueFormat::Text, Align::Left),
                  field("Memo24", 309, 61, "ZAMTAR", ValueFormat::Date, Align::Right),
                  field("Memo11", 374, 77, "PRKFIYAT", ValueFormat::Amount, Align::Right),
                  field("Memo17", 454, 77, "ISKFIYAT", ValueFormat::Amount, Align::Right),
                  field("Memo13", 534, 77, "ODEFIYAT", ValueFormat::Amount, Align::Right),
                  field("Memo14", 614, 77, "FARKFIYAT", ValueFormat::Amount, Align::Right),
                  field("Memo12", 695, 59, "KAMUISK", ValueFormat::Rate, Align::Right)};

    Band summary{QStringLiteral("ReportSummary1"), BandKind::ReportSummary, 14, {}, {}, {}};
    // Starts level with the first column and ends at 56 + 696 = 752.
    summary.lines = {{QStringLiteral("Line1"), 56, 4, 696, qRgb(0, 0, 0)}};

    r.bands = {title, header, data, summary};
    return r;
}

} // namespace tervalin::report
