#pragma once

#include <QListView>

namespace tarvok::gui {

// The list and icon views of the folder contents. Qt's own accessible list reads the model's
// every column as a further item and ignores the root folder, so that a screen reader heard a
// file's size or type, or only the first file; this view tells the screen reader one item per
// file, numbered as the folder lists them, and announces the file the current item moves to.
class FolderListView : public QListView {
    Q_OBJECT
public:
    explicit FolderListView(QWidget* parent = nullptr);

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;
};

}  // namespace tarvok::gui
