#pragma once

#include <QGroupBox>

class QLabel;

namespace tarvok::gui {

class ExpToolBar;
class ExplorerList;
class ExplorerTree;

// frmExp: the explorer frame with the folder tree, the folder's contents, the toolbar and the
// banner picture. It only lays them out; the window handles their events.
class ExplorerFrame : public QGroupBox {
    Q_OBJECT
public:
    explicit ExplorerFrame(QWidget* parent = nullptr);

    ExpToolBar* toolExp() const { return toolExp_; }
    ExplorerTree* expTree() const { return expTree_; }
    ExplorerList* expList() const { return expList_; }
    QLabel* image1() const { return image1_; }

signals:
    void image1DoubleClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ExplorerTree* expTree_;
    ExplorerList* expList_;
    ExpToolBar* toolExp_;
    QLabel* image1_;
};

}  // namespace tarvok::gui
