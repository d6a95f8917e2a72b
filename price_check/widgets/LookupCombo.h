#pragma once

#include "widgets/DataGrid.h"

#include <QLineEdit>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class QFrame;
class QTableView;
class QToolButton;

namespace tervalin {

class RowSet;

// A lookup drop-down over a list query: its value is a key of the list (or
// null), its text the shown column of that row. The text can only ever be a
// name from the list or empty (nothing can be pasted into it, the X11
// selection included): typed letters search the names from the top
// for the first that begins with the text typed so far (Turkish case rules)
// and take that row, with the untyped rest selected; a letter that matches no
// name is ignored. Delete clears to null. The open list shows the list columns
// with titles; Enter or a click accepts a row, Esc closes it without a change.
//
// The update event (onUpdateData) fires on every assignment by the program,
// changed or not, and when the control loses the focus after the user changed
// it. An assignment made inside the handler does not fire it again.
class LookupCombo : public QLineEdit
{
    Q_OBJECT
public:
    explicit LookupCombo(QWidget* parent = nullptr);
    ~LookupCombo() override;

    void setListSource(RowSet* list, const QString& keyField, const QString& listField,
                       std::vector<GridColumn> listColumns);
    RowSet* listSource() const { return m_list; }
    const QString& keyField() const { return m_keyField; }

    QVariant value() const { return m_value; }
    // Assigns the value as the program does: moves the list to its row, shows
    // its name and fires the update event.
    void setValue(const QVariant& value);
    // Back to no value and no text, without an update event.
    void clearValue();
    // The name of a value whose row the list does not hold (yet).
    void setShownText(const QString& name);

    // Whether the list is being read; while it is not open yet, typed keys
    // are kept for it.
    void setListLoading(bool loading);
    bool waitingForList() const;
    // What was typed while the list was being read, as the control shows it.
    QString keptText() const;

    bool isListOpen() const;
    void openList();
    void closeList();

    QToolButton* editButton() const { return m_button; }
    QTableView* listView() const { return m_view; }

    std::function<void(LookupCombo* sender, bool& handled)> onUpdateData;
    // After an update that failed (at once, or when its answer came): the
    // control takes the focus back, with its text selected.
    void updateFailed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void typeAhead(const QString& prefix);
    void showProgramText(const QString& name);
    // A key that waits for the list; true when it was kept.
    bool keepForList(const QKeyEvent& event);
    void applyKeptKeys();
    void showLoading();
    void takeRow(int row, int selectFrom);
    void acceptListRow();
    void fireUpdate();
    void listReopened();
    QString typedPrefix() const;
    // The first row from the top whose name begins with the prefix, ignoring
    // case by Turkish rules; -1 when none does.
    int findName(const QString& prefix) const;

    RowSet* m_list = nullptr;
    QString m_keyField;
    QString m_listField;
    QVariant m_value;
    bool m_modified = false;
    bool m_inUpdate = false;
    QToolButton* m_button = nullptr;
    QFrame* m_popup = nullptr;
    QTableView* m_view = nullptr;
    QWidget* m_grip = nullptr;
    QPointer<QueryTableModel> m_model; // belongs to the list query
    bool m_loading = false;
    bool m_applyingKept = false;
    std::vector<std::unique_ptr<QKeyEvent>> m_kept;
};

} // namespace tervalin
