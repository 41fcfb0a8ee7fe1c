#pragma once

#include <QTreeWidget>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "runs/FileList.h"

class QAction;
class QMenu;

namespace tarvok::gui {

// lstVwFile: the view of the file list. The core's FileList stays the one source of truth; this
// view follows it through the listener and changes it only through the list's own operations.
class FileListView : public QTreeWidget, public FileList::Listener {
    Q_OBJECT
public:
    FileListView(FileList& list, QWidget* parent = nullptr);
    ~FileListView() override;

    void itemAdded(std::size_t index) override;
    void itemRemoved(std::size_t index) override;

    // popDel and the toolbar's Delete: every selected item goes.
    void deleteSelected();
    // popClear and the toolbar's Clear.
    void clearAll();

    // The paths of the selected encrypted files, each once, in list order: what popUpgrade
    // and popVerify act on.
    std::vector<std::string> selectedArchives() const;
    // The paths of all selected items, each once, in list order.
    std::vector<std::string> selectedPaths() const;
    // After a run that leaves its items in the list: each of these paths shows its file as it is
    // on disk now, and leaves the list when that is no regular file any more.
    void followDisk(const std::set<std::string>& paths);

    QMenu* pop() const { return pop_; }
    // Opens the context menu below the current item (the keyboard's way to it); with nothing
    // selected, the current item is selected first. Delete does the same for the removal.
    void popUpAtCurrentItem();
    // "Upgrade to Tarvok 2...": enabled while the list is (no run under way) and an encrypted
    // file is selected. The window runs it.
    QAction* popUpgrade() const { return popUpgrade_; }
    // "Verify...": enabled as popUpgrade is. The window runs it.
    QAction* popVerify() const { return popVerify_; }

    // While many items arrive at once (a folder walk), rows are held back and shown together at
    // each showHeldRows, and the view scrolls once, not per item. Rows are shown at the end too.
    void holdNewRows(bool hold);
    void showHeldRows();
    // Rows whose items leave the list while the view is disabled or holds them (a run, whose
    // check of its files comes before the view is disabled; Delete, which the list carries out
    // item by item) go when it is enabled and no longer holds them, each stretch of neighbours
    // in one step; past a few stretches, the view is refilled with the rows that stay, in two
    // steps. A screen reader that has read the rows makes every single removal cost as much as
    // all the rows it has read.
    void holdLeftRows(bool hold);
    void dropLeftRows();

    // The tooltip of an item found by walking a folder: where its output goes.
    static QString treeToolTip(const std::string& path, std::size_t treeBase);

signals:
    // A drop held folders, which it left out (once per drop).
    void foldersDropped();

protected:
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The entries that take the selected encrypted files: Upgrade and Verify.
    void updateArchiveEntries();
    void refillWithout(const std::vector<std::pair<int, int>>& left);
    void removeFromList(std::vector<std::size_t> indexes);
    void selectCurrentIfNone();

    // More stretches than this leave by refilling the view.
    static constexpr std::size_t kStretchesRemovedInPlace = 8;

    FileList& list_;
    bool holdingRows_ = false;
    bool holdingLeftRows_ = false;
    QList<QTreeWidgetItem*> heldRows_;  // rows for the items after the view's last row
    // Removals not yet shown, in the order they came: first row and count of each stretch.
    std::vector<std::pair<int, int>> leftRows_;
    QMenu* pop_;
    QAction* popUpgrade_;
    QAction* popVerify_;
};

}  // namespace tarvok::gui
