#pragma once

#include <QTreeWidget>

#include "runs/FileList.h"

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

    QMenu* pop() const { return pop_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    FileList& list_;
    QMenu* pop_;
};

}  // namespace tarvok::gui
