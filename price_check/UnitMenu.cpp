#include "UnitMenu.h"

#include "Application.h"
#include "Service.h"
#include "UnitAbout.h"
#include "UnitGenel.h"
#include "core/BarcodeSync.h"
#include "core/ErrorReports.h"
#include "core/Errors.h"
#include "core/Formats.h"
#include "core/Gs1.h"
#include "db/FirebirdCatalogue.h"
#include "platform/Keyboard.h"
#include "report/ReportDefinition.h"
#include "widgets/DataGrid.h"
#include "widgets/Glyphs.h"
#include "widgets/LookupCombo.h"
#include "widgets/ShadowLabel.h"
#include "widgets/WaitPanel.h"

#include <QAction>
#include <QFocusEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QScreen>
#include <QToolButton>

namespace tervalin {

namespace {

// Design size of the client area at 96 dots per inch.
constexpr int kClientWidth = 828;
constexpr int kClientHeight = 404;
constexpr int kToolbarHeight = 50;
constexpr int kHeaderHeight = 74;
constexpr int kStatusHeight = 25;
// The disclaimer keeps its distance from the right edge, and never comes
// nearer the barcode field and the drop-down than this.
constexpr int kDisclaimerRightGap = kClientWidth - 518;
constexpr int kDisclaimerFieldGap = 8;

const QString kDisclaimer = QStringLiteral("Eczacı İskonto Oranı %3,5 Olarak Hesaplanmıştır.\r\n"
                                           "Programdaki Veriler Bilgi Amaçlıdır. İlaç Fiyatlarındaki\r\n"
                                           "Değişikliklerden ve Kanuni Değişiklilerden Dolayı\r\n"
                                           "Oluşabilecek Hatalardan Sarkova Ltd.Şti. \r\n"
                                           "Sorumlu Tutulamaz.");

const QString kCapsLockNote =
    QStringLiteral("Bu masaüstünde Caps Lock açık tutulamıyor: büyük/küçük harfi barkod "
                   "okuyucunun kendi Caps Lock ayarı belirler.");

// True when the text holds nothing but spaces and control characters (a
// scanner's stray line end, say): such a field looks nothing up.
bool isBlank(const QString& s)
{
    for (QChar c : s)
        if (c.unicode() > u' ')
            return false;
    return true;
}

bool isLeaveOrEnter(const QFocusEvent* e)
{
    // Losing the keyboard to a message box, a pop-up or another application is
    // not leaving the control.
    return e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason;
}

QToolButton* speedButton(QWidget* parent, const QString& caption, const QString& hint, const QIcon& icon,
                         int left, QSize iconSize = QSize(22, 22))
{
    auto* b = new QToolButton(parent);
    b->setText(caption);
    b->setToolTip(hint);
    b->setIcon(icon);
    b->setIconSize(iconSize);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setGeometry(left, 5, 65, 40);
    return b;
}

} // namespace

void TEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    deselect();
    if (isLeaveOrEnter(event))
        emit entered();
}

void TEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (isLeaveOrEnter(event))
        emit exited();
}

