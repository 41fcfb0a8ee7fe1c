#include "mainwindow/ExplorerList.h"

#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <algorithm>

#include "mainwindow/ExplorerIcons.h"
#include "mainwindow/FolderListView.h"
#include "mainwindow/TileDelegate.h"
#include "os/FileAttributes.h"
#include "widgets/SystemPath.h"

namespace tarvok::gui {

namespace {

constexpr const char* kToolTip = "Click or Drap&Drop to Add Files";

// Return, Enter or Space alone: the keyboard's click. With a modifier Space keeps the view's own
// meaning (Ctrl+Space toggles the selection).
bool IsChoiceKey(const QKeyEvent& key) {
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    return modifiers == Qt::NoModifier &&
           (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter ||
            key.key() == Qt::Key_Space);
}

void OfferForDragging(QAbstractItemView& view) {
    view.setDragEnabled(true);
    view.setDragDropMode(QAbstractItemView::DragOnly);
    view.setDefaultDropAction(Qt::CopyAction);
    view.setAcceptDrops(false);
}

// The selection and current item of one view given to the other before it shows, so that only
// the focus that follows a mode switch is announced; quietly, since the tree announces a new
// current item even while hidden.
void HandOver(const QAbstractItemView& from, QAbstractItemView& to) {
    QItemSelectionModel* target = to.selectionModel();
    {
        const QSignalBlocker quiet(target);
        target->select(from.selectionModel()->selection(),
                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        target->setCurrentIndex(from.selectionModel()->currentIndex(),
                                QItemSelectionModel::NoUpdate);
    }
    to.scrollTo(target->currentIndex());
    to.viewport()->update();
}

}  // namespace

ExplorerList::ExplorerList(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ExpList"));
    setToolTip(QLatin1String(kToolTip));

    contents_ = new QFileSystemModel(this);
    contents_->setFilter(QDir::AllEntries | QDir::NoDotAndDotDot);
    contents_->sort(0);
    iconProvider_ = std::make_unique<ExplorerIcons>();
    contents_->setIconProvider(iconProvider_.get());

    icons_ = new FolderListView;
    icons_->setObjectName(QStringLiteral("ExpListItems"));
    details_ = new QTreeView;
    details_->setObjectName(QStringLiteral("ExpListDetails"));
    details_->setModel(contents_);
    // Each view keeps a selection of its own: a shared one would make the hidden view announce
    // every move to a screen reader as well. A mode switch hands the selection over.
    icons_->setModel(contents_);
    tiles_ = new TileDelegate(this);
    plain_ = new QStyledItemDelegate(this);

    details_->setRootIsDecorated(false);
    details_->setItemsExpandable(false);
    details_->setUniformRowHeights(true);
    details_->setAllColumnsShowFocus(true);
    details_->header()->setStretchLastSection(false);
    details_->setColumnWidth(0, 140);
    details_->setColumnWidth(1, 76);
    details_->setColumnWidth(2, 96);
    details_->setColumnWidth(3, 120);
    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(icons_), static_cast<QAbstractItemView*>(details_)}) {
        view->setToolTip(QLatin1String(kToolTip));
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        OfferForDragging(*view);
        connect(view, &QAbstractItemView::clicked, this, &ExplorerList::itemClicked);
        view->installEventFilter(this);
        // No current item until the user picks one: Tab then enters the view on nothing, and
        // the first Down goes to the first file (Qt made the first file current, unselected, so
        // that the first Down went to the second).
        view->setCurrentIndex(QModelIndex());
        view->setAccessibleName(QStringLiteral("Folder contents"));
        view->setAccessibleDescription(
            QStringLiteral("The files of the folder chosen in the tree. Return or Space adds the "
                           "selected files to the file list."));
    }

    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->addWidget(icons_);
    stack_->addWidget(details_);
    setViewMode(1);
}

ExplorerList::~ExplorerList() {
    // The model asks for icons until it goes; it must go first.
    delete contents_;
}

void ExplorerList::setShownFolder(const QString& folder) {
    shownFolder_ = folder;
    // What was picked in the folder shown before must not stay current out of sight: Return or
    // Space would add that folder's file, and the first arrow would start from its row.
    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(icons_), static_cast<QAbstractItemView*>(details_)}) {
        view->selectionModel()->clear();
    }
    const QModelIndex root = contents_->setRootPath(folder);
    icons_->setRootIndex(root);
    details_->setRootIndex(root);
}

