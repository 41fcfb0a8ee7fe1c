#include "mainwindow/ExplorerTree.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QScrollBar>
#include <QTimer>

namespace tarvok::gui {

ExplorerTree::~ExplorerTree() {
    // The model asks for icons until it goes; it must go first.
    delete folders_;
}

ExplorerTree::ExplorerTree(QWidget* parent) : QTreeView(parent) {
    setObjectName(QStringLiteral("ExpTree"));
    setAccessibleName(QStringLiteral("Folders"));
    setAccessibleDescription(
        QStringLiteral("The folder tree; the folder chosen here is shown in the folder contents."));
    folders_ = new QFileSystemModel(this);
    folders_->setIconProvider(&iconProvider_);
    folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    // On Windows the model's top level is the drives, whatever the root path.
    folders_->setRootPath(QDir::rootPath());
    setModel(folders_);
    for (int column = 1; column < folders_->columnCount(); ++column) {
        hideColumn(column);
    }
    header()->hide();
    setSortingEnabled(false);
    folders_->sort(0);
    setUniformRowHeights(true);

    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // Any other choice, also one made by the program, ends bringing the start
                // folder into view; it would otherwise take the choice back.
                if (!target_.isEmpty() && folders_->filePath(current) != target_) {
                    target_.clear();
                }
                emit FolderChosen();
            });
    // The model reports a folder as read before its rows arrive and sorts them later still, so
    // every change of rows while the start folder is pending brings it into view once more.
    revealTimer_ = new QTimer(this);
    revealTimer_->setSingleShot(true);
    revealTimer_->setInterval(0);
    connect(revealTimer_, &QTimer::timeout, this, &ExplorerTree::revealTarget);
    // The view lays its rows out later than the model announces them, so a folder brought into
    // view can be pushed out again without another signal; look once more after a pause.
    settleTimer_ = new QTimer(this);
    settleTimer_->setSingleShot(true);
    settleTimer_->setInterval(100);
    connect(settleTimer_, &QTimer::timeout, this, [this] {
        const QModelIndex index = folders_->index(target_);
        if (!target_.isEmpty() && index.isValid() &&
            !viewport()->rect().contains(visualRect(index))) {
            revealTarget();
        }
    });
    const auto pending = [this] {
        if (!target_.isEmpty()) {
            revealTimer_->start();
        }
    };
    connect(folders_, &QFileSystemModel::directoryLoaded, this, pending);
    connect(folders_, &QAbstractItemModel::rowsInserted, this, pending);
    connect(folders_, &QAbstractItemModel::layoutChanged, this, pending);
    for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()}) {
        connect(bar, &QAbstractSlider::actionTriggered, this, [this] { target_.clear(); });
    }
}

QString ExplorerTree::SelectedFolder() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? folders_->filePath(current) : startFolder_;
}

void ExplorerTree::openFolder(const QString& folder) {
    startFolder_ = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    target_ = startFolder_;
    const QModelIndex index = folders_->index(target_);
    if (index.isValid()) {
        setCurrentIndex(index);
    }
    revealTarget();
}

void ExplorerTree::revealTarget() {
    if (target_.isEmpty()) {
        return;
    }
    const QModelIndex index = folders_->index(target_);
    if (!index.isValid()) {
        return;
    }
    if (currentIndex() != index) {
        setCurrentIndex(index);
    }
    expand(index);
    scrollTo(index, QAbstractItemView::PositionAtCenter);
    settleTimer_->start();
}

void ExplorerTree::mousePressEvent(QMouseEvent* event) {
    target_.clear();
    QTreeView::mousePressEvent(event);
}

void ExplorerTree::keyPressEvent(QKeyEvent* event) {
    target_.clear();
    QTreeView::keyPressEvent(event);
}

void ExplorerTree::wheelEvent(QWheelEvent* event) {
    target_.clear();
    QTreeView::wheelEvent(event);
}

}  // namespace tarvok::gui