void TEdit::keyPressEvent(QKeyEvent* event)
{
    // A scanner typing a 2-D code sends its group separator as Ctrl+] (or as
    // the character itself); the line edit would drop a control character.
    const bool ctrlBracket =
        event->key() == Qt::Key_BracketRight && (event->modifiers() & Qt::ControlModifier);
    if (ctrlBracket || event->text() == QString(gs1::kGroupSeparator)) {
        insert(QString(gs1::kGroupSeparator));
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TFrmMenu::listFailed(std::exception_ptr error)
{
    // Told each time, and read again at the next showing or scan; a server
    // that turns the list's attachment away is said once and asked again at
    // most once a minute.
    QString text;
    try {
        std::rethrow_exception(error);
    } catch (const Error& e) {
        text = e.message();
    } catch (...) {
    }
    if (m_listAttempts.failed(m_clock.elapsed(), text, m_catalogue->productListRefused()))
        errors::report(error);
}

TFrmMenu::Start TFrmMenu::startFor(const ConnectionSettings& settings, PasswordSource passwordSource)
{
    return Start{std::move(passwordSource), !db::isRemoteName(settings.databaseName)};
}

TFrmMenu::TFrmMenu(const ConnectionSettings& settings, QWidget* parent) : TFrmMenu(settings, Start{}, parent)
{
}

TFrmMenu::TFrmMenu(const ConnectionSettings& settings, Start start, QWidget* parent)
    : QWidget(parent), m_burst([this] { return m_clock.elapsed(); })
{
    m_clock.start();
    setObjectName(QStringLiteral("FrmMenu"));
    setWindowTitle(QStringLiteral("Tervalin Fiyat Kontrolü"));
    setWindowIcon(glyphs::flask());
    setFont(windowFont());
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    resize(kClientWidth, kClientHeight);

    if (CatalogueSource* standIn = sarkova::ServiceSlot<CatalogueSource>::standIn())
        m_catalogue = standIn->make(settings);
    else
        m_catalogue = std::make_unique<db::FirebirdCatalogue>(settings, std::move(start.passwordSource));
    m_catalogue->onProductListFailed = [this](std::exception_ptr error) { listFailed(error); };
    m_catalogue->onAnswer = [this](const CatalogueAnswer& answer) { errors::run([&] { answered(answer); }); };
    connect(&m_catalogue->productList(), &RowSet::opened, this, [this] { m_listAttempts.succeeded(); });
    // On a local file the list's own thread reads (and sorts) it while the
    // window is built and attaches: the list is in about as soon as the
    // client library alone would have read it.
    if (start.productListAtOnce)
        m_catalogue->startProductList();

    buildLayout();
    connect(m_catalogue.get(), &PriceCatalogue::productListLoadingChanged, DBLCSTOK,
            &LookupCombo::setListLoading);
    DBLCSTOK->setListLoading(m_catalogue->productListLoading());

    Waiting = new WaitPanel(this);
    Waiting->keyTyped = [this](const QKeyEvent& key) { m_typedAhead.emplace_back(key.clone()); };
    Waiting->onGiveUp = [this] { m_catalogue->cancel(); };
    connect(Waiting, &WaitPanel::finished, this, errors::reporting([this] { replayTypedAhead(); }));

    m_holdTimer.setSingleShot(true);
    connect(&m_holdTimer, &QTimer::timeout, this, errors::reporting([this] {
        if (m_burst.expired())
            releaseHeldKeys();
        else if (m_burst.held() > 0)
            m_holdTimer.start(10);
    }));
}

TFrmMenu::~TFrmMenu()
{
    // A window still shown is hidden first, while everything its controls
    // read is there. Then the catalogue closes (its rows take the models over
    // them along), at most a moment's wait on a server that does not answer.
    hide();
    Waiting->onGiveUp = nullptr;
    m_catalogue->onAnswer = nullptr;
    m_catalogue->stopProductList();
    m_catalogue.reset();
}

void TFrmMenu::buildLayout()
{
    Bevel1 = new QFrame(this);
    Bevel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    BClose = speedButton(this, QStringLiteral("Kapa&t"), QStringLiteral("Kapat (Esc)"), glyphs::power(), 5);
    BClose->setObjectName(QStringLiteral("BClose"));
    BPrint =
        speedButton(this, QStringLiteral("Yazdır"), QStringLiteral("Yazdır (F10)"), glyphs::printer(), 70);
    BPrint->setObjectName(QStringLiteral("BPrint"));
    RxSpeedButton1 = speedButton(this, QStringLiteral("Hakkında"), QStringLiteral("Program Hakkında"),
                                 glyphs::pages(), 135, QSize(16, 16));
    RxSpeedButton1->setObjectName(QStringLiteral("RxSpeedButton1"));
    BHelp =
        speedButton(this, QStringLiteral("Yardım"), QStringLiteral("Yardım (F1)"), glyphs::question(), 342);
    BHelp->setObjectName(QStringLiteral("BHelp"));
    BHelp->hide();
    BInfo = speedButton(this, QStringLiteral("Detay"), QStringLiteral("Detay (F7)"), glyphs::cubes(), 407);
    BInfo->setObjectName(QStringLiteral("BInfo"));
    BInfo->hide();
    // Every handler's error goes to the box as a value (errors::reporting):
    // none is thrown into the toolkit's frames.
    connect(BClose, &QToolButton::clicked, this, errors::reporting([this] { BCloseClick(); }));
    connect(BPrint, &QToolButton::clicked, this, errors::reporting([this] { BPrintClick(); }));
    connect(RxSpeedButton1, &QToolButton::clicked, this,
            errors::reporting([this] { RxSpeedButton1Click(); }));

    Bevel2 = new QFrame(this);
    Bevel2->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    const QFont bold = windowFont(11, true);
    Label2 = new QLabel(QStringLiteral("Barkod"), this);
    Label2->setFont(bold);
    Label2->move(6, 69);
    Label2->adjustSize();
    Edit1 = new TEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setFont(bold);
    Edit1->setMaxLength(13);
    Edit1->setGeometry(63, 61, 138, 21);
    connect(Edit1, &TEdit::entered, this, errors::reporting([this] { Edit1Enter(); }));
    connect(Edit1, &TEdit::exited, this, errors::reporting([this] { Edit1Exit(); }));
    // A medicine box's 2-D code is longer than a barcode: taken whole while it
    // is being typed, 13 characters of any other text.
    connect(Edit1, &QLineEdit::textChanged, this,
            [this](const QString& text) { Edit1->setMaxLength(gs1::fieldLimit(text)); });
    Label4 = new QLabel(QStringLiteral("Ürün Adı"), this);
    Label4->setFont(bold);
    Label4->move(6, 93);
    Label4->adjustSize();
    DBLCSTOK = new LookupCombo(this);
    DBLCSTOK->setObjectName(QStringLiteral("DBLCSTOK"));
    DBLCSTOK->setFont(bold);
    DBLCSTOK->setGeometry(63, 85, 325, 21);
    DBLCSTOK->setListSource(
        &m_catalogue->productList(), fields::Code, fields::Name,
        {{fields::Name, QStringLiteral("ÜRÜN ADI"), 100}, {fields::Barcode1, QStringLiteral("BARKOD"), 100}});
    DBLCSTOK->onUpdateData = [this](LookupCombo* sender, bool& handled) {
        DBLCSTOKUpdateData(sender, handled);
    };

    RxLabel1 = new ShadowLabel(this);
    RxLabel1->setObjectName(QStringLiteral("RxLabel1"));
    RxLabel1->setFont(bold);
    RxLabel1->setText(kDisclaimer);
    RxLabel1->setTextColor(QColor(255, 0, 0));
    RxLabel1->setShadowColor(palette().color(QPalette::Highlight));
    RxLabel1->resize(RxLabel1->sizeHint());
    // Narrower than the fields and the whole disclaimer side by side, the
    // window would paint the notice over the fields or cut it off.
    setMinimumWidth(disclaimerLeftLimit() + RxLabel1->width() +
                    qMax(0, kDisclaimerRightGap - RxLabel1->width()));

    DAOGrid1 = new DataGrid(this);
    DAOGrid1->setObjectName(QStringLiteral("DAOGrid1"));
    using F = GridColumn::Format;
    m_gridModel =
        new QueryTableModel(m_catalogue->equivalents(),
                            {{fields::Name, QStringLiteral("Ürün Adı"), 281, F::Default},
                             {fields::RetailPrice, QStringLiteral("Prk.Fiyat"), 90, F::Amount},
                             {fields::PriceDate, QStringLiteral("Zam Tarihi"), 79, F::Default},
                             {fields::DiscountedPrice, QStringLiteral("İskontolu Fiyat"), 90, F::Amount},
                             {fields::PaidPrice, QStringLiteral("Ödenen Fiyat"), 90, F::Amount},
                             {fields::Difference, QStringLiteral("Fiyat Farkı"), 90, F::Amount},
                             {fields::PublicDiscount, QStringLiteral("Kamu Isk %"), 69, F::Amount}});
    m_gridModel->cellParams = [this](int row, int column, QColor& font) {
        DAOGrid1GetCellParams(row, column, font);
    };
    DAOGrid1->setQueryModel(m_gridModel);

    Panel1 = new QFrame(this);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setFocusPolicy(Qt::NoFocus);
    Label1 = new QLabel(QStringLiteral("F6-Bul,   Esc-Kapat,   F10-Yazdır"), Panel1);
    Label1->setFont(windowFont(13, true));
    QPalette blue = Label1->palette();
    blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
    blue.setColor(QPalette::ButtonText, QColor(0, 0, 255));
    Label1->setPalette(blue);
    Label1->setForegroundRole(QPalette::WindowText);
    Label1->move(4, 4);
    Label1->adjustSize();
    LCapsLockNote = new QLabel(Panel1);
    LCapsLockNote->setObjectName(QStringLiteral("LCapsLockNote"));
    LCapsLockNote->setFont(windowFont(10));
    LCapsLockNote->setWordWrap(true);
    LCapsLockNote->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    LCapsLockNote->hide();

    // Focus order: barcode field, product drop-down, grid, and round again.
    setTabOrder(Edit1, DBLCSTOK);
    setTabOrder(DBLCSTOK, DAOGrid1);
    Edit1->setFocus();

    // Of the function keys only F10 acts through the action list; the others
    // reach the focused control unchanged.
    ActionPrint = new QAction(this);
    ActionPrint->setObjectName(QStringLiteral("ActionPrint"));
    ActionPrint->setShortcut(Qt::Key_F10);
    ActionPrint->setShortcutContext(Qt::WindowShortcut);
    connect(ActionPrint, &QAction::triggered, this, errors::reporting([this] { BPrintClick(); }));
    addAction(ActionPrint);

    Bevel1->lower();
    Bevel2->lower();

    // Key preview: the window's rules see each key before the focused control.
    qApp->installEventFilter(this);
}

void TFrmMenu::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    const int h = height();
    Bevel1->setGeometry(0, 0, w, kToolbarHeight);
    Bevel2->setGeometry(0, kToolbarHeight, w, kHeaderHeight);
    RxLabel1->move(qMax(w - kDisclaimerRightGap, disclaimerLeftLimit()), 55);
    const int gridTop = kToolbarHeight + kHeaderHeight;
    DAOGrid1->setGeometry(0, gridTop, w, qMax(0, h - gridTop - kStatusHeight));
    Panel1->setGeometry(0, h - kStatusHeight, w, kStatusHeight);
    const int noteLeft = Label1->x() + Label1->width() + 12;
    LCapsLockNote->setGeometry(noteLeft, 0, qMax(0, w - noteLeft - 4), kStatusHeight);
}

int TFrmMenu::disclaimerLeftLimit() const
{
    return qMax(Edit1->geometry().right(), DBLCSTOK->geometry().right()) + 1 + kDisclaimerFieldGap;
}

void TFrmMenu::centre()
{
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s)
        return;
    const QRect desktop = s->geometry();
    // Before the first showing the frame is not known: the design's frame is
    // 8 pixels wider and 34 higher than the client area.
    QSize outer = frameGeometry().size();
    if (!testAttribute(Qt::WA_WState_Created) || outer == size())
        outer = size() + QSize(8, 34);
    move(desktop.x() + qMax(0, (desktop.width() - outer.width()) / 2),
         desktop.y() + qMax(0, (desktop.height() - outer.height()) / 2));
}