std::int32_t ExplorerList::ClickedAttributes() const {
    return clickedPath_.isEmpty() ? 0 : attributesOf(clickedPath_);
}

std::int32_t ExplorerList::attributesOf(const QString& path) {
    const FileAttributes a = ReadAttributes(SystemPath(path));
    std::int32_t bits = 0;
    if (a.directory) {
        bits = kFolder;
    } else if (a.regular) {
        bits = kArchive;
    } else {
        return 0;
    }
    if (a.readOnly) {
        bits |= kReadOnly;
    }
    if (a.hidden) {
        bits |= kHidden;
    }
    return bits;
}

void ExplorerList::stepViewMode() {
    constexpr std::int16_t kLastSteppedMode = 3;
    setViewMode(viewMode_ >= kLastSteppedMode ? std::int16_t{0}
                                              : static_cast<std::int16_t>(viewMode_ + 1));
}

void ExplorerList::setViewMode(std::int16_t mode) {
    viewMode_ = mode;
    if (mode == 3) {
        showView(details_);
        return;
    }
    // Every other value is laid out by the one list view; values outside 0 to 4 look like 1.
    const bool large = mode == 0 || mode == 4;
    icons_->setViewMode(mode == 4 ? QListView::IconMode : QListView::ListMode);
    // The icon mode switches moving and dropping on; the list only ever offers its items.
    icons_->setMovement(QListView::Static);
    OfferForDragging(*icons_);
    icons_->setResizeMode(QListView::Adjust);
    icons_->setWrapping(true);
    icons_->setFlow(mode == 0 || mode == 2 || mode == 4 ? QListView::LeftToRight
                                                        : QListView::TopToBottom);
    icons_->setIconSize(large ? QSize(32, 32) : QSize(16, 16));
    icons_->setWordWrap(mode == 4);
    icons_->setUniformItemSizes(mode == 0);
    icons_->setItemDelegate(mode == 0 ? static_cast<QAbstractItemDelegate*>(tiles_) : plain_);
    switch (mode) {
        case 0:
            icons_->setGridSize(QSize(152, 42));
            break;
        case 2:
            icons_->setGridSize(QSize(150, 20));
            break;
        case 4:
            icons_->setGridSize(QSize(76, 64));
            break;
        default:
            icons_->setGridSize(QSize());
            break;
    }
    showView(icons_);
}

void ExplorerList::showView(QAbstractItemView* view) {
    QAbstractItemView* shown = currentView();
    if (shown != nullptr && shown != view) {
        HandOver(*shown, *view);
        if (shown->hasFocus()) {
            // The focus moves over first: the stack would take it from the view it hides, which
            // makes that view announce itself once more on its way out.
            view->show();
            view->setFocus();
        }
    }
    stack_->setCurrentWidget(view);
    if (shown != nullptr && shown != view) {
        // Hidden, it keeps no current item: a screen reader would take that item's cell for a
        // second focus. The selection goes over again at the next switch; quietly, as above.
        const QSignalBlocker quiet(shown->selectionModel());
        shown->selectionModel()->clear();
    }
}

QModelIndexList ExplorerList::selectedRows() const {
    QModelIndexList rows;
    for (const QModelIndex& index : currentView()->selectionModel()->selectedIndexes()) {
        if (index.column() == 0) {
            rows << index;
        }
    }
    return rows;
}

QAbstractItemView* ExplorerList::currentView() const {
    return qobject_cast<QAbstractItemView*>(stack_->currentWidget());
}

QMimeData* ExplorerList::dragData() const {
    return contents_->mimeData(selectedRows());
}

bool ExplorerList::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && (watched == icons_ || watched == details_) &&
        IsChoiceKey(*static_cast<QKeyEvent*>(event))) {
        chooseByKey();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ExplorerList::chooseByKey() {
    QModelIndexList rows = selectedRows();
    if (rows.isEmpty() && currentView()->currentIndex().isValid()) {
        rows << currentView()->currentIndex().siblingAtColumn(0);
    }
    // In the order the list shows them, whatever order they were picked in.
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& index : rows) {
        itemClicked(index);
    }
}

void ExplorerList::itemClicked(const QModelIndex& index) {
    clickedPath_ = contents_->filePath(index);
    emit ItemClicked();
}

}  // namespace tarvok::gui
