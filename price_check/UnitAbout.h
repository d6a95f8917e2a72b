#pragma once

#include <QDialog>
#include <QLabel>

class QFrame;
class QPushButton;

namespace tervalin {

// A label that reports clicks, for the web and mail links.
class LinkLabel : public QLabel
{
    Q_OBJECT
public:
    explicit LinkLabel(const QString& text, QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// "Program Hakkında": the program's name and version and the maker's details,
// with web and mail links. Created for each showing and destroyed after it.
class TAboutBox : public QDialog
{
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);

    QFrame* Panel1 = nullptr;
    QLabel* ProgramIcon = nullptr;
    QLabel* LVersiyon = nullptr;
    LinkLabel* Label7 = nullptr; // web address
    LinkLabel* Label5 = nullptr; // e-mail address
    QPushButton* OKButton = nullptr;

    void FormShow();
    void Label7Click();
    void LMDSimpleLabel1Click();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// The program-wide reference: set while the about window exists.
extern TAboutBox* AboutBox;

} // namespace tervalin
