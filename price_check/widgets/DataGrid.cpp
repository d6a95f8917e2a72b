#include "DataGrid.h"

#include "WindowFont.h"
#include "core/Formats.h"
#include "core/RowSet.h"

#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleOptionViewItem>

namespace tervalin {

using sarkova::windowFont;

QueryTableModel::QueryTableModel(RowSet& query, std::vector<GridColumn> columns)
    : QAbstractTableModel(&query), m_query(query), m_columns(std::move(columns))
{
    connect(&m_query, &RowSet::opened, this, &QueryTableModel::reset);
    connect(&m_query, &RowSet::closed, this, &QueryTableModel::reset);
    connect(&m_query, &RowSet::currentRowChanged, this, [this](int row) {
        const int old = m_indicatorRow;
        if (m_replacing || row == old)
            return; // the reset of an open marked it already
        m_indicatorRow = row;
        if (old >= 0 && old < rowCount())
            emit headerDataChanged(Qt::Vertical, old, old);
        if (row >= 0)
            emit headerDataChanged(Qt::Vertical, row, row);
    });
    reset();
}

void QueryTableModel::reset()
{
    if (m_replacing) {
        if (!m_resetBegun)
            beginResetModel();
        m_resetBegun = true;
        mapFields();
        return;
    }
    beginResetModel();
    mapFields();
    m_indicatorRow = m_query.currentRow();
    endResetModel();
}

QueryTableModel::Replacing::Replacing(QueryTableModel& model) : m_model(model)
{
    m_model.m_replacing = true;
}

QueryTableModel::Replacing::~Replacing()
{
    m_model.m_replacing = false;
    if (!m_model.m_resetBegun)
        return;
    m_model.m_resetBegun = false;
    m_model.mapFields();
    m_model.m_indicatorRow = m_model.m_query.currentRow();
    m_model.endResetModel();
}

void QueryTableModel::mapFields()
{
    m_fieldIndex.assign(m_columns.size(), -1);
    if (!m_query.isOpen())
        return;
    // A statement opened again brings the same columns: their names are
    // matched against the grid's only when they changed.
    const int count = m_query.columnCount();
    bool same = int(m_mappedNames.size()) == count;
    for (int i = 0; same && i < count; ++i)
        same = m_query.columnName(i) == m_mappedNames[size_t(i)];
    if (!same) {
        m_mappedNames.clear();
        for (int i = 0; i < count; ++i)
            m_mappedNames.push_back(m_query.columnName(i));
        m_mappedIndex.clear();
        for (const GridColumn& c : m_columns)
            m_mappedIndex.push_back(m_query.fieldIndex(c.field));
    }
    m_fieldIndex = m_mappedIndex;
}

int QueryTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_query.isOpen() ? 0 : m_query.recordCount();
}

int QueryTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant QueryTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int field = m_fieldIndex[size_t(index.column())];
    const GridColumn& column = m_columns[size_t(index.column())];
    switch (role) {
    case Qt::DisplayRole: {
        if (field < 0)
            return {};
        const int row = index.row();
        // An empty number reads as 0.
        if (column.format == GridColumn::Format::Amount)
            return formats::amount(m_query.asDecimal(row, field));
        const QVariant v = m_query.value(row, field);
        if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
            return formats::date(v);
        if (v.typeId() == QMetaType::Double)
            return QLocale().toString(v.toDouble());
        return v.toString();
    }
    case Qt::TextAlignmentRole: {
        if (field < 0)
            return {};
        return int((m_query.isNumber(field) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    case Qt::ForegroundRole: {
        if (!cellParams)
            return {};
        QColor font = QApplication::palette().color(QPalette::WindowText);
        cellParams(index.row(), index.column(), font);
        return font;
    }
    default:
        return {};
    }
}

QVariant QueryTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= int(m_columns.size()))
            return {};
        if (role == Qt::DisplayRole)
            return m_columns[size_t(section)].title;
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        return {};
    }
    if (role == Qt::UserRole)
        return section == m_indicatorRow;
    return {};
}

