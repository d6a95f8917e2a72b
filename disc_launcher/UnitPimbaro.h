#pragma once

#include "core/LaunchRules.h"

#include <QLabel>
#include <QPixmap>
#include <QWidget>

#include <functional>

class QToolButton;
class QTimer;

namespace pimbaro {

// Message boxes of the launcher go through here, so tests can record them
// (sarkova::StandIn<dialogs::ErrorBoxes>).
namespace dialogs {
class ErrorBoxes
{
public:
    virtual ~ErrorBoxes() = default;
    virtual void error(const QString& caption, const QString& text) = 0;
};
void error(const QString& text);
} // namespace dialogs

// The hover sound held in memory: the built-in one, a file's, or none.
class SoundHolder
{
public:
    explicit SoundHolder(QByteArray sound) : m_sound(std::move(sound)) {}
    ~SoundHolder();
    const QByteArray& sound() const { return m_sound; }
    // A playing sound stops before the old bytes are released.
    void setSound(const QByteArray& sound);
    // False, without asking the system, when the sound is empty or the machine
    // has no sound output; otherwise whether the system started it.
    bool Play();

private:
    QByteArray m_sound;
};

// A picture drawn unscaled from its top-left corner, cut at the box.
class ImageBox : public QWidget
{
    Q_OBJECT
public:
    explicit ImageBox(QWidget* parent = nullptr);
    void setPicture(const QPixmap& picture);
    const QPixmap& picture() const { return m_picture; }

signals:
    void clicked();
    void moved();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPixmap m_picture;
};

// A transparent caption that reports clicks and keeps pointer moves to itself.
class DockLabel : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void clicked();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// The contact line scrolling from right to left over the background.
class ScrollText : public QWidget
{
    Q_OBJECT
public:
    explicit ScrollText(QWidget* parent = nullptr);
    void setLine(const QString& line);
    // Starts scrolling: step 0 drawn at once, then a tick every 350 ms.
    void setScroll(bool on);
    void tick();
    int drawnStep() const { return m_drawn; }
    double textWidth() const;
    QTimer* timer() const { return m_timer; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_line;
    BannerMotion m_motion;
    int m_drawn = 0;
    QTimer* m_timer = nullptr;
};

// A transparent area over the banner that opens the web address.
class LinkArea : public QWidget
{
    Q_OBJECT
public:
    explicit LinkArea(QWidget* parent = nullptr);
    QString Jump;
    bool linkOn() const { return m_linkOn; }
    void switchOff();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_linkOn = true;
};

// The launcher's one window: a borderless picture with two entries that start
// the setup programs beside it.
class TFormPimbaro : public QWidget
{
    Q_OBJECT
public:
    // executablePath: the launcher's own file; its folder is the disc's.
    explicit TFormPimbaro(const QString& executablePath, QWidget* parent = nullptr);
    ~TFormPimbaro() override;

    QWidget* Panel1 = nullptr;
    ImageBox* Image1 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    ImageBox* Image4 = nullptr;
    ImageBox* Image2 = nullptr;
    DockLabel* image2text = nullptr;
    DockLabel* image4text = nullptr;
    ScrollText* YatayKayan = nullptr;
    LinkArea* www = nullptr;
    QPixmap Normal; // the entry picture
    SoundHolder WaveCal;

    QString LaunchFolder;

    void FormCreate();
    void Image2Click();
    void Image4Click();
    void Image2MouseMove();
    void SpeedButton1Click();

    void centre();

private:
    QString m_executablePath;
};

} // namespace pimbaro
