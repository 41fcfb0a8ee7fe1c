#include "mainwindow/FileListView.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QSet>
#include <QUrl>
#include <utility>

#include "fileops/OutputNames.h"
#include "mainwindow/CutShortTips.h"
#include "os/FileAttributes.h"
#include "runs/BatchRun.h"
#include "widgets/Images.h"
#include "widgets/SystemPath.h"
#include "widgets/Twips.h"

namespace tarvok::gui {

namespace {

bool CarriesLocalFiles(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) {
        return false;
    }
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) {
            return true;
        }
    }
    return false;
}

// Where a row keeps its path as the file system spells it: the row stays readable on its own
// while the list and the view briefly disagree during a removal.
constexpr int kPathColumn = 1;
constexpr int kPathRole = Qt::UserRole;

// Fills a row of the view from the file at `path` as it is on disk now.
void ShowFile(QTreeWidgetItem& item, const std::string& path) {
    const FileListRow row = RowOf(path, ReadAttributes(path).size);
    const QString icon = row.encrypted ? QStringLiteral("Lock") : QStringLiteral("Doc");
    item.setText(0, QtPath(row.path));
    item.setText(1, QtPath(row.fileName));
    item.setText(2, QString::fromStdString(row.kbyte));
    item.setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    item.setIcon(0, ImageIcon(icon));
    item.setData(0, Qt::UserRole, icon);
    item.setData(kPathColumn, kPathRole, QByteArray::fromStdString(path));
}

// Where the current row goes when rows leave, as when they leave one by one: it stays, or the
// last row before it that stays takes its place, or else the first one after it.
QTreeWidgetItem* StayingNeighbour(const QList<QTreeWidgetItem*>& all, qsizetype current,
                                  const QSet<QTreeWidgetItem*>& staying) {
    if (current < 0) {
        return nullptr;
    }
    for (qsizetype i = current; i >= 0; --i) {
        if (staying.contains(all[i])) {
            return all[i];
        }
    }
    for (qsizetype i = current + 1; i < all.size(); ++i) {
        if (staying.contains(all[i])) {
            return all[i];
        }
    }
    return nullptr;
}

}  // namespace

FileListView::FileListView(FileList& list, QWidget* parent) : QTreeWidget(parent), list_(list) {
    setObjectName(QStringLiteral("lstVwFile"));
    setColumnCount(3);
    setHeaderLabels({QStringLiteral("Path"), QStringLiteral("File Name"), QStringLiteral("kbyte")});
    headerItem()->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    setColumnWidth(0, Px(4000));
    setColumnWidth(1, Px(2000));
    setColumnWidth(2, Px(1000));
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setIconSize(QSize(16, 16));
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    setItemDelegate(new CutShortTips(this));

    // No current item until the user picks one, so that Tab enters on nothing and the first
    // Down goes to the first row.
    setCurrentIndex(QModelIndex());
    setAccessibleName(QStringLiteral("File list"));
    setAccessibleDescription(
        QStringLiteral("The files EnCrypt and DeCrypt work on. Delete removes the selected items; "
                       "the Menu key opens the context menu."));

    pop_ = new QMenu(QStringLiteral("POP"), this);
    pop_->setObjectName(QStringLiteral("Pop"));
    QAction* popDel =
        pop_->addAction(QStringLiteral("Delete"), this, &FileListView::deleteSelected);
    popDel->setObjectName(QStringLiteral("popDel"));
    QAction* popClear = pop_->addAction(QStringLiteral("Clear"), this, &FileListView::clearAll);
    popClear->setObjectName(QStringLiteral("popClear"));
    pop_->addSeparator();
    popUpgrade_ = pop_->addAction(QStringLiteral("Upgrade to Tarvok 2..."));
    popUpgrade_->setObjectName(QStringLiteral("popUpgrade"));
    popVerify_ = pop_->addAction(QStringLiteral("Verify..."));
    popVerify_->setObjectName(QStringLiteral("popVerify"));
    updateArchiveEntries();
    connect(this, &QTreeWidget::itemSelectionChanged, this, &FileListView::updateArchiveEntries);

    for (std::size_t i = 0; i < list_.count(); ++i) {
        itemAdded(i);
    }
    list_.setListener(this);
}

FileListView::~FileListView() {
    list_.setListener(nullptr);
    qDeleteAll(heldRows_);
}

