#pragma once

#include <QWidget>

namespace tervalin {

// A multi-line caption drawn with a one-pixel shadow offset up and to the left.
class ShadowLabel : public QWidget
{
    Q_OBJECT
public:
    explicit ShadowLabel(QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return m_text; }
    void setTextColor(const QColor& c);
    void setShadowColor(const QColor& c);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QColor m_textColor = Qt::black;
    QColor m_shadowColor = Qt::gray;
};

} // namespace tervalin
