#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QPointer>
#include <QTableView>

#include <functional>
#include <vector>

namespace tervalin {

class RowSet;

// One column of a data grid: the query's column, its title, width in pixels
// and how its values are shown.
struct GridColumn
{
    enum class Format { Default, Amount };
    QString field;
    QString title;
    int width = 64;
    Format format = Format::Default;
};

// A read-only table model over a set of rows (the price list's query). The
// grid and the rows share one current row: moving either moves the other. The
// model belongs to its rows and is deleted with them, so a view never reads
// rows that are gone: it is left with an empty model instead.
class QueryTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    QueryTableModel(RowSet& query, std::vector<GridColumn> columns);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    const std::vector<GridColumn>& columns() const { return m_columns; }
    RowSet& query() const { return m_query; }

    // Asked for the text colour of every data cell as it is drawn, with the row
    // being drawn.
    std::function<void(int row, int column, QColor& font)> cellParams;

    // While one lives, a close of the query and the open that follows it are
    // one change for the views: they are reset once, when it goes, whether the
    // open succeeded or not. Only for an open that runs no events meanwhile
    // (a view would draw the old rows' places without their values).
    class Replacing
    {
    public:
        explicit Replacing(QueryTableModel& model);
        ~Replacing();
        Replacing(const Replacing&) = delete;
        Replacing& operator=(const Replacing&) = delete;

    private:
        QueryTableModel& m_model;
    };
    bool replacing() const { return m_replacing; }

private:
    void reset();
    void mapFields();

    RowSet& m_query;
    std::vector<GridColumn> m_columns;
    std::vector<int> m_fieldIndex; // query column of each grid column, -1 when missing or closed
    // The query's column names last seen open, and the grid's columns in them.
    std::vector<QString> m_mappedNames;
    std::vector<int> m_mappedIndex;
    int m_indicatorRow = -1;
    bool m_replacing = false;
    bool m_resetBegun = false;
};

// The data grid: titles, a narrow indicator column marking the current row,
// column and row lines, whole-row selection, resizable columns, Tab kept
// inside the grid (with rows or none), no editing, no search by typed letters.
// The current row is drawn in the selection colours only while the grid has
// the focus; otherwise every row shows its own text colour.
class DataGrid : public QTableView
{
    Q_OBJECT
public:
    explicit DataGrid(QWidget* parent = nullptr);
    void setQueryModel(QueryTableModel* model);
    QueryTableModel* queryModel() const { return m_model; }

    void keyboardSearch(const QString& search) override;

protected:
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void followQuery(int row);
    void followReset(int row);
    QPointer<QueryTableModel> m_model;
    bool m_syncing = false;
};

} // namespace tervalin
