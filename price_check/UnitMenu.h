#pragma once

#include "FrReport.h"
#include "core/ConnectionSettings.h"
#include "core/ListAttempts.h"
#include "core/PriceCatalogue.h"
#include "core/ScanBurst.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QFrame;
class QLabel;
class QToolButton;

namespace tervalin {

class DataGrid;
class LookupCombo;
class QueryTableModel;
class ShadowLabel;
class WaitPanel;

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
    using PasswordSource = std::function<std::optional<QString>(const QString& userName)>;
    // How the window starts.
    struct Start
    {
        // Asked at every attach (the keyring); none means the settings' password.
        PasswordSource passwordSource;
        // The product list is read from the window's creation on, beside the
        // window's building and attach, rather than from its first showing.
        bool productListAtOnce = false;
    };
    // The program's start for these settings: on a local file the product
    // list at once. On a server it waits for the window's attach: a Firebird 3
    // server made one of two attaches begun together wait about a second.
    static Start startFor(const ConnectionSettings& settings, PasswordSource passwordSource = {});

    explicit TFrmMenu(const ConnectionSettings& settings, QWidget* parent = nullptr);
    TFrmMenu(const ConnectionSettings& settings, Start start, QWidget* parent = nullptr);
    ~TFrmMenu() override;

    // Components
    // What the window shows: the product list, the equivalents of the chosen
    // product, and the lookups behind them.
    PriceCatalogue& catalogue() const { return *m_catalogue; }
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
    // Shown over the window while it waits for the price database.
    WaitPanel* Waiting = nullptr;

    // The barcode field's text when it last got the focus.
    QString FEnterText;

    // Handlers
    void FormCreate();
    void FormShow();
    // Starts reading the product list when it is neither open nor being read
    // (after a start without the database, or a read that failed).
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

    // Whether the window waits for the price database, or has keys typed
    // meanwhile still to replay.
    bool waitsForDatabase() const;

    // Places the window in the middle of the desktop.
    void centre();
    // Centres and shows the window; on a server once the attach at start is
    // answered (its box, when it failed, comes first).
    void showWhenAttached();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    // The disclaimer's leftmost place: right of the fields.
    int disclaimerLeftLimit() const;
    // The window's look at every event of the application (eventFilter).
    bool previewEvent(QObject* watched, QEvent* event);
    bool keyPreview(QWidget* target, QKeyEvent* event);
    bool listKeyPreview(QKeyEvent* event);
    // Where a scan would be lost (the drop-down, its open list, the grid),
    // typed characters are held back until it is clear whether they are a
    // scanner's burst; true when the key was taken.
    bool watchForScan(QWidget* target, QKeyEvent* event);
    void releaseHeldKeys();
    // The held characters and the end key as F6 followed by the code would be.
    void startScan(const QKeyEvent& end);
    // Keys typed while the window waited for the database, replayed in order.
    bool mayReplay() const;
    void replayTypedAhead();
    void deliver(QWidget* target, QKeyEvent& event);
    // After a lookup that failed: nothing on the screen belongs to the
    // previous box any more.
    void forgetShownProduct();
    // Makes this window the active one again after the about window or the
    // preview closed.
    void takeKeyboardBack();
    // FormActivate runs at the first activation and when the keyboard comes
    // back from another window of the program, not after a message box or
    // another application.
    bool m_activateOnReturn = true;
    std::unique_ptr<PriceCatalogue> m_catalogue;
    QPointer<QueryTableModel> m_gridModel; // belongs to the equivalents' rows
    // The barcode lookup of the field's text failed with an error: the same
    // text counts as new when the field is left again.
    bool m_lookupFailed = false;
    // The lookup's preparation got no answer while a scan was typed: that
    // scan's answer.
    std::exception_ptr m_unansweredLookup;
    // The attach at start failed (its box said why): the first showing does
    // not ask again.
    bool m_productListLater = false;
    // When a failed product list is read again, and whether its failure is told.
    ListAttempts m_listAttempts;
    void listFailed(std::exception_ptr error);
    // Sends a request to the catalogue; while its answer is on its way the
    // window waits (Waiting).
    void ask(const CatalogueRequest& request);
    // Every answer of the catalogue: the second half of the handler that asked.
    void answered(const CatalogueAnswer& answer);
    void AttachAnswered(const CatalogueAnswer& answer);
    void ScanAnswered(const CatalogueAnswer& answer);
    void EquivalentsAnswered(const CatalogueAnswer& answer);
    // The chosen product's equivalents in the grid, its name and barcode in
    // the fields (DBLCSTOKUpdateData, once the rows are at hand).
    void ShowChosenProduct(int code);
    // Requests that came while one was pending, sent after its answer.
    std::deque<CatalogueRequest> m_queued;
    // A showing came while a request was pending (the attach at start): the
    // product list follows the answer.
    bool m_showWhenAnswered = false;
    bool m_showWhenAttached = false;
    // Shown: the scan's statement is prepared after the next paint.
    bool m_prepareScan = false;
    // The product of the scan in hand, whose equivalents came with its
    // lookup; 0 outside a scan.
    int m_scannedCode = 0;

    struct HeldKey
    {
        QPointer<QWidget> target;
        std::unique_ptr<QKeyEvent> event;
    };
    QElapsedTimer m_clock;
    keys::ScanBurst m_burst;
    std::vector<HeldKey> m_held;
    QTimer m_holdTimer;
    std::deque<std::unique_ptr<QKeyEvent>> m_typedAhead;
    const QKeyEvent* m_delivering = nullptr; // a held key handed on by the window itself
    const QKeyEvent* m_replayed = nullptr;   // a key typed during a wait, replayed
    bool m_replaying = false;
};

// Start-up of the main window: created (and stored in FrmMenu), connected
// (an error goes to the error box and start-up goes on), centred and shown.
// The password source, when given, is asked at every attach (the keyring).
std::unique_ptr<TFrmMenu> StartMainWindow(const ConnectionSettings& settings,
                                          TFrmMenu::PasswordSource passwordSource = {});

} // namespace tervalin
