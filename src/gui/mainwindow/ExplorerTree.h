#pragma once

#include <QTreeView>

#include "mainwindow/ExplorerIcons.h"

class QFileSystemModel;
class QTimer;

namespace tarvok::gui {

// ExpTree: the folder tree of the machine. The folder chosen in it is SelectedFolder; a change
// of that choice raises FolderChosen.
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

signals:
    void FolderChosen();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void revealTarget();

    ExplorerIcons iconProvider_;  // the destructor deletes the model, its user, first
    QFileSystemModel* folders_;
    QString startFolder_;
    QString target_;  // the folder still being brought into view; empty once the user moves
    QTimer* revealTimer_;
    QTimer* settleTimer_;  // checks the folder is still in view once the view has laid out
};

}  // namespace tarvok::gui