void TFrmMenu::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    errors::run([this] { FormShow(); });
}

void TFrmMenu::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    if (isActiveWindow()) {
        if (m_activateOnReturn)
            FormActivate();
        m_activateOnReturn = false;
        // Keys kept through a wait that ended under a box go on now, once the
        // focus is back in its control.
        if (!m_typedAhead.empty())
            QMetaObject::invokeMethod(this, errors::reporting([this] { replayTypedAhead(); }),
                                      Qt::QueuedConnection);
        return;
    }
    // The window that takes the keyboard is already the active one; none means
    // another application.
    const QWidget* now = QApplication::activeWindow();
    m_activateOnReturn =
        now && now != this && !qobject_cast<const QMessageBox*>(now) && now->windowType() != Qt::Popup;
}

namespace {

int virtualKey(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_CapsLock:
        return keys::VkCapital;
    case Qt::Key_Escape:
        return keys::VkEscape;
    case Qt::Key_Up:
        return keys::VkUp;
    case Qt::Key_Down:
        return keys::VkDown;
    case Qt::Key_F6:
        return keys::VkF6;
    default:
        return -1;
    }
}

unsigned modifierBits(Qt::KeyboardModifiers m)
{
    return (m & Qt::ShiftModifier ? keys::Shift : 0u) | (m & Qt::ControlModifier ? keys::Ctrl : 0u) |
           (m & Qt::AltModifier ? keys::Alt : 0u);
}

} // namespace

