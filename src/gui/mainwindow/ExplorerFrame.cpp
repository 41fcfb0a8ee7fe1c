#include "mainwindow/ExplorerFrame.h"

#include <QEvent>
#include <QLabel>

#include "mainwindow/ExplorerList.h"
#include "mainwindow/ExplorerToolBar.h"
#include "mainwindow/ExplorerTree.h"
#include "widgets/PictureBox.h"
#include "widgets/Twips.h"

namespace tarvok::gui {

ExplorerFrame::ExplorerFrame(QWidget* parent) : QGroupBox(parent) {
    setObjectName(QStringLiteral("frmExp"));

    expTree_ = new ExplorerTree(this);
    expTree_->setGeometry(TwipsRect(60, 105, 4215, 2910));

    expList_ = new ExplorerList(this);
    expList_->setGeometry(TwipsRect(4275, 600, 4845, 2415));

    toolExp_ = new ExpToolBar(this);
    toolExp_->setGeometry(TwipsRect(6480, 120, 2595, 330));

    // The banner is stretched to its box.
    const QRect bannerPlace = TwipsRect(4320, 120, 1905, 435);
    image1_ = PictureBox(this, "Image1", QStringLiteral("banner"), bannerPlace, bannerPlace.size());
    image1_->installEventFilter(this);

    connect(expTree_, &ExplorerTree::FolderChosen, this,
            [this] { expList_->setShownFolder(expTree_->SelectedFolder()); });
}

void ExplorerFrame::openAt(const QString& folder) {
    expTree_->openFolder(folder);
    // The tree does not show every folder (hidden ones), so the list is pointed there directly.
    expList_->setShownFolder(expTree_->SelectedFolder());
}

void ExplorerFrame::fold() {
    unfoldedHeight_ = height();
    resize(width(), Px(10));
    toolExp_->setEnabled(false);
    // Folded away, the explorer must not keep the focus or a tab stop where nobody sees it.
    setEnabled(false);
}

void ExplorerFrame::unfold() {
    resize(width(), unfoldedHeight_);
    setEnabled(true);
    toolExp_->setEnabled(true);
    expList_->setShownFolder(expTree_->SelectedFolder());
}

bool ExplorerFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == image1_ && event->type() == QEvent::MouseButtonDblClick) {
        emit image1DoubleClicked();
        return true;
    }
    return QGroupBox::eventFilter(watched, event);
}

}  // namespace tarvok::gui
