/*
 * Builds the modal about box and hands the maker's web and mail addresses to the shell when they
 * are clicked. The constructor places the controls at fixed pixel positions and leaves the version
 * line empty; showEvent has FormShow fill it, then centres the box. LinkLabel turns a mouse
 * release into its clicked signal, which the constructor connects to the two link handlers.
 */
#include "UnitAbout.h"

#include "Application.h"
#include "Maker.h"
#include "ShellOpen.h"
#include "widgets/Glyphs.h"

#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>

namespace tervalin {

// The dialog neither sets nor clears this: TFrmMenu::RxSpeedButton1Click creates the box, runs it,
// deletes it and puts nullptr back.
TAboutBox* AboutBox = nullptr;

namespace {

// Without a size the label fits its text: a default QSize is -1 x -1, which isValid() rejects. The
// company name and the address pass a fixed size instead.
QLabel* boldLabel(QWidget* parent, const QString& text, int left, int top, QSize size = {})
{
    auto* l = new QLabel(text, parent);
    l->setFont(windowFont(11, true));
    l->move(left, top);
    if (size.isValid())
        l->resize(size);
    else
        l->adjustSize();
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

} // namespace

LinkLabel::LinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setCursor(Qt::PointingHandCursor);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, QColor(0, 0, 255));
    setPalette(p);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    // Qt sends the release to the label that took the press even when the pointer has left it, so
    // dragging off before letting go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("Program Hakkında"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFont(windowFont());
    setFixedSize(565, 204);
    setModal(true);

    Panel1 = new QFrame(this);
    Panel1->setGeometry(8, 8, 220, 145);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // One pixel in on each side (220 - 2 = 218, 145 - 2 = 143), which gives a double bevel.
    // ProgramIcon is created later under the same parent, so it lies above this frame.
    auto* inner = new QFrame(Panel1);
    inner->setGeometry(1, 1, 218, 143);
    inner->setFrameStyle(QFrame::Panel | QFrame::Raised);
    ProgramIcon = new QLabel(Panel1);
    ProgramIcon->setGeometry(9, 32, 200, 83);
    ProgramIcon->setAlignment(Qt::AlignCenter);
    ProgramIcon->setPixmap(glyphs::makerLogo());

    boldLabel(this, QStringLiteral("Sarkova Tervalin Fiyat Kontrol Programı"), 240, 8);
    LVersiyon = boldLabel(this, QString(), 240, 24);
    boldLabel(this, QStringLiteral("Telif Hakkı"), 240, 56);
    boldLabel(this, sarkova::maker::companyName().replace(QStringLiteral("\r\n"), QStringLiteral("\n")), 312,
              56, {193, 26});
    boldLabel(this, QStringLiteral("Adres"), 240, 88);
    boldLabel(this, sarkova::maker::address().replace(QStringLiteral("\r\n"), QStringLiteral("\n")), 312, 88,
              {201, 26});
    boldLabel(this, QStringLiteral("Telefon"), 240, 128);
    boldLabel(this, sarkova::maker::telephone() + QStringLiteral(" (Pbx)"), 312, 128);
    boldLabel(this, QStringLiteral("Fax"), 240, 144);
    boldLabel(this, sarkova::maker::fax(), 312, 144);
    boldLabel(this, QStringLiteral("Web"), 240, 168);
    Label7 = new LinkLabel(sarkova::maker::webAddress(), this);
    Label7->setFont(windowFont(11, true));
    Label7->move(312, 167);
    Label7->adjustSize();
    boldLabel(this, QStringLiteral("E-Mail"), 240, 184);
    Label5 = new LinkLabel(sarkova::maker::email(), this);
    Label5->setFont(windowFont(11, true));
    Label5->move(312, 184);
    Label5->adjustSize();
    connect(Label7, &LinkLabel::clicked, this, &TAboutBox::Label7Click);
    connect(Label5, &LinkLabel::clicked, this, &TAboutBox::LMDSimpleLabel1Click);

    OKButton = new QPushButton(QStringLiteral("Tamam"), this);
    OKButton->setFont(windowFont(11, true));
    OKButton->setGeometry(72, 169, 105, 25);
    OKButton->setDefault(true);
    OKButton->setAutoDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    OKButton->setFocus();
}

void TAboutBox::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A showing by the window system, such as restoring a minimised box, leaves the box where the
    // user moved it.
    if (event->spontaneous())
        return;
    FormShow();
    // Centred on the screen at every showing.
    if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        const QRect area = s->geometry();
        // A frame as large as the client area means the decorations are not known yet, so 6 x 25
        // is assumed: 565 x 204 becomes 571 x 229, placed at (674, 425) on a 1920 x 1080 screen.
        QSize outer = frameGeometry().size();
        if (outer == size())
            outer = size() + QSize(6, 25);
        move(area.x() + qMax(0, (area.width() - outer.width()) / 2),
             area.y() + qMax(0, (area.height() - outer.height()) / 2));
    }
}

void TAboutBox::keyPressEvent(QKeyEvent* event)
{
    // The window has no keys of its own: Esc does nothing.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // QDialog would reject the box on this key; Esc with a modifier still goes on to it.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TAboutBox::FormShow()
{
    LVersiyon->setText(QStringLiteral("Versiyon : 1.0"));
    LVersiyon->adjustSize();
}

void TAboutBox::Label7Click()
{
    sarkova::platform::shell().open(this, QStringLiteral("open"), sarkova::maker::webAddress(),
                                    sarkova::platform::Shell::Show::Maximized);
}

void TAboutBox::LMDSimpleLabel1Click()
{
    sarkova::platform::shell().open(this, QStringLiteral("open"),
                                    QStringLiteral("mailto:") + sarkova::maker::email(),
                                    sarkova::platform::Shell::Show::Maximized);
}

} // namespace tervalin
