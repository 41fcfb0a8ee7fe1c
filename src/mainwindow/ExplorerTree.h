#pragma once

#include <QTreeView>

class QFileSystemModel;

namespace tarvok::gui {

// ExpTree: the folder tree of the machine. The folder chosen in it is SelectedFolder; a change
// of that choice raises FolderChosen.
class ExplorerTree : public QTreeView {
    Q_OBJECT
public:
    explicit ExplorerTree(QWidget* parent = nullptr);

    // The full path of the folder chosen in the tree; the folder it was opened at while nothing
    // is chosen (a folder the tree does not show, such as a hidden one).
    QString SelectedFolder() const;

    // Chooses a folder and brings it into view, expanded. The tree reads folders lazily, so the
    // folder is brought into view again as its parents finish loading, until the user takes over.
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

    QFileSystemModel* folders_;
    QString startFolder_;
    QString target_;  // the folder still being brought into view; empty once the user moves
};

}  // namespace tarvok::gui
