#pragma once

#include "db/Connection.h"
#include "report/FrReport.h"

#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <memory>

class QAction;
class QFrame;
class QLabel;
class QToolButton;

namespace tervalin {

namespace db {
class Query;
}
class DataGrid;
class LookupCombo;
class QueryTableModel;
class ShadowLabel;

// The barcode field: its text is not selected when it gets the focus. It
// reports entering and leaving; the keyboard going to a message box, a pop-up
// or another application is neither.
class TEdit : public QLineEdit
{
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

signals:
    void entered();
    void exited();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// The main window "Tervalin Fiyat Kontrolü": the barcode field and the product
// drop-down choose a product, the grid lists its equivalents.
class TFrmMenu : public QWidget
{
    Q_OBJECT
public:
    explicit TFrmMenu(const db::ConnectionSettings& settings, QWidget* parent = nullptr);
    ~TFrmMenu() override;

    // Components
    db::Connection IBDB;
    db::Query* QSTOK = nullptr;
    db::Query* QGEN = nullptr;
    db::Query* QLOAD = nullptr;
    report::FrReport FRDOK;

    // Controls
    QFrame* Bevel1 = nullptr;
    QToolButton* BClose = nullptr;
    QToolButton* BPrint = nullptr;
    QToolButton* RxSpeedButton1 = nullptr;
    QToolButton* BHelp = nullptr;
    QToolButton* BInfo = nullptr;
    QFrame* Bevel2 = nullptr;
    QLabel* Label2 = nullptr;
    TEdit* Edit1 = nullptr;
    QLabel* Label4 = nullptr;
    LookupCombo* DBLCSTOK = nullptr;
    ShadowLabel* RxLabel1 = nullptr;
    DataGrid* DAOGrid1 = nullptr;
    QFrame* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    // On the status line beside the key hints: said once where Caps Lock
    // cannot be held on (a native Wayland desktop).
    QLabel* LCapsLockNote = nullptr;
    QAction* ActionPrint = nullptr;

    // The barcode field's text when it last got the focus.
    QString FEnterText;

    // Handlers
    void FormCreate();
    void FormShow();
    // Opens the product list when it is not open (after a start without the database).
    void EnsureProductList();
    void BCloseClick();
    void BPrintClick();
    void RxSpeedButton1Click();
    void Edit1Enter();
    void Edit1Exit();
    void DBLCSTOKUpdateData(LookupCombo* Sender, bool& Handled);
    void DAOGrid1GetCellParams(int row, int column, QColor& AFont);
    // Keyboard rules, seeing every key before the focused control. Key is a
    // virtual-key code (keys::VirtualKey), in and out: 0 consumes it. Shift
    // holds keys::Modifier bits.
    void FormKeyDown(int& Key, unsigned Shift);
    // Key is a character, in and out: the null character consumes it.
    void FormKeyPress(QChar& Key);
    void DAOGrid1KeyDown(int& Key, unsigned Shift);
    void FormActivate();

    void LoadEquivalents(int code);

    // Places the window in the middle of the desktop.
    void centre();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    // The disclaimer's leftmost place: right of the fields.
    int disclaimerLeftLimit() const;
    bool keyPreview(QWidget* target, QKeyEvent* event);
    bool listKeyPreview(QKeyEvent* event);
    // Makes this window the active one again after the about window or the
    // preview closed.
    void takeKeyboardBack();
    // FormActivate runs at the first activation and when the keyboard comes
    // back from another window of the program, not after a message box or
    // another application.
    bool m_activateOnReturn = true;
    QPointer<QueryTableModel> m_gridModel; // belongs to QLOAD
};

// Start-up of the main window: created (and stored in FrmMenu), connected
// (an error goes to the error box and start-up goes on), centred and shown.
std::unique_ptr<TFrmMenu> StartMainWindow(const db::ConnectionSettings& settings);

} // namespace tervalin
