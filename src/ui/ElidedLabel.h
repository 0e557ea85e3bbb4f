#pragma once

#include <QLabel>
#include <QString>

// A one-line label that cuts its text at the tail to the width it gets, as
// OneLineText shows and cuts a name, and left-aligned whatever the script's
// direction (the rows it sits in run left to right). text() is the whole
// text on one line.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text = {}, QWidget* parent = nullptr);

    void setFullText(const QString& text);
    // The text as given.
    QString fullText() const { return full_; }
    // The text as drawn at the label's width: whole, or cut with "…".
    QString displayedText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString full_;
};