namespace {

// A scroll bar measured once: a view and each of its headers lay themselves
// out after every reset of the model and ask both of their scroll bars for
// their size each time, and each answer builds a style option and asks the
// style again. A change of the style, the font or the screen measures again.
class MeasuredScrollBar : public QScrollBar
{
public:
    using QScrollBar::QScrollBar;
    QSize sizeHint() const override
    {
        if (!m_hint.isValid())
            m_hint = QScrollBar::sizeHint();
        return m_hint;
    }

protected:
    bool event(QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::StyleChange:
        case QEvent::FontChange:
        case QEvent::ScreenChangeInternal:
            m_hint = QSize();
            break;
        default:
            break;
        }
        return QScrollBar::event(event);
    }

private:
    mutable QSize m_hint;
};

// The narrow indicator column: a triangle marks the current row. Its width is
// fixed, so a reset never measures every row's header.
class IndicatorHeader : public QHeaderView
{
public:
    explicit IndicatorHeader(QWidget* parent) : QHeaderView(Qt::Vertical, parent)
    {
        setVerticalScrollBar(new MeasuredScrollBar(Qt::Vertical, this));
        setHorizontalScrollBar(new MeasuredScrollBar(Qt::Horizontal, this));
    }
    QSize sizeHint() const override { return {12, 17}; }

protected:
    QSize sectionSizeFromContents(int) const override { return {12, 17}; }
    // Its sections are drawn alike, selected or not: a new selection (every
    // scan) repaints nothing here.
    QRegion visualRegionForSelection(const QItemSelection&) const override { return {}; }
    void paintSection(QPainter* p, const QRect& rect, int section) const override
    {
        p->fillRect(rect, palette().color(QPalette::Button));
        p->setPen(palette().color(QPalette::Mid));
        p->drawLine(rect.bottomLeft(), rect.bottomRight());
        p->drawLine(rect.topRight(), rect.bottomRight());
        if (model() && model()->headerData(section, Qt::Vertical, Qt::UserRole).toBool()) {
            const QPointF c = QRectF(rect).center();
            const QPointF tri[] = {{c.x() - 2, c.y() - 4}, {c.x() + 2.5, c.y()}, {c.x() - 2, c.y() + 4}};
            p->setPen(Qt::NoPen);
            p->setBrush(palette().color(QPalette::WindowText));
            p->drawPolygon(tri, 3);
        }
    }
};

// Column titles measured once: a view asks its header for its size after every
// reset of the model, and measuring the titles again would shape their text
// on every scan. A title, the font or the style changing measures again.
class TitleHeader : public QHeaderView
{
public:
    explicit TitleHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
    {
        setVerticalScrollBar(new MeasuredScrollBar(Qt::Vertical, this));
        setHorizontalScrollBar(new MeasuredScrollBar(Qt::Horizontal, this));
    }

    void setModel(QAbstractItemModel* model) override
    {
        m_sizes.clear();
        QHeaderView::setModel(model);
    }

protected:
    QSize sectionSizeFromContents(int section) const override
    {
        const QString title = model() ? model()->headerData(section, orientation()).toString() : QString();
        if (section >= 0 && size_t(section) < m_sizes.size() && m_sizes[size_t(section)].title == title)
            return m_sizes[size_t(section)].size;
        const QSize size = QHeaderView::sectionSizeFromContents(section);
        if (section >= 0) {
            if (size_t(section) >= m_sizes.size())
                m_sizes.resize(size_t(section) + 1);
            m_sizes[size_t(section)] = {title, size};
        }
        return size;
    }
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            m_sizes.clear();
        QHeaderView::changeEvent(event);
    }

private:
    struct Measured
    {
        QString title;
        QSize size;
    };
    mutable std::vector<Measured> m_sizes;
};