void FileListView::itemAdded(std::size_t index) {
    auto* item = new QTreeWidgetItem;
    ShowFile(*item, list_.text(index));
    const std::size_t treeBase = list_.treeBase(index);
    if (treeBase != 0) {
        const QString tip = treeToolTip(list_.text(index), treeBase);
        for (int column = 0; column < columnCount(); ++column) {
            item->setToolTip(column, tip);
        }
    }
    dropLeftRows();
    const auto position = static_cast<int>(index);
    if (holdingRows_ && position == topLevelItemCount() + heldRows_.size()) {
        heldRows_.append(item);
        return;
    }
    showHeldRows();
    insertTopLevelItem(position, item);
    scrollToItem(item);
}

void FileListView::itemRemoved(std::size_t index) {
    showHeldRows();
    const auto row = static_cast<int>(index);
    if (!leftRows_.empty()) {
        auto& [first, count] = leftRows_.back();
        // The next row moved up into the place of the one removed, or the row before it went.
        if (row == first || row == first - 1) {
            first = std::min(first, row);
            ++count;
            return;
        }
    }
    leftRows_.emplace_back(row, 1);
    if (isEnabled() && !holdingLeftRows_) {
        dropLeftRows();
    }
}

void FileListView::dropLeftRows() {
    const std::vector<std::pair<int, int>> left = std::exchange(leftRows_, {});
    if (left.size() > kStretchesRemovedInPlace) {
        refillWithout(left);
        return;
    }
    for (const auto& [first, count] : left) {
        model()->removeRows(first, count);
    }
}

void FileListView::refillWithout(const std::vector<std::pair<int, int>>& left) {
    const QList<QTreeWidgetItem*> selected = selectedItems();
    QTreeWidgetItem* const wasCurrent = currentItem();
    // Out of the view in one step and back in another, whatever the number of stretches.
    const QList<QTreeWidgetItem*> all = invisibleRootItem()->takeChildren();
    QList<QTreeWidgetItem*> rows = all;
    for (const auto& [first, count] : left) {
        rows.remove(first, count);
    }
    const QSet<QTreeWidgetItem*> staying(rows.cbegin(), rows.cend());
    QTreeWidgetItem* current = StayingNeighbour(all, all.indexOf(wasCurrent), staying);
    for (QTreeWidgetItem* item : all) {
        if (!staying.contains(item)) {
            delete item;
        }
    }
    insertTopLevelItems(0, rows);
    if (current != nullptr) {
        setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    }
    for (QTreeWidgetItem* item : selected) {
        if (staying.contains(item)) {
            item->setSelected(true);
        }
    }
}

void FileListView::clearAll() {
    dropLeftRows();
    // The list empties itself item by item; the view follows in one step.
    list_.setListener(nullptr);
    list_.clear();
    list_.setListener(this);
    qDeleteAll(std::exchange(heldRows_, {}));
    clear();
}

void FileListView::holdNewRows(bool hold) {
    holdingRows_ = hold;
    if (!hold) {
        showHeldRows();
    }
}

void FileListView::holdLeftRows(bool hold) {
    holdingLeftRows_ = hold;
    if (!hold && isEnabled()) {
        dropLeftRows();
    }
}

void FileListView::showHeldRows() {
    if (heldRows_.isEmpty()) {
        return;
    }
    QTreeWidgetItem* last = heldRows_.back();
    // One insertion: the view lays its rows out once for the lot.
    insertTopLevelItems(topLevelItemCount(), std::exchange(heldRows_, {}));
    scrollToItem(last);
}

QString FileListView::treeToolTip(const std::string& path, std::size_t treeBase) {
    const QString folder = QtPath(TreeRelativeFolder(path, treeBase));
    return QStringLiteral("With a destination folder, its output goes into %1%2 there")
        .arg(folder, QDir::separator());
}

void FileListView::deleteSelected() {
    dropLeftRows();
    std::vector<std::size_t> selected;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        if (topLevelItem(i)->isSelected()) {
            selected.push_back(static_cast<std::size_t>(i));
        }
    }
    removeFromList(std::move(selected));
}

std::vector<std::string> FileListView::selectedArchives() const {
    std::vector<std::string> archives = selectedPaths();
    std::erase_if(archives,
                  [](const std::string& path) { return !TakenByRun(path, RunKind::Upgrade); });
    return archives;
}

