#pragma once

#include <QGroupBox>

class QLabel;

namespace tarvok::gui {

class ExpToolBar;
class ExplorerList;
class ExplorerTree;

// frmExp: the explorer frame with the folder tree, the folder's contents, the toolbar and the
// banner picture. It lays them out and keeps the contents on the folder chosen in the tree; the
// window handles the rest of their events.
class ExplorerFrame : public QGroupBox {
    Q_OBJECT
public:
    explicit ExplorerFrame(QWidget* parent = nullptr);

    ExpToolBar* toolExp() const { return toolExp_; }
    ExplorerTree* expTree() const { return expTree_; }
    ExplorerList* expList() const { return expList_; }
    QLabel* image1() const { return image1_; }

    // Opens the tree at the folder and shows its contents.
    void openAt(const QString& folder);
    // During a run the frame folds to a sliver, out of reach of the focus, the toolbar and its
    // shortcuts; unfolded it has its height again and shows the chosen folder as it now is.
    void fold();
    void unfold();

signals:
    void image1DoubleClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ExplorerTree* expTree_;
    ExplorerList* expList_;
    ExpToolBar* toolExp_;
    QLabel* image1_;
    int unfoldedHeight_ = 0;
};

}  // namespace tarvok::gui
