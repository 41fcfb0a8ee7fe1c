/*
 * Lays out the explorer frame at fixed places given in twips. A folder tree sits on one
 * file-system model that lists only directories, and a contents list sits on a second model that
 * lists every entry of a single folder. Moving the tree's current item re-roots the list at that
 * folder. A click on an entry that is not a folder raises fileClicked with its path. Both panes
 * start at the process's current directory.
 */
#include "mainwindow/ExplorerFrame.h"

#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QTreeView>

#include "mainwindow/ExpToolBar.h"
#include "mainwindow/Images.h"
#include "mainwindow/Twips.h"

namespace tarvok::gui {

ExplorerFrame::ExplorerFrame(QWidget* parent) : QGroupBox(parent) {
    setObjectName(QStringLiteral("frmExp"));

    // Two models keep the tree's folders-only filter apart from the list's, and let the list's
    // root move without touching the tree.
    folders_ = new QFileSystemModel(this);
    folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    folders_->setRootPath(QStringLiteral("/"));
    contents_ = new QFileSystemModel(this);
    contents_->setFilter(QDir::AllEntries | QDir::NoDotAndDotDot);

    expTree_ = new QTreeView(this);
    expTree_->setObjectName(QStringLiteral("ExpTree"));
    expTree_->setGeometry(TwipsRect(60, 105, 4215, 2910));
    expTree_->setModel(folders_);
    // Only the name column stays; the other file-system columns are hidden.
    for (int column = 1; column < folders_->columnCount(); ++column)
        expTree_->hideColumn(column);
    expTree_->header()->hide();

    expList_ = new QListView(this);
    expList_->setObjectName(QStringLiteral("ExpList"));
    expList_->setGeometry(TwipsRect(4275, 600, 4845, 2415));
    expList_->setModel(contents_);
    expList_->setToolTip(QStringLiteral("Click or Drap&Drop to Add Files"));
    expList_->setDragEnabled(true);
    expList_->setDragDropMode(QAbstractItemView::DragOnly);
    expList_->setSelectionMode(QAbstractItemView::ExtendedSelection);

    toolExp_ = new ExpToolBar(this);
    toolExp_->setGeometry(TwipsRect(6480, 120, 2595, 330));

    image1_ = new QLabel(this);
    image1_->setObjectName(QStringLiteral("Image1"));
    const QRect bannerPlace = TwipsRect(4320, 120, 1905, 435);
    image1_->setGeometry(bannerPlace);
    image1_->setPixmap(Picture(QStringLiteral("banner.svg"), bannerPlace.size()));

    // currentChanged fires for keyboard and programmatic moves too, not just clicks.
    connect(expTree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { showFolder(folders_->filePath(current)); });
    connect(expList_, &QListView::clicked, this, [this](const QModelIndex& index) {
        // Folders shown in the list raise nothing when clicked.
        if (!contents_->isDir(index))
            emit fileClicked(contents_->filePath(index));
    });

    const QModelIndex start = folders_->index(QDir::currentPath());
    expTree_->setCurrentIndex(start);
    expTree_->scrollTo(start);
    // Covers the start when setCurrentIndex changed nothing, for example when start is invalid and
    // no currentChanged fired.
    showFolder(QDir::currentPath());
}

QString ExplorerFrame::selectedFolder() const {
    const QModelIndex current = expTree_->currentIndex();
    // Falls back to the current directory while the tree has no current item.
    return current.isValid() ? folders_->filePath(current) : QDir::currentPath();
}

void ExplorerFrame::showFolder(const QString& folder) {
    // setRootPath returns the folder's index in contents_, and the list uses it as its root, so
    // the list shows that folder's entries.
    expList_->setRootIndex(contents_->setRootPath(folder));
}

}  // namespace tarvok::gui
