#include "mainwindow/ExplorerTree.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <utility>

#include "mainwindow/FolderTreeAccessible.h"

namespace tarvok::gui {

namespace {

QKeySequence AddTreeKeys() {
    return {QLatin1String(ExplorerTree::kAddTreeKeys), QKeySequence::PortableText};
}

}  // namespace

ExplorerTree::~ExplorerTree() {
    // The model asks for icons until it goes; it must go first.
    delete folders_;
}

ExplorerTree::ExplorerTree(QWidget* parent) : QTreeView(parent) {
    FolderTreeAccessible::install();
    setObjectName(QStringLiteral("ExpTree"));
    setAccessibleName(QStringLiteral("Folders"));
    setAccessibleDescription(
        QStringLiteral(
            "The folder tree; the folder chosen here is shown in the folder contents. %1 adds it "
            "with its subfolders to the file list; the Menu key opens the context menu.")
            .arg(AddTreeKeys().toString(QKeySequence::NativeText)));
    setToolTip(QStringLiteral("Add Folder with Subfolders: %1 or the context menu")
                   .arg(AddTreeKeys().toString(QKeySequence::NativeText)));
    buildPop();
    folders_ = new QFileSystemModel(this);
    folders_->setIconProvider(&iconProvider_);
    folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    // On Windows the model's top level is the drives, whatever the root path; but it keeps
    // folders in name order only below its root path, so where there are several drives the
    // root path is the computer itself (empty), not the system drive.
    folders_->setRootPath(QDir::drives().size() > 1 ? QString() : QDir::rootPath());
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

void ExplorerTree::buildPop() {
    pop_ = new QMenu(QStringLiteral("POP"), this);
    pop_->setObjectName(QStringLiteral("TreePop"));
    popAddTree_ = pop_->addAction(QStringLiteral("Add Folder with Subfolders"));
    popAddTree_->setObjectName(QStringLiteral("popAddTree"));
    // Shown in the menu; the tree itself reads the key (see keyPressEvent), so that it acts on
    // the chosen folder and nowhere else in the window.
    popAddTree_->setShortcut(AddTreeKeys());
    popAddTree_->setShortcutContext(Qt::WidgetShortcut);
    const QString description = QStringLiteral(
        "Adds every file under the folder, subfolders included, to the file list; hidden and "
        "system files and folders, links and special files are left out.");
    popAddTree_->setStatusTip(description);
    popAddTree_->setWhatsThis(description);
    connect(popAddTree_, &QAction::triggered, this, [this] {
        if (!popFolder_.isEmpty()) {
            emit addFolderWithSubfolders(std::exchange(popFolder_, QString()));
        }
    });
}

void ExplorerTree::popUpFor(const QModelIndex& index, const QPoint& place) {
    if (pop_->isVisible() || !index.isValid()) {
        return;
    }
    popFolder_ = folders_->filePath(index);
    pop_->popup(place);
}

void ExplorerTree::popUpAtCurrentFolder() {
    const QModelIndex current = currentIndex();
    if (current.isValid()) {
        scrollTo(current);
    }
    popUpFor(current, viewport()->mapToGlobal(visualRect(current).bottomLeft()));
    // Opened by a key, the menu starts on its entry, as the arrows would leave it.
    if (pop_->isVisible()) {
        pop_->setActiveAction(popAddTree_);
    }
}

void ExplorerTree::contextMenuEvent(QContextMenuEvent* event) {
    if (event->reason() == QContextMenuEvent::Mouse) {
        popUpFor(indexAt(event->pos()), event->globalPos());
        return;
    }
    popUpAtCurrentFolder();
}

bool ExplorerTree::viewportEvent(QEvent* event) {
    // The rows have no tooltips of their own; without this the view would show none at all.
    if (event->type() == QEvent::ToolTip) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), toolTip(), viewport());
        return true;
    }
    return QTreeView::viewportEvent(event);
}

// QTreeView numbers the rows it tells a screen reader of as a table's cells, one per column
// shown or hidden, after a row for the header; this tree is read as one item per row on show
// (FolderTreeAccessible), so it tells of its rows itself, and of the current one only while it
// has the focus.
void ExplorerTree::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QAbstractItemView::currentChanged(current, previous);  // NOLINT(bugprone-parent-virtual-call)
    if (hasFocus()) {
        tellScreenReader(QAccessible::Focus, current);
    }
}

void ExplorerTree::selectionChanged(const QItemSelection& selected,
                                    const QItemSelection& deselected) {
    QAbstractItemView::selectionChanged(selected,  // NOLINT(bugprone-parent-virtual-call)
                                        deselected);
    tellScreenReader(QAccessible::SelectionAdd, selected.indexes().value(0));
    tellScreenReader(QAccessible::SelectionRemove, deselected.indexes().value(0));
}

void ExplorerTree::tellScreenReader(QAccessible::Event what, const QModelIndex& index) {
    if (!QAccessible::isActive() || !index.isValid()) {
        return;
    }
    const int row = FolderTreeAccessible::rowOf(this, index);
    if (row < 0) {
        return;
    }
    QAccessibleEvent event(this, what);
    event.setChild(row);
    QAccessible::updateAccessibility(&event);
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
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (QKeySequence(QKeyCombination(modifiers, static_cast<Qt::Key>(event->key()))) ==
        AddTreeKeys()) {
        popFolder_ = SelectedFolder();
        popAddTree_->trigger();
        return;
    }
    if ((event->key() == Qt::Key_Menu && modifiers == Qt::NoModifier) ||
        (event->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier)) {
        popUpAtCurrentFolder();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void ExplorerTree::wheelEvent(QWheelEvent* event) {
    target_.clear();
    QTreeView::wheelEvent(event);
}

}  // namespace tarvok::gui
