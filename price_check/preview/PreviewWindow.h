#pragma once

#include "report/Find.h"
#include "report/Prepared.h"

#include <QAbstractScrollArea>
#include <QDialog>

#include <atomic>
#include <functional>
#include <optional>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QToolBar;
class QToolButton;

namespace tervalin::report {

// How the preview fits the pages: a percentage, the page's width, the whole
// page, or two pages side by side.
struct Zoom
{
    enum Mode { Percent, PageWidth, WholePage, TwoPages } mode = Percent;
    int percent = 100;
    bool operator==(const Zoom&) const = default;
};

// The prepared pages stacked one below the other (or two side by side);
// only the pages in sight are drawn.
class PageView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit PageView(QWidget* parent = nullptr);
    void setReport(const PreparedReport* report);
    void setZoom(Zoom zoom);
    Zoom zoom() const { return m_zoom; }
    // Pixels per report unit at the current zoom.
    double scale() const;
    int currentPage() const; // 0-based: the page at the top of the view
    void goToPage(int page);
    int pagesDrawn() const { return m_pagesDrawn; }
    // Marks a found text; an empty rectangle clears the mark.
    void setMark(int page, const QRectF& unitsRect);

signals:
    void currentPageChanged(int page);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    QRectF pageRect(int page) const; // in content coordinates
    // The first page (of its row) whose bottom is at or below y.
    int firstPageEndingAt(double y) const;
    // The content's top edge in view, in pixels, and scrolling it to y.
    double contentTop() const;
    void scrollContentTo(double y);
    void updateScrollBars();
    const PreparedReport* m_report = nullptr;
    Zoom m_zoom;
    int m_pagesDrawn = 0;
    int m_markPage = -1;
    QRectF m_mark;
    double m_pixelsPerStep = 1; // content pixels a vertical scroll-bar step
};

// What the preview asks the user, in the system's own dialogs. A test puts a
// stand-in that answers in their place (sarkova::StandIn<PreviewPrompts>),
// overriding only the questions it answers.
class PreviewPrompts
{
public:
    // Opening a prepared report, saving one (or a PDF), or the mail's attachment.
    enum class FileUse { Open, Save, Mail };

    virtual ~PreviewPrompts() = default;
    // A file name; empty when cancelled.
    virtual QString fileName(QWidget* parent, FileUse use);
    // The text to find; nothing when cancelled.
    virtual std::optional<QString> findText(QWidget* parent);
    // Paper, orientation and margins; false when cancelled.
    virtual bool pageSetup(QWidget* parent, PageSetup& page);
};

// The modal print preview "Önİzleme". `reprepare` prepares the report again
// on other paper and margins (page setup).
class PreviewWindow : public QDialog
{
    Q_OBJECT
public:
    PreviewWindow(PreparedReport report, std::function<PreparedReport(const PageSetup&)> reprepare,
                  QWidget* parent = nullptr);

    const PreparedReport& report() const { return m_report; }
    PageView* view() const { return m_view; }
    QToolBar* toolBar() const { return m_toolBar; }
    QToolButton* zoomButton() const { return m_zoomButton; }
    QMenu* zoomMenu() const { return m_zoomMenu; }
    QAction* openAction() const { return m_open; }
    QAction* saveAction() const { return m_save; }
    QAction* mailAction() const { return m_mail; }
    QAction* printAction() const { return m_print; }
    QAction* pageSetupAction() const { return m_pageSetup; }
    QAction* findAction() const { return m_find; }
    QAction* closeAction() const { return m_close; }
    QAction* helpAction() const { return m_help; }

    // The zoom last chosen in any preview: later previews open with it.
    static Zoom lastZoom();

    void print();
    void openFile();
    void saveFile();
    void mailReport();
    void pageSetup();
    // Prepares the report again on this paper and these margins; shows page 1.
    void applyPageSetup(const PageSetup& page);
    void find();
    void findAgain();
    std::optional<FindHit> lastHit() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void chooseZoom(Zoom zoom);
    void updateZoomCaption();
    void showReport(PreparedReport report);
    void showHit();

    PreparedReport m_report;
    std::function<PreparedReport(const PageSetup&)> m_reprepare;
    QString m_needle;
    int m_hitPage = -1, m_hitText = 0, m_hitStart = 0, m_hitLength = 0;
    PageView* m_view = nullptr;
    // A scroll key sent on to the view and not used there comes back to this
    // window as the view's parent: it then goes to the dialog, not round again.
    bool m_forwardingToView = false;
    QToolBar* m_toolBar = nullptr;
    QToolButton* m_zoomButton = nullptr;
    QMenu* m_zoomMenu = nullptr;
    QAction *m_open = nullptr, *m_save = nullptr, *m_mail = nullptr, *m_print = nullptr,
            *m_pageSetup = nullptr, *m_find = nullptr, *m_close = nullptr, *m_help = nullptr,
            *m_findNext = nullptr;
};

// "Rapor Hazırlanıyor": the page in preparation and a working cancel button.
class ProgressWindow : public QDialog
{
    Q_OBJECT
public:
    explicit ProgressWindow(QWidget* parent = nullptr);
    // Shows the page number (and the window); false once the user cancelled.
    bool update(int page);
    // Also for the thread that makes the pages.
    bool cancelled() const { return m_cancelled; }
    // Esc and the close box cancel as "Vazgeç" does.
    void reject() override;

private:
    QLabel* m_label = nullptr;
    QPushButton* m_cancel = nullptr;
    std::atomic<bool> m_cancelled{false};
};

} // namespace tervalin::report
