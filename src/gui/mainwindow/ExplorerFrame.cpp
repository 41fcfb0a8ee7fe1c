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
}

bool ExplorerFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == image1_ && event->type() == QEvent::MouseButtonDblClick) {
        emit image1DoubleClicked();
        return true;
    }
    return QGroupBox::eventFilter(watched, event);
}

}  // namespace tarvok::gui
