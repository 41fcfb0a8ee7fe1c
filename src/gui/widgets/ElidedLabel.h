#pragma once

#include <QLabel>
#include <QString>

namespace tarvok::gui {

// A one-line label for a text that may be longer than the room it has, such as a path: it shows
// as much as fits, with "..." in the middle so that both the start and the name at the end stay
// readable. It never asks for more width than a few characters, so a long text cannot widen its
// window; the full text is its tool tip.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    void setFullText(const QString& text);
    QString fullText() const { return fullText_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();

    QString fullText_;
};

}  // namespace tarvok::gui