bool TFrmMenu::keyPreview(QWidget* target, QKeyEvent* event)
{
    const unsigned shift = modifierBits(event->modifiers());
    int key = virtualKey(event->key());
    if (key >= 0) {
        FormKeyDown(key, shift);
        if (key == 0)
            return true;
        if (target == DAOGrid1) {
            DAOGrid1KeyDown(key, shift);
            if (key == 0)
                return true;
        }
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !(shift & (keys::Ctrl | keys::Alt))) {
        QChar ch(u'\r');
        FormKeyPress(ch);
        if (ch.isNull())
            return true;
    }
    return false;
}

bool TFrmMenu::listKeyPreview(QKeyEvent* event)
{
    // The open list keeps Esc, Enter, Up, Down and the letters; Caps Lock and
    // F6 are the window's.
    int key = virtualKey(event->key());
    if (key != keys::VkCapital && key != keys::VkF6)
        return false;
    FormKeyDown(key, modifierBits(event->modifiers()));
    return key == 0 || event->key() == Qt::Key_F6;
}

bool TFrmMenu::eventFilter(QObject* watched, QEvent* event)
{
    bool taken = false;
    errors::run([&] { taken = previewEvent(watched, event); });
    return taken;
}

bool TFrmMenu::previewEvent(QObject* watched, QEvent* event)
{
    const bool press = event->type() == QEvent::KeyPress;
    if ((press || event->type() == QEvent::KeyRelease) && watched->isWidgetType()) {
        auto* target = static_cast<QWidget*>(watched);
        // A key travels from the focused control up to its parents; the window
        // looks at it once, on its way to the focused control.
        QWidget* focus = QApplication::focusWidget();
        if (target != focus && (focus || target != this))
            return false;
        const QWidget* window = target->window();
        // A pop-up of one of the window's controls, such as the drop-down's list.
        const bool ownPopup = window != this && window->windowType() == Qt::Popup && window->parentWidget() &&
                              window->parentWidget()->window() == this;
        if (window != this && !ownPopup)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // Keys typed while the window waited come first, in their order.
        if (press && key != m_delivering && key != m_replayed && (!m_typedAhead.empty() || m_replaying)) {
            m_typedAhead.emplace_back(key->clone());
            return true;
        }
        if (press && watchForScan(target, key))
            return true;
        if (!press) {
            // X unlocks Caps Lock when the key comes up, if it was locked when
            // the key went down: switched back on once the release is in.
            if (key->key() == Qt::Key_CapsLock && !key->isAutoRepeat())
                ForceCapsLock();
            return false;
        }
        return ownPopup ? listKeyPreview(key) : keyPreview(target, key);
    }
    return false;
}

