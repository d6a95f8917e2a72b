/*
 * Builds the launcher's single window and turns pointer input into sounds, setup starts and a web
 * link. The constructor loads the built-in pictures and sound and lays out the parts. FormCreate()
 * has to follow it: it gives the entries their pictures, starts the banner and sets LaunchFolder,
 * which both setup starts read. ImageBox and DockLabel turn the mouse into signals that
 * TFormPimbaro connects to its handlers, while LinkArea opens its address itself. Paths, the hover
 * rule and the banner's motion come from LaunchRules; starting programs and playing sound go
 * through the platform services.
 */
#include "UnitPimbaro.h"

#include "Service.h"
#include "ShellOpen.h"
#include "WindowFont.h"
#include "core/Config.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QBitmap>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

// The pictures and the sound are built into the launcher's library.
static void initPimbaroResources()
{
    // Needed because resources linked in from a static library are not registered on their own.
    // Qt's macro cannot be used inside a namespace, which is why this function stands outside
    // pimbaro.
    Q_INIT_RESOURCE(pimbaro);
}

namespace pimbaro {

namespace dialogs {
namespace {
class ScreenBoxes : public ErrorBoxes
{
public:
    void error(const QString& caption, const QString& text) override
    {
        QMessageBox::critical(nullptr, caption, text);
    }
};
} // namespace

void error(const QString& text)
{
    sarkova::Service<ErrorBoxes, ScreenBoxes>::get().error(config::programTitle(), text);
}
} // namespace dialogs

namespace {

// A resource that cannot be opened gives an empty array, which SoundHolder treats as no sound.
QByteArray resource(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The panel: a raised outer and a lowered inner bevel, 3 pixels each.
class BevelPanel : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QColor light(255, 255, 255), dark(128, 128, 128);
        // The rectangle comes by value, so shrinking it by one pixel a round leaves the caller's
        // alone. The bottom-right colour is drawn second and so wins the two corner pixels both
        // colours share. Two bevels of 3 pixels make a 6-pixel border, so the background picture
        // starts at (6, 6) and measures 563 - 12 = 551 by 258 - 12 = 246.
        auto bevel = [&](QRect r, const QColor& topLeft, const QColor& bottomRight) {
            for (int i = 0; i < 3; ++i) {
                p.setPen(topLeft);
                p.drawLine(r.topLeft(), r.topRight());
                p.drawLine(r.topLeft(), r.bottomLeft());
                p.setPen(bottomRight);
                p.drawLine(r.bottomLeft(), r.bottomRight());
                p.drawLine(r.topRight(), r.bottomRight());
                r.adjust(1, 1, -1, -1);
            }
        };
        bevel(rect(), light, dark);
        bevel(rect().adjusted(3, 3, -3, -3), dark, light);
    }
};

} // namespace

// ---------------------------------------------------------------- SoundHolder

SoundHolder::~SoundHolder()
{
    // The destructor's body runs before m_sound is destroyed, so playing ends while the bytes
    // still exist.
    platform::soundOutput().stop();
}

void SoundHolder::setSound(const QByteArray& sound)
{
    platform::soundOutput().stop();
    m_sound = sound;
}

bool SoundHolder::Play()
{
    if (m_sound.isEmpty() || platform::soundOutput().deviceCount() == 0)
        return false;
    return platform::soundOutput().play(m_sound);
}

// ---------------------------------------------------------------- parts

ImageBox::ImageBox(QWidget* parent) : QWidget(parent)
{
    // Without tracking, Qt sends moves only while a button is held, and moved() would not come
    // from mere hovering.
    setMouseTracking(true);
}

void ImageBox::setPicture(const QPixmap& picture)
{
    m_picture = picture;
    update();
}

void ImageBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawPixmap(0, 0, m_picture); // unscaled; what exceeds the box is cut
}

void ImageBox::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    emit moved();
}

