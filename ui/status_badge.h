#pragma once

#include <QWidget>

namespace ui {

// The round unread badge of the header bar: a yellow disc with a grey rim and the count in
// black bold Tahoma, 16 × 16 pixels. It hides itself while it reads "0" and shows otherwise.
class StatusBadge : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)

public:
    explicit StatusBadge(QWidget* parent = nullptr);

    // The count as decimal text; 0 and below read "0".
    void setCount(int count);
    // The text shown; "0" (or an empty text) hides the badge.
    void setText(const QString& text);
    QString text() const { return text_; }

    QSize sizeHint() const override { return {16, 16}; }

signals:
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QString text_ = QStringLiteral("0");
};

} // namespace ui
