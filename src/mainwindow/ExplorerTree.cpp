/*
 * A folder tree over a directories-only file-system model. It can be told to open a start folder
 * and keeps bringing that folder into view while the model loads its ancestors lazily. target_
 * holds the path still to be revealed. Each directoryLoaded for that path or one of its ancestors
 * schedules revealTarget. The reveal stops when target_ is cleared: on mouse, key or wheel input,
 * or when the current item moves to another folder. Every change of current item raises
 * FolderChosen.
 */
#include "mainwindow/ExplorerTree.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QTimer>

namespace tarvok::gui {

ExplorerTree::ExplorerTree(QWidget* parent) : QTreeView(parent) {
    setObjectName(QStringLiteral("ExpTree"));
    folders_ = new QFileSystemModel(this);
    folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    folders_->setRootPath(QStringLiteral("/"));
    setModel(folders_);
    for (int column = 1; column < folders_->columnCount(); ++column)
        hideColumn(column);
    header()->hide();
    setSortingEnabled(false);
    // The view's own sorting is off, so the model sorts the folders by name.
    folders_->sort(0);
    setUniformRowHeights(true);

    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // Any other choice, also one made by the program, ends bringing the start
                // folder into view; it would otherwise take the choice back.
                if (!target_.isEmpty() && folders_->filePath(current) != target_)
                    target_.clear();
                emit FolderChosen();
            });
    connect(folders_, &QFileSystemModel::directoryLoaded, this, [this](const QString& loaded) {
        if (target_.isEmpty())
            return;
        // The trailing slash stops a sibling that shares a prefix from matching: loading "/home/a"
        // gives "/home/a/", which is no prefix of "/home/ab/c". The root "/" already ends in one.
        const QString below =
            loaded.endsWith(QLatin1Char('/')) ? loaded : loaded + QLatin1Char('/');
        if (target_ == loaded || target_.startsWith(below)) {
            // After the model's own delayed sort, which may move the rows once more.
            QTimer::singleShot(0, this, [this] { revealTarget(); });
        }
    });
}

QString ExplorerTree::SelectedFolder() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? folders_->filePath(current) : startFolder_;
}

void ExplorerTree::openFolder(const QString& folder) {
    // filePath strings are compared against target_, so the path is made absolute and cleaned:
    // "docs/../x" becomes the absolute path of "x".
    startFolder_ = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    target_ = startFolder_;
    const QModelIndex index = folders_->index(target_);
    // If the model gives no index yet, nothing is chosen here; later directoryLoaded calls retry
    // through revealTarget.
    if (index.isValid())
        setCurrentIndex(index);
    revealTarget();
}

void ExplorerTree::revealTarget() {
    if (target_.isEmpty())
        return;
    const QModelIndex index = folders_->index(target_);
    if (!index.isValid())
        return;
    // Setting the current item again only when it differs avoids raising FolderChosen on every
    // load of a parent.
    if (currentIndex() != index)
        setCurrentIndex(index);
    expand(index);
    scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void ExplorerTree::mousePressEvent(QMouseEvent* event) {
    // Cleared before the tree handles the input, so a later reveal cannot take back what the user
    // chooses.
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