void TFrmMenu::FormCreate()
{
    FEnterText.clear();
    if (m_catalogue->attached())
        return;
    if (!m_catalogue->productListLoading()) {
        ask(CatalogueRequest::of(CatalogueRequest::Kind::Attach));
        return;
    }
    // The product list is already on its way (a local file, whose attach is
    // answered at once): while the window attaches, a failure of the list
    // waits. When the window's attach fails too, its box says it all and the
    // list is given up (read again at the showing).
    std::exception_ptr listFailure;
    m_catalogue->onProductListFailed = [&listFailure](std::exception_ptr error) { listFailure = error; };
    {
        const auto restore = qScopeGuard([this] {
            m_catalogue->onProductListFailed = [this](std::exception_ptr error) { listFailed(error); };
        });
        ask(CatalogueRequest::of(CatalogueRequest::Kind::Attach));
    }
    if (listFailure && m_catalogue->attached())
        listFailed(listFailure);
}

void TFrmMenu::AttachAnswered(const CatalogueAnswer& answer)
{
    if (!answer.error)
        return;
    m_catalogue->stopProductList();
    if (givenUp(answer.error))
        return; // given up with Esc: nothing to tell, the showing reads the list
    // The box says why the database cannot be reached; the showing does not
    // ask again (a second box for the same cause, or another attach limit on
    // a server that does not answer): the product list waits for the first
    // scan (EnsureProductList).
    if (!std::exchange(m_showWhenAnswered, false))
        m_productListLater = true;
    errors::report(answer.error);
}

void TFrmMenu::showWhenAttached()
{
    if (m_catalogue->pending()) {
        m_showWhenAttached = true;
        return;
    }
    centre();
    show();
}

void TFrmMenu::ask(const CatalogueRequest& request)
{
    if (m_catalogue->pending()) {
        m_queued.push_back(request);
        return;
    }
    m_catalogue->send(request);
    if (m_catalogue->pending())
        Waiting->begin();
}

bool TFrmMenu::waitsForDatabase() const
{
    return Waiting->waiting() || m_catalogue->pending() || !m_typedAhead.empty() || m_replaying;
}

void TFrmMenu::answered(const CatalogueAnswer& answer)
{
    // The wait is over before the answer is applied: its boxes open as ever.
    Waiting->end();
    const auto next = qScopeGuard([this] {
        if (m_catalogue->pending())
            return;
        if (!m_queued.empty()) {
            const CatalogueRequest request = m_queued.front();
            m_queued.pop_front();
            ask(request);
        } else if (std::exchange(m_showWhenAnswered, false)) {
            FormShow();
        }
    });
    switch (answer.request.kind) {
    case CatalogueRequest::Kind::Attach:
        AttachAnswered(answer);
        if (std::exchange(m_showWhenAttached, false))
            showWhenAttached();
        break;
    case CatalogueRequest::Kind::PrepareLookup:
        // A failure is the next scan's to report. A scan typed during this
        // wait has waited its limit already: a server that did not answer is
        // its answer, not another attach's wait.
        if (unanswered(answer.error) && !m_typedAhead.empty())
            m_unansweredLookup = answer.error;
        break;
    case CatalogueRequest::Kind::Scan:
        ScanAnswered(answer);
        break;
    case CatalogueRequest::Kind::Equivalents:
        EquivalentsAnswered(answer);
        break;
    }
}

void TFrmMenu::FormShow()
{
    if (m_productListLater) {
        m_productListLater = false;
        return;
    }
    if (m_catalogue->pending()) {
        // The attach at start is under way: the product list follows its
        // answer (a Firebird 3 server made one of two attaches begun together
        // wait about a second).
        m_showWhenAnswered = true;
        return;
    }
    // The product list is read again at every showing, in the background: the
    // window is shown and answers scans at once, the drop-down says that its
    // list is on its way and keeps what is typed into it. A list already
    // there stays until the new one is in.
    if (m_listAttempts.mayStart(m_clock.elapsed()))
        m_catalogue->startProductList();
    // Once the window has painted, the scan's lookup is made ready while
    // nobody waits: on a server the first scan is then one round trip.
    m_prepareScan = m_catalogue->attached();
}

