#pragma once

#include <QWidget>

namespace tarvok::gui {

// A designed window's face: its size is the one it was given, as the body around it asks.
class DesignedCanvas : public QWidget {
public:
    QSize sizeHint() const override { return size(); }
    QSize minimumSizeHint() const override { return size(); }
};

}  // namespace tarvok::gui
