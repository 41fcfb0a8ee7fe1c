#pragma once

#include <QGroupBox>

class QFileSystemModel;
class QLabel;
class QListView;
class QTreeView;

namespace tarvok::gui {

class ExpToolBar;

// frmExp: the explorer frame with the folder tree, the folder's contents, the toolbar and the
// banner picture. A click on a file of the contents pane offers it to the file list.
class ExplorerFrame : public QGroupBox {
    Q_OBJECT
public:
    explicit ExplorerFrame(QWidget* parent = nullptr);

    // The folder chosen in the tree.
    QString selectedFolder() const;
    // Points the contents pane at a folder.
    void showFolder(const QString& folder);
    // Points the contents pane at the tree's folder again, so that new files appear.
    void refreshList() { showFolder(selectedFolder()); }

    ExpToolBar* toolExp() const { return toolExp_; }
    QTreeView* expTree() const { return expTree_; }
    QListView* expList() const { return expList_; }

signals:
    // A file of the contents pane was clicked (a local path, not yet checked).
    void fileClicked(const QString& path);

private:
    QFileSystemModel* folders_;
    QFileSystemModel* contents_;
    QTreeView* expTree_;
    QListView* expList_;
    ExpToolBar* toolExp_;
    QLabel* image1_;
};

}  // namespace tarvok::gui