void TFrmMenu::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (!m_prepareScan)
        return;
    m_prepareScan = false;
    QTimer::singleShot(0, this, [this] {
        // A failure is the next scan's to report, as it would have been. A
        // call already waited for (a scan typed at once) makes it ready itself.
        if (m_catalogue->attached() && !m_catalogue->pending())
            ask(CatalogueRequest::of(CatalogueRequest::Kind::PrepareLookup));
    });
}

void TFrmMenu::EnsureProductList()
{
    // A start without the database, or a read that failed, leaves the product
    // list closed; the first scan that works again reads it once more, so that
    // the drop-down and the barcode sync work from then on.
    if (!m_catalogue->productList().isOpen() && !m_catalogue->productListLoading() &&
        m_listAttempts.mayStart(m_clock.elapsed()))
        m_catalogue->startProductList();
}

void TFrmMenu::BCloseClick()
{
    close();
}

void TFrmMenu::BPrintClick()
{
    if (!m_catalogue->equivalents().isOpen())
        return;
    FRDOK.ShowReport(m_catalogue->equivalents(), this);
    takeKeyboardBack();
}

void TFrmMenu::RxSpeedButton1Click()
{
    if (!AboutBox)
        AboutBox = new TAboutBox(this); // belongs to this window, gone after the showing
    struct Discard
    {
        ~Discard()
        {
            delete AboutBox;
            AboutBox = nullptr;
        }
    } discard;
    AboutBox->exec();
    takeKeyboardBack();
}

void TFrmMenu::takeKeyboardBack()
{
    // When a window of ours closes, the window manager hands the keyboard to
    // whichever window had it last, which may be another application the user
    // looked at meanwhile: this window takes it back, and FormActivate runs.
    if (!isVisible())
        return;
    raise();
    activateWindow();
}

void TFrmMenu::Edit1Enter()
{
    // After a lookup that failed with an error, the text that failed is not
    // the field's unchanged text: scanned again, it is looked up again.
    FEnterText = m_lookupFailed ? QString() : Edit1->text();
}

void TFrmMenu::Edit1Exit()
{
    if (Edit1->text() == FEnterText)
        return;
    // A 2-D code leaves its product's barcode; other text keeps 13 characters.
    const QString text = gs1::barcodeOnLeaving(Edit1->text());
    if (text != Edit1->text())
        Edit1->setText(text);
    if (isBlank(text))
        return;
    // While the product list is out, the product's own row may be needed
    // for its name and barcodes.
    const CatalogueRequest request = CatalogueRequest::scan(
        text, m_catalogue->productList().isOpen() ? std::nullopt : std::optional<QString>(text));
    if (!BarcodeMayFindProduct(text)) {
        ScanAnswered({request});
        return;
    }
    if (m_unansweredLookup) {
        ScanAnswered({request, {}, std::exchange(m_unansweredLookup, nullptr)});
        return;
    }
    ask(request);
}

void TFrmMenu::ScanAnswered(const CatalogueAnswer& answer)
{
    const auto failed = [this] {
        // The box in hand is not the one whose prices are on the screen.
        m_lookupFailed = true;
        forgetShownProduct();
    };
    if (answer.error) {
        failed();
        errors::report(answer.error);
        return;
    }
    const QString& text = answer.request.barcode;
    const int code = answer.found.code;
    m_lookupFailed = false;
    if (code <= 0) {
        ShowWarning(QStringLiteral("Girilen Barkodda [") + text +
                    QStringLiteral("] Kayıtlı Stok Bulunamadı"));
        return;
    }
    EnsureProductList();
    try {
        // The drop-down's update takes the equivalents the lookup brought.
        const QScopedValueRollback scanned(m_scannedCode, answer.found.withEquivalents ? code : 0);
        DBLCSTOK->setValue(code);
    } catch (...) {
        failed();
        throw;
    }
}

void TFrmMenu::forgetShownProduct()
{
    m_catalogue->clearEquivalents();
    DBLCSTOK->clearValue();
}

void TFrmMenu::DBLCSTOKUpdateData(LookupCombo*, bool&)
{
    EnsureLookupValue(*DBLCSTOK, false);
    if (DBLCSTOK->value().isNull())
        return;
    const int code = DBLCSTOK->value().toInt();
    if (!m_catalogue->equivalentsAtOnce(code, code == m_scannedCode)) {
        // On a server the group (and, while the product list is out, the
        // product's own row) comes as an answer; the rest follows it.
        ask(CatalogueRequest::equivalentsOf(code, m_catalogue->productList().isOpen()
                                                      ? std::nullopt
                                                      : std::optional<QString>(Edit1->text())));
        return;
    }
    ShowChosenProduct(code);
}

void TFrmMenu::EquivalentsAnswered(const CatalogueAnswer& answer)
{
    if (answer.error) {
        // As a read that failed: no rows, and the drop-down keeps the focus
        // with its text selected.
        m_catalogue->clearEquivalents();
        DBLCSTOK->updateFailed();
        errors::report(answer.error);
        return;
    }
    if (DBLCSTOK->value().isNull() || DBLCSTOK->value().toInt() != answer.request.code)
        return; // another product was chosen meanwhile
    ShowChosenProduct(answer.request.code);
}

