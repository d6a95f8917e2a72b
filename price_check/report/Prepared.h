#pragma once

#include "ReportDefinition.h"

#include <QPointF>
#include <QRectF>
#include <QString>

#include <vector>

namespace tervalin::report {

// A text placed on a prepared page, in report units from the paper's top-left
// corner: `origin` is where the text line starts (its top edge); the text is
// cut at `clip`, its box.
struct PreparedText
{
    QString object; // the box's name, e.g. Memo9
    QPointF origin;
    QRectF clip;
    QString text;
    FontSpec font;
    QRgb colour = qRgb(0, 0, 0);
    bool operator==(const PreparedText&) const = default;
};

struct PreparedLine
{
    QString object;
    QPointF from, to;
    double width = 1;
    QRgb colour = qRgb(0, 0, 0);
    bool operator==(const PreparedLine&) const = default;
};

struct PreparedPage
{
    std::vector<PreparedText> texts;
    std::vector<PreparedLine> lines;
    bool operator==(const PreparedPage&) const = default;
};

// A report laid out on its pages, ready to be shown, printed or saved.
struct PreparedReport
{
    QString name;
    PageSetup page;
    std::vector<PreparedPage> pages;
    bool operator==(const PreparedReport&) const = default;
};

} // namespace tervalin::report
