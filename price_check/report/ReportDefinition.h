#pragma once

#include <QColor>
#include <QString>

#include <vector>

namespace tervalin::report {

// Report units: 1 unit = 1.015/93 inch.
inline constexpr double kUnitsPerInch = 93.0 / 1.015;
inline constexpr double kUnitsPerMm = kUnitsPerInch / 25.4;
inline constexpr double kUnitsPerPoint = kUnitsPerInch / 72.0;

struct FontSpec
{
    QString family = QStringLiteral("Arial");
    double pointSize = 8;
    bool bold = false;
    bool operator==(const FontSpec&) const = default;
};

enum class Align { Left, Right, Center };
enum class ValueFormat { Text, Amount, Rate, Date };
// Where the box's x comes from: its own, or placed against the margins in force
// each time the report is prepared.
enum class Placement { Fixed, CentreBetweenMargins, RightAtMargin };

struct Memo
{
    QString name;
    int x = 0, y = 0, width = 0, height = 0;
    QString text; // may hold expressions in brackets: [PAGE#], [QLOAD."STOKADI"]
    FontSpec font;
    QRgb colour = qRgb(0, 0, 0);
    Align align = Align::Left;
    bool bottomLine = false; // a frame line along the bottom edge
    ValueFormat format = ValueFormat::Text;
    Placement placement = Placement::Fixed;
    bool rowColour = false; // takes the row colour rule's colour
};

struct Line
{
    QString name;
    int x = 0, y = 0, width = 0;
    QRgb colour = qRgb(0, 0, 0);
};

enum class BandKind { ReportTitle, PageHeader, MasterData, ReportSummary };

struct Band
{
    QString name;
    BandKind kind;
    int height = 0;
    QString dataSet; // MasterData: the data set it reads
    std::vector<Memo> memos;
    std::vector<Line> lines;
};

struct PageSetup
{
    int paperCode = 1; // Windows paper code: 1 is Letter
    double widthMm = 215.9;
    double heightMm = 279.4;
    bool portrait = true;
    int left = 50, top = 20, right = 20, bottom = 20; // units
    bool operator==(const PageSetup&) const = default;

    int widthUnits() const { return qRound((portrait ? widthMm : heightMm) * kUnitsPerMm); }
    int heightUnits() const { return qRound((portrait ? heightMm : widthMm) * kUnitsPerMm); }
    // The margins leave some of the paper between them, each way.
    bool marginsFit() const
    {
        return left >= 0 && top >= 0 && right >= 0 && bottom >= 0 && qint64(left) + right < widthUnits() &&
               qint64(top) + bottom < heightUnits();
    }
};

// Each data row takes one of two colours by one column's value: above zero
// the first, anything else (zero, negative, empty) the second. The price
// grid on screen colours its rows by the same rule.
struct RowColourRule
{
    QString field;
    QRgb above = qRgb(0, 0, 0);
    QRgb otherwise = qRgb(0, 0, 0);
    bool operator==(const RowColourRule&) const = default;

    // An empty value counts as zero.
    QRgb colourFor(double value) const { return value > 0.0 ? above : otherwise; }
};

struct ReportDefinition
{
    QString name;
    PageSetup page;
    std::vector<Band> bands;
    // Memos marked rowColour take this rule's colour for their row.
    RowColourRule rowColour;
};

// Equivalents whose patient pays a price difference are red, the others blue.
RowColourRule equivalentsRowColour();

// The equivalent-price list: title and page number, eight underlined headings,
// one line per equivalent in the row colour, a closing rule.
ReportDefinition equivalentsReport();

// Text inset of every box: 2 units at the sides, 1 at the top; a box's frame
// is 1 unit wide, drawn or not.
inline constexpr double kSideInset = 2;
inline constexpr double kTopInset = 1;
inline constexpr double kFrameWidth = 1;

} // namespace tervalin::report