void TFrmMenu::ShowChosenProduct(int code)
{
    LoadEquivalents(code);
    RowSet& list = m_catalogue->productList();
    if (!list.isOpen()) {
        // The list is still on its way, or the server turned it away for the
        // moment. The product is usually among its own equivalents, whose row
        // gives its name and first barcode: enough when the field is empty or
        // holds that barcode (a scan of it). Otherwise the product's own row
        // gives its name and both barcodes.
        const RowSet& group = m_catalogue->equivalents();
        const int row = namingRow(group, code, Edit1->text());
        if (row >= 0) {
            DBLCSTOK->setShownText(group.asString(row, group.field(fields::Name)));
            Edit1->setText(group.asString(row, group.field(fields::Barcode1)));
            return;
        }
        const std::optional<ProductRow> product = m_catalogue->product(code);
        if (!product || list.isOpen())
            return; // (the list came in meanwhile and showed the name itself)
        DBLCSTOK->setShownText(product->name);
        Edit1->setText(syncedBarcode(Edit1->text(), product->barcode1, product->barcode2));
        return;
    }
    // The chosen product is the product list's current row.
    const int row = list.currentRow();
    const QString b1 = list.asString(row, list.field(fields::Barcode1));
    const QString b2 = list.asString(row, list.field(fields::Barcode2));
    Edit1->setText(syncedBarcode(Edit1->text(), b1, b2));
}

void TFrmMenu::FormKeyDown(int& Key, unsigned Shift)
{
    switch (Key) {
    case keys::VkCapital:
        ForceCapsLock();
        break;
    case keys::VkEscape:
        if (CanCloseWithEsc(this))
            close();
        break;
    case keys::VkDown:
    case keys::VkUp:
        if (CanMoveFocus(this, Shift)) {
            MoveFocus(this, Key == keys::VkUp);
            Key = 0;
        }
        break;
    case keys::VkF6:
        DBLCSTOK->closeList();
        Edit1->setFocus(Qt::OtherFocusReason);
        Edit1->setText(QString());
        break;
    default:
        break;
    }
}

void TFrmMenu::FormKeyPress(QChar& Key)
{
    if (Key == u'\r' && CanMoveFocus(this, 0)) {
        MoveFocus(this, false);
        Key = QChar();
    }
}

void TFrmMenu::DAOGrid1KeyDown(int& Key, unsigned)
{
    if (Key != keys::VkUp)
        return;
    const RowSet& group = m_catalogue->equivalents();
    if (group.isOpen() && group.currentRow() > 0)
        return; // the grid moves up a row
    DBLCSTOK->setFocus(Qt::BacktabFocusReason);
}

void TFrmMenu::FormActivate()
{
    ForceCapsLock();
    if (LCapsLockNote->isHidden() && !platform::keyboard().canHoldCapsLock()) {
        // Said once: the note stays on the status line for the rest of the run.
        LCapsLockNote->setText(kCapsLockNote);
        LCapsLockNote->setToolTip(kCapsLockNote);
        LCapsLockNote->show();
    }
}

std::unique_ptr<TFrmMenu> StartMainWindow(const db::ConnectionSettings& settings,
                                          TFrmMenu::PasswordSource passwordSource)
{
    auto window =
        std::make_unique<TFrmMenu>(settings, TFrmMenu::startFor(settings, std::move(passwordSource)));
    FrmMenu = window.get();
    // A failure of the attach comes as its answer, with its box; on a server
    // the window shows once that answer is in (the box first).
    errors::run([&] { window->FormCreate(); });
    window->showWhenAttached();
    return window;
}

namespace {

bool isGroupSeparator(const QKeyEvent* e)
{
    return (e->key() == Qt::Key_BracketRight && (e->modifiers() & Qt::ControlModifier)) ||
           e->text() == QString(gs1::kGroupSeparator);
}

bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_CapsLock:
    case Qt::Key_unknown:
        return true;
    default:
        return false;
    }
}

} // namespace

