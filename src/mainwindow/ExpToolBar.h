#pragma once

#include <QToolBar>

namespace tarvok::gui {

// toolExp: the toolbar of the explorer frame. It only announces which command was chosen; the
// window carries the commands out.
class ExpToolBar : public QToolBar {
    Q_OBJECT
public:
    explicit ExpToolBar(QWidget* parent = nullptr);

    QAction* deleteAction() const { return delete_; }
    QAction* clearAction() const { return clear_; }
    QAction* saveLogAction() const { return saveLog_; }

signals:
    void deleteChosen();
    void clearChosen();
    void saveLogChosen();

private:
    QAction* delete_;
    QAction* clear_;
    QAction* saveLog_;
};

}  // namespace tarvok::gui