void ImageBox::mouseReleaseEvent(QMouseEvent* event)
{
    // Qt sends the release to the widget where the button went down, even when the pointer has
    // left it. The test for the rectangle lets the user drag off the picture to cancel the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

// Unlike ImageBox, this emits no signal, so the pointer over a caption does not ask for the hover
// sound.
void DockLabel::mouseMoveEvent(QMouseEvent* event)
{
    event->accept(); // the picture below does not hear it
}

void DockLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

ScrollText::ScrollText(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFont(sarkova::windowFont(16, true, true));
    m_timer = new QTimer(this);
    m_timer->setInterval(350);
    connect(m_timer, &QTimer::timeout, this, &ScrollText::tick);
}

void ScrollText::setLine(const QString& line)
{
    m_line = line;
    update();
}

// Switching on starts a fresh pass with the line just beyond the right edge. Switching off leaves
// the last drawn frame standing.
void ScrollText::setScroll(bool on)
{
    if (on) {
        m_motion.reset();
        m_drawn = 0;
        update();
        m_timer->start();
    } else {
        m_timer->stop();
    }
}

void ScrollText::tick()
{
    // The drawn step is kept apart from the motion's own counter, which has already gone back to 0
    // when tick() returns 81. Any repaint between two ticks can so draw the same frame again.
    m_drawn = m_motion.tick();
    update();
}

double ScrollText::textWidth() const
{
    return QFontMetricsF(font()).horizontalAdvance(m_line);
}

void ScrollText::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(QPalette::Active, QPalette::Highlight));
    const QFontMetricsF fm(font());
    const double x = BannerMotion::left(m_drawn, width(), textWidth());
    // drawText() at a point takes the baseline, not the top, so the ascent is added to the centred
    // top edge. With a height of 20, a font height of 18 and an ascent of 14, the baseline is at 1
    // + 14 = 15.
    const double y = (height() - fm.height()) / 2 + fm.ascent();
    p.drawText(QPointF(x, y), m_line);
}

LinkArea::LinkArea(QWidget* parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void LinkArea::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()) || !m_linkOn)
        return;
    // The answer may come later (the opener's exit status): the window goes on
    // meanwhile. A failed attempt switches the link off until the launcher is
    // closed; nothing is said.
    QPointer<LinkArea> self(this);
    // The QPointer becomes null when this widget is destroyed, so a report that comes after the
    // window has gone touches nothing. Success changes nothing either: the link can be clicked
    // again.
    sarkova::platform::shell().openAndReport(window(), QString(), Jump.trimmed(),
                                             sarkova::platform::Shell::Show::Normal, [self](bool opened) {
                                                 if (self && !opened)
                                                     self->switchOff();
                                             });
}

void LinkArea::switchOff()
{
    m_linkOn = false;
    setEnabled(false);
    unsetCursor();
}

// ---------------------------------------------------------------- TFormPimbaro