bool TFrmMenu::watchForScan(QWidget* target, QKeyEvent* event)
{
    if (event == m_delivering)
        return false;
    const bool inList = DBLCSTOK->isListOpen() && target->window() != this;
    const bool watched = target == DBLCSTOK || target == DAOGrid1 || DAOGrid1->isAncestorOf(target) || inList;
    if (!watched) {
        if (m_burst.held() > 0)
            releaseHeldKeys();
        return false;
    }
    if (isModifierKey(event->key()))
        return false;
    const auto mods = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // (Qt takes a key pressed again within the same millisecond for a key held
    // down: a fast scanner's "99" looks like one, so repeats count as typed.)
    const bool character = isGroupSeparator(event) || (mods == Qt::NoModifier && !event->text().isEmpty() &&
                                                       event->text().at(0).isPrint());
    const bool end = mods == Qt::NoModifier && (event->key() == Qt::Key_Return ||
                                                event->key() == Qt::Key_Enter || event->key() == Qt::Key_Tab);
    const auto time = std::int64_t(event->timestamp());
    using V = keys::ScanBurst::Verdict;
    if (character) {
        const V verdict = m_burst.character(time);
        if (verdict == V::Release) {
            releaseHeldKeys();
            return false;
        }
        if (verdict == V::ReleaseFirst) {
            // What was held before was a person's typing.
            std::vector<HeldKey> before;
            before.swap(m_held);
            for (HeldKey& h : before)
                if (h.target)
                    deliver(h.target, *h.event);
        }
        m_held.push_back({target, std::unique_ptr<QKeyEvent>(event->clone())});
        m_holdTimer.start(int(m_burst.timing().holdFor));
        return true;
    }
    if (m_held.empty()) {
        m_burst.clear();
        return false;
    }
    if (end && m_burst.end(time) == V::Scan) {
        startScan(*event);
        return true;
    }
    m_burst.clear();
    releaseHeldKeys();
    return false;
}

void TFrmMenu::releaseHeldKeys()
{
    m_holdTimer.stop();
    m_burst.clear();
    std::vector<HeldKey> held;
    held.swap(m_held);
    for (HeldKey& h : held)
        if (h.target)
            deliver(h.target, *h.event);
}

void TFrmMenu::startScan(const QKeyEvent& end)
{
    m_holdTimer.stop();
    std::vector<HeldKey> held;
    held.swap(m_held);
    // As F6 followed by the code: the list closes, the barcode field is
    // emptied and takes the code, and the end key looks it up.
    int key = keys::VkF6;
    FormKeyDown(key, 0);
    for (HeldKey& h : held)
        deliver(Edit1, *h.event);
    std::unique_ptr<QKeyEvent> last(end.clone());
    deliver(Edit1, *last);
}

void TFrmMenu::deliver(QWidget* target, QKeyEvent& event)
{
    const QKeyEvent* before = m_delivering;
    m_delivering = &event;
    struct Restore
    {
        const QKeyEvent*& slot;
        const QKeyEvent* value;
        ~Restore() { slot = value; }
    } restore{m_delivering, before};
    event.setAccepted(true);
    QApplication::sendEvent(target, &event);
}

bool TFrmMenu::mayReplay() const
{
    // Kept keys are this window's: while a box is open over it (the answer's
    // own, say) they wait for its end, and the box answers only the keys
    // typed into it.
    return !Waiting->waiting() && isActiveWindow() && !QApplication::activeModalWidget();
}

void TFrmMenu::replayTypedAhead()
{
    if (m_replaying || !mayReplay())
        return;
    m_replaying = true;
    struct Reset
    {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_replaying};
    while (!m_typedAhead.empty() && mayReplay()) {
        std::unique_ptr<QKeyEvent> key = std::move(m_typedAhead.front());
        m_typedAhead.pop_front();
        // F10 acts through the action list, which a replayed key does not reach.
        if (key->key() == Qt::Key_F10 && key->modifiers() == Qt::NoModifier) {
            ActionPrint->trigger();
            continue;
        }
        QWidget* target = QApplication::focusWidget();
        if (!target)
            target = this;
        m_replayed = key.get();
        key->setAccepted(true);
        QApplication::sendEvent(target, key.get());
        m_replayed = nullptr;
    }
    // Kept keys that were no scan leave a later scan to ask again.
    if (m_typedAhead.empty())
        m_unansweredLookup = nullptr;
}

void TFrmMenu::LoadEquivalents(int code)
{
    // The grid is reset once, for the new rows, where nothing runs between
    // the old rows going and the new ones coming: the rows came with the
    // lookup or with the answer to an equivalents request, or the catalogue
    // reads them at once (a local file).
    const bool withLookup = code != 0 && code == m_scannedCode;
    std::optional<QueryTableModel::Replacing> once;
    if (m_gridModel && m_catalogue->equivalentsAtOnce(code, withLookup))
        once.emplace(*m_gridModel);
    if (withLookup)
        m_scannedCode = 0;
    m_catalogue->loadEquivalents(code, withLookup);
}

void TFrmMenu::DAOGrid1GetCellParams(int row, int, QColor& AFont)
{
    static const report::RowColourRule rule = report::equivalentsRowColour();
    const RowSet& group = m_catalogue->equivalents();
    const int col = group.fieldIndex(rule.field);
    AFont = QColor::fromRgb(rule.colourFor(col < 0 ? 0.0 : group.asDouble(row, col)));
}

} // namespace tervalin