// Draws the selected cells as selected only while their view has the focus;
// otherwise as any other cell, in the cell's own text colour.
class FocusedSelectionStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element == PE_PanelItemViewRow || element == PE_PanelItemViewItem) {
            if (const auto* item = unfocused(option, widget)) {
                QStyleOptionViewItem plain(*item);
                plain.state &= ~(State_Selected | State_HasFocus);
                QProxyStyle::drawPrimitive(element, &plain, painter, widget);
                return;
            }
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        if (element == CE_ItemViewItem) {
            if (const auto* item = unfocused(option, widget)) {
                QStyleOptionViewItem plain(*item);
                plain.state &= ~(State_Selected | State_HasFocus);
                QProxyStyle::drawControl(element, &plain, painter, widget);
                return;
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

private:
    static const QStyleOptionViewItem* unfocused(const QStyleOption* option, const QWidget* widget)
    {
        if (!widget || widget->hasFocus() || !(option->state & (State_Selected | State_HasFocus)))
            return nullptr;
        return qstyleoption_cast<const QStyleOptionViewItem*>(option);
    }
};

} // namespace

DataGrid::DataGrid(QWidget* parent) : QTableView(parent)
{
    setVerticalHeader(new IndicatorHeader(this));
    setHorizontalHeader(new TitleHeader(this));
    setVerticalScrollBar(new MeasuredScrollBar(Qt::Vertical, this));
    setHorizontalScrollBar(new MeasuredScrollBar(Qt::Horizontal, this));
    auto* style = new FocusedSelectionStyle;
    style->setParent(this);
    setStyle(style);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setTabKeyNavigation(true);
    setShowGrid(true);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setFont(windowFont(11, true));
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->setStretchLastSection(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(17);
    verticalHeader()->setMinimumSectionSize(17);
    verticalHeader()->setFixedWidth(12);
    verticalHeader()->setHighlightSections(false);
    setFont(windowFont(11, true));
}

void DataGrid::setQueryModel(QueryTableModel* model)
{
    m_model = model;
    setModel(model);
    for (size_t i = 0; i < model->columns().size(); ++i)
        setColumnWidth(int(i), model->columns()[i].width);
    // Whatever reaches the query goes with the model.
    RowSet& query = model->query();
    connect(model, &QAbstractItemModel::modelReset, this,
            [this, &query] { followReset(query.currentRow()); });
    connect(&query, &RowSet::currentRowChanged, this, &DataGrid::followQuery);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, model,
            [this, &query](const QModelIndex& current) {
                if (!m_syncing && current.isValid())
                    query.setCurrentRow(current.row());
            });
}

void DataGrid::followQuery(int row)
{
    if (!m_model || m_model->replacing())
        return; // the model's reset follows
    const QModelIndex current = selectionModel()->currentIndex();
    if (row >= 0 && current.isValid() && current.row() == row && selectionModel()->isRowSelected(row))
        return; // already there: the query's open moves it once, then says so
    m_syncing = true;
    if (row >= 0 && row < m_model->rowCount()) {
        const QModelIndex index = m_model->index(row, qMax(0, currentIndex().column()));
        // A new current index is scrolled to by the view itself (its
        // auto-scroll), an unchanged one here.
        const bool scrolls = hasAutoScroll() && selectionModel()->currentIndex() != index;
        selectionModel()->setCurrentIndex(index,
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        if (!scrolls)
            scrollTo(index);
    } else {
        selectionModel()->clear();
    }
    m_syncing = false;
}

void DataGrid::followReset(int row)
{
    // After a reset the grid is painted anew, whole: the view's own updates
    // of the old and the new current cell would be work for nothing (a third
    // of the window's part of a scan). An assistive technology that follows
    // the current cell is told as ever.
    if (QAccessible::isActive() || !m_model || m_model->replacing() || row < 0 ||
        row >= m_model->rowCount()) {
        followQuery(row);
        return;
    }
    const QModelIndex index = m_model->index(row, qMax(0, currentIndex().column()));
    {
        const QSignalBlocker quiet(selectionModel());
        selectionModel()->setCurrentIndex(index,
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    scrollTo(index);
    viewport()->update();
}

void DataGrid::keyboardSearch(const QString&)
{
    // Typed letters do not move the current row.
}

bool DataGrid::focusNextPrevChild(bool next)
{
    // Tab and Shift+Tab move between the cells and never leave the grid, even
    // when it has no rows.
    if (!tabKeyNavigation())
        return QTableView::focusNextPrevChild(next);
    QKeyEvent tab(QEvent::KeyPress, next ? Qt::Key_Tab : Qt::Key_Backtab, Qt::NoModifier);
    keyPressEvent(&tab);
    return true;
}

void DataGrid::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    viewport()->update(); // the current row takes the selection colours
}

void DataGrid::focusOutEvent(QFocusEvent* event)
{
    QTableView::focusOutEvent(event);
    viewport()->update();
}

} // namespace tervalin