TFormPimbaro::TFormPimbaro(const QString& executablePath, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      WaveCal((initPimbaroResources(), resource(QStringLiteral(":/pimbaro/enter.wav")))),
      m_executablePath(executablePath)
{
    // The initialiser list has already registered the resources: its comma expression runs
    // initPimbaroResources() before reading the sound. The pictures loaded below depend on that
    // too.
    setObjectName(QStringLiteral("FormPimbaro"));
    setWindowTitle(config::windowText());
    setWindowIcon(QIcon(QStringLiteral(":/pimbaro/pimbaro.ico")));
    setFixedSize(563, 258);
    setFont(sarkova::windowFont(11, false));
    QPalette silver = palette();
    silver.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(silver);
    setAutoFillBackground(true);

    // Later parts lie above earlier ones.
    Panel1 = new BevelPanel(this);
    Panel1->setGeometry(0, 0, 563, 258);
    Image1 = new ImageBox(Panel1);
    Image1->setGeometry(6, 6, 551, 246);
    Image1->setMouseTracking(false);
    Image1->setPicture(QPixmap(QStringLiteral(":/pimbaro/background.gif")));

    SpeedButton1 = new QToolButton(Panel1);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setGeometry(523, 7, 33, 30);
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setToolTip(QStringLiteral("Çıkış"));
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    QPixmap glyph(QStringLiteral(":/pimbaro/exit.bmp"));
    // A null picture has height 0, and the corner pixel would then be looked up in row -1.
    if (!glyph.isNull()) {
        // The colour of the bottom-left pixel counts as transparent.
        const QImage img = glyph.toImage();
        glyph.setMask(QBitmap::fromImage(img.createMaskFromColor(img.pixel(0, img.height() - 1))));
    }
    SpeedButton1->setIcon(glyph);
    SpeedButton1->setIconSize(QSize(29, 26));
    connect(SpeedButton1, &QToolButton::clicked, this, &TFormPimbaro::SpeedButton1Click);

    // The entry picture is drawn opaque: its transparent colour is not
    // applied, so those pixels show their own white.
    {
        const QImage entry(QStringLiteral(":/pimbaro/entry.gif"));
        QImage opaque(entry.size(), QImage::Format_RGB32);
        opaque.fill(Qt::white);
        // The painter is a temporary and ends with this statement, so painting is finished before
        // the image is turned into a pixmap.
        QPainter(&opaque).drawImage(0, 0, entry);
        Normal = QPixmap::fromImage(opaque);
    }
    Image4 = new ImageBox(Panel1);
    Image4->setObjectName(QStringLiteral("Image4"));
    Image4->setGeometry(16, 176, 281, 49);
    Image2 = new ImageBox(Panel1);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(16, 109, 281, 49);
    // Captions are made after the pictures and lie above them: the upper one covers x 22 to 287
    // and y 120 to 142, inside its picture's 16 to 297 and 109 to 158. A click there reaches the
    // caption instead of the picture, so both are connected to the same handler.
    auto caption = [this](const QString& text, int top) {
        auto* l = new DockLabel(text, Panel1);
        l->setGeometry(22, top, 265, 22);
        l->setFont(sarkova::windowFont(13, true));
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        l->setCursor(Qt::PointingHandCursor);
        return l;
    };
    image2text = caption(QStringLiteral("Interbase Veritabanı Kurulumu"), 120);
    image4text = caption(QStringLiteral("Program Kurulumu"), 190);
    for (ImageBox* entry : {Image2, Image4})
        entry->setCursor(Qt::PointingHandCursor);
    connect(Image2, &ImageBox::clicked, this, &TFormPimbaro::Image2Click);
    connect(image2text, &DockLabel::clicked, this, &TFormPimbaro::Image2Click);
    connect(Image4, &ImageBox::clicked, this, &TFormPimbaro::Image4Click);
    connect(image4text, &DockLabel::clicked, this, &TFormPimbaro::Image4Click);
    connect(Image2, &ImageBox::moved, this, &TFormPimbaro::Image2MouseMove);
    connect(Image4, &ImageBox::moved, this, &TFormPimbaro::Image2MouseMove);

    YatayKayan = new ScrollText(Panel1);
    YatayKayan->setGeometry(312, 207, 217, 20);
    YatayKayan->setLine(config::bannerLine());
    // Made after the scrolling line with the same rectangle, so it lies on top and takes the
    // clicks. It paints nothing, so the text shows through.
    www = new LinkArea(Panel1);
    www->setGeometry(312, 207, 217, 20);
    www->Jump = config::webAddress();
}

TFormPimbaro::~TFormPimbaro()
{
    // The child widgets are deleted later, by QWidget's destructor, so the pointer is still valid
    // here.
    YatayKayan->setScroll(false);
}

// The sound file comes last because reading it can throw. By then the pictures, the banner and
// LaunchFolder are set, and the entries work even if the caller only shows the error.
void TFormPimbaro::FormCreate()
{
    Image2->setPicture(Normal);
    Image4->setPicture(Normal);
    YatayKayan->setScroll(true);
    // For "/media/disc/launcher" the folder is "/media/disc", and the sound file looked for is
    // "/media/disc/ENTER.WAV".
    LaunchFolder = FolderOfPath(m_executablePath);
    const QString soundFile = FolderWithBackslash(LaunchFolder) + QStringLiteral("ENTER.WAV");
    if (platform::fileExists(soundFile)) {
        // A file that cannot be read throws the error naming it; the built-in
        // sound stays.
        const QByteArray bytes = platform::readWholeFile(soundFile, config::maxSoundFileSize);
        switch (JudgeSoundFile(bytes)) {
        case SoundFile::MakesSilent:
            // With an empty sound Play() returns false, so HoverPlay() asks twice and nothing is
            // heard.
            WaveCal.setSound({});
            break;
        case SoundFile::Replaces:
            WaveCal.setSound(bytes);
            break;
        case SoundFile::Ignored:
            break; // the built-in sound stays
        }
    }
}

// Needs LaunchFolder from FormCreate(). While it is empty, the added separator would make the path
// start at the root directory.
void TFormPimbaro::Image2Click()
{
    platform::programStarter().start(DatabaseSetupLaunch(LaunchFolder, config::databaseSetupArgument()));
}

void TFormPimbaro::Image4Click()
{
    platform::programStarter().start(ProgramSetupLaunch(LaunchFolder));
}

void TFormPimbaro::Image2MouseMove()
{
    // HoverPlay() calls the lambda before it returns and does not store it, so the captured window
    // cannot be gone by then.
    HoverPlay([this] { return WaveCal.Play(); });
}

void TFormPimbaro::SpeedButton1Click()
{
    close();
}

// Centres on the whole screen, including the space of desktop panels. On 1920 by 1080 the window
// goes to (1920 - 563) / 2 = 678 and (1080 - 258) / 2 = 411; the screen's own origin is added for
// a second monitor. Without a screen the window stays where it is.
void TFormPimbaro::centre()
{
    if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        const QRect area = s->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
}

} // namespace pimbaro
