#pragma once

#include <QAccessible>
#include <QTreeView>

#include "mainwindow/ExplorerIcons.h"

class QAction;
class QFileSystemModel;
class QMenu;
class QTimer;

namespace tarvok::gui {

// ExpTree: the folder tree of the machine. The folder chosen in it is SelectedFolder; a change
// of that choice raises FolderChosen. Its context menu (and kAddTreeKeys on the chosen folder)
// asks for a folder with everything under it through addFolderWithSubfolders.
class ExplorerTree : public QTreeView {
    Q_OBJECT
public:
    explicit ExplorerTree(QWidget* parent = nullptr);
    ~ExplorerTree() override;

    // The full path of the folder chosen in the tree; the folder it was opened at while nothing
    // is chosen (a folder the tree does not show, such as a hidden one).
    QString SelectedFolder() const;

    // Chooses a folder and brings it into view, expanded. The tree reads folders lazily, so the
    // folder is brought into view again as its parents' rows arrive, until the user scrolls,
    // clicks, types or another folder is chosen.
    void openFolder(const QString& folder);

    QFileSystemModel* folders() const { return folders_; }

    // The key of "Add Folder with Subfolders" on the tree, as QKeySequence's portable text.
    static constexpr const char* kAddTreeKeys = "Ctrl+Shift+A";
    QMenu* pop() const { return pop_; }
    QAction* popAddTree() const { return popAddTree_; }
    // Opens the context menu for the chosen folder, below its row (the keyboard's way to it).
    void popUpAtCurrentFolder();

signals:
    void FolderChosen();
    void addFolderWithSubfolders(const QString& folder);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;

private:
    void revealTarget();
    void tellScreenReader(QAccessible::Event what, const QModelIndex& index);
    void buildPop();
    void popUpFor(const QModelIndex& index, const QPoint& place);

    ExplorerIcons iconProvider_;  // the destructor deletes the model, its user, first
    QFileSystemModel* folders_;
    QString startFolder_;
    QString target_;  // the folder still being brought into view; empty once the user moves
    QTimer* revealTimer_;
    QTimer* settleTimer_;  // checks the folder is still in view once the view has laid out
    QMenu* pop_;
    QAction* popAddTree_;
    QString popFolder_;  // the folder the open context menu is for
};

}  // namespace tarvok::gui