std::vector<std::string> FileListView::selectedPaths() const {
    std::vector<std::string> paths;
    std::set<std::string> seen;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        const QTreeWidgetItem& item = *topLevelItem(i);
        const std::string path = item.data(kPathColumn, kPathRole).toByteArray().toStdString();
        if (item.isSelected() && seen.insert(path).second) {
            paths.push_back(path);
        }
    }
    return paths;
}

void FileListView::followDisk(const std::set<std::string>& paths) {
    dropLeftRows();
    std::vector<std::size_t> gone;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        const std::string& path = list_.text(static_cast<std::size_t>(i));
        if (paths.count(path) == 0) {
            continue;
        }
        const FileAttributes attributes = ReadAttributes(path);
        if (attributes.exists && attributes.regular) {
            ShowFile(*topLevelItem(i), path);
        } else {
            gone.push_back(static_cast<std::size_t>(i));
        }
    }
    removeFromList(std::move(gone));
}

void FileListView::removeFromList(std::vector<std::size_t> indexes) {
    // The list removes its items one by one; their rows leave together.
    const bool wasHolding = std::exchange(holdingLeftRows_, true);
    list_.removeSelected(std::move(indexes));
    holdLeftRows(wasHolding);
}

void FileListView::updateArchiveEntries() {
    const bool archivesChosen = isEnabled() && !selectedArchives().empty();
    popUpgrade_->setEnabled(archivesChosen);
    popVerify_->setEnabled(archivesChosen);
}

void FileListView::changeEvent(QEvent* event) {
    QTreeWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        if (isEnabled() && !holdingLeftRows_) {
            dropLeftRows();
        }
        updateArchiveEntries();
    }
}

void FileListView::mousePressEvent(QMouseEvent* event) {
    QTreeWidget::mousePressEvent(event);
    if (event->button() == Qt::RightButton) {
        pop_->popup(event->globalPosition().toPoint());
    }
}

void FileListView::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Delete && modifiers == Qt::NoModifier) {
        selectCurrentIfNone();
        deleteSelected();
        return;
    }
    if ((event->key() == Qt::Key_Menu && modifiers == Qt::NoModifier) ||
        (event->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier)) {
        popUpAtCurrentItem();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void FileListView::contextMenuEvent(QContextMenuEvent* event) {
    // The right button opens the menu on its press already; this is the Menu key on platforms
    // that turn it into a context-menu request.
    if (event->reason() == QContextMenuEvent::Mouse) {
        QTreeWidget::contextMenuEvent(event);
        return;
    }
    popUpAtCurrentItem();
}

void FileListView::selectCurrentIfNone() {
    // After a removal the focus stays on an unselected item: the keys act on that one, as the
    // user sees it marked.
    if (selectedItems().isEmpty() && currentItem() != nullptr) {
        currentItem()->setSelected(true);
    }
}

void FileListView::popUpAtCurrentItem() {
    if (pop_->isVisible()) {
        return;
    }
    selectCurrentIfNone();
    QPoint place(0, 0);
    if (QTreeWidgetItem* item = currentItem()) {
        scrollToItem(item);
        place = visualItemRect(item).bottomLeft();
    }
    pop_->popup(viewport()->mapToGlobal(place));
    // Opened by a key, the menu starts on its first entry, as the arrows would leave it.
    pop_->setActiveAction(pop_->actions().constFirst());
}

void FileListView::dragEnterEvent(QDragEnterEvent* event) {
    if (CarriesLocalFiles(event->mimeData())) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void FileListView::dragMoveEvent(QDragMoveEvent* event) {
    if (CarriesLocalFiles(event->mimeData())) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void FileListView::dropEvent(QDropEvent* event) {
    if (!CarriesLocalFiles(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // In the order given; folders are not opened, unsuitable files drop out silently. The
    // folder tree's context menu is the way to a folder's files, which the log says once.
    bool folders = false;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (!url.isLocalFile()) {
            continue;
        }
        const QString path = url.toLocalFile();
        folders = folders || QFileInfo(path).isDir();
        AggiungiLstVw(list_, SystemPath(path));
    }
    if (folders) {
        emit foldersDropped();
    }
}

}  // namespace tarvok::gui
