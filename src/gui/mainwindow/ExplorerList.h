#pragma once

#include <QModelIndexList>
#include <QWidget>
#include <cstdint>
#include <memory>

class QAbstractItemDelegate;
class QAbstractItemView;
class QFileSystemModel;
class QMimeData;
class QStackedLayout;
class QTreeView;

namespace tarvok::gui {

class ExplorerIcons;
class FolderListView;
class TileDelegate;

// ExpList: the contents of one folder. ShownFolder names the folder, ViewMode the display
// (0 tiles, 1 list, 2 small icons, 3 details, 4 large icons), and a click on an item raises
// ItemClicked with the item's path and attributes ready to be read; so do Return and Space,
// once for each selected item (or the current one). Its items can be dragged out as a URL list.
class ExplorerList : public QWidget {
    Q_OBJECT
public:
    // The platform's file-attribute bits that the list reports.
    static constexpr std::int32_t kReadOnly = 1;
    static constexpr std::int32_t kHidden = 2;
    static constexpr std::int32_t kFolder = 16;
    static constexpr std::int32_t kArchive = 32;

    explicit ExplorerList(QWidget* parent = nullptr);
    ~ExplorerList() override;

    QString ShownFolder() const { return shownFolder_; }
    void setShownFolder(const QString& folder);

    // The full path of the item the user last clicked; empty when there is none.
    QString ClickedPath() const { return clickedPath_; }
    // The attribute bits of that item as they are now; 0 when it is gone or is neither a file
    // nor a folder.
    std::int32_t ClickedAttributes() const;

    std::int16_t ViewMode() const { return viewMode_; }
    void setViewMode(std::int16_t mode);
    // The toolbar's Views button: the next of the four modes it steps through (tiles, list,
    // small icons, details), after details the first again.
    void stepViewMode();

    // The view showing the current mode, and what a drag of its selected items carries.
    QAbstractItemView* currentView() const;
    QMimeData* dragData() const;
    QFileSystemModel* contents() const { return contents_; }

    static std::int32_t attributesOf(const QString& path);

signals:
    void ItemClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void itemClicked(const QModelIndex& index);
    void chooseByKey();
    // Shows one of the two views, handing it the selection and current item of the other.
    void showView(QAbstractItemView* view);
    // The selected entries of the view shown, one index each.
    QModelIndexList selectedRows() const;

    std::unique_ptr<ExplorerIcons> iconProvider_;  // the destructor deletes the model first
    QFileSystemModel* contents_;
    QStackedLayout* stack_;
    FolderListView* icons_;
    QTreeView* details_;
    TileDelegate* tiles_;
    QAbstractItemDelegate* plain_;
    QString shownFolder_;
    QString clickedPath_;
    std::int16_t viewMode_ = -1;
};

}  // namespace tarvok::gui
