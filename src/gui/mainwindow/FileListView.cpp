#include "mainwindow/FileListView.h"

#include <QDropEvent>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

#include "os/FileAttributes.h"
#include "widgets/Images.h"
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

    pop_ = new QMenu(QStringLiteral("POP"), this);
    pop_->setObjectName(QStringLiteral("Pop"));
    QAction* popDel =
        pop_->addAction(QStringLiteral("Delete"), this, &FileListView::deleteSelected);
    popDel->setObjectName(QStringLiteral("popDel"));
    QAction* popClear = pop_->addAction(QStringLiteral("Clear"), this, &FileListView::clearAll);
    popClear->setObjectName(QStringLiteral("popClear"));

    for (std::size_t i = 0; i < list_.count(); ++i) {
        itemAdded(i);
    }
    list_.setListener(this);
}

FileListView::~FileListView() {
    list_.setListener(nullptr);
}

void FileListView::itemAdded(std::size_t index) {
    const std::string& path = list_.text(index);
    const FileListRow row = RowOf(path, ReadAttributes(path).size);
    auto* item = new QTreeWidgetItem;
    item->setText(0, QFile::decodeName(QByteArray::fromStdString(row.path)));
    item->setText(1, QFile::decodeName(QByteArray::fromStdString(row.fileName)));
    item->setText(2, QString::fromStdString(row.kbyte));
    item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    item->setIcon(0, ImageIcon(row.encrypted ? QStringLiteral("Lock") : QStringLiteral("Doc")));
    item->setData(0, Qt::UserRole, row.encrypted ? QStringLiteral("Lock") : QStringLiteral("Doc"));
    insertTopLevelItem(static_cast<int>(index), item);
    scrollToItem(item);
}

void FileListView::itemRemoved(std::size_t index) {
    delete takeTopLevelItem(static_cast<int>(index));
}

void FileListView::deleteSelected() {
    std::vector<std::size_t> selected;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        if (topLevelItem(i)->isSelected()) {
            selected.push_back(static_cast<std::size_t>(i));
        }
    }
    list_.removeSelected(std::move(selected));
}

void FileListView::clearAll() {
    list_.clear();
}

void FileListView::mousePressEvent(QMouseEvent* event) {
    QTreeWidget::mousePressEvent(event);
    if (event->button() == Qt::RightButton) {
        pop_->popup(event->globalPosition().toPoint());
    }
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
    // In the order given; folders are not opened, unsuitable files drop out silently.
    for (const QUrl& url : event->mimeData()->urls()) {
        if (!url.isLocalFile()) {
            continue;
        }
        AggiungiLstVw(list_, QFile::encodeName(url.toLocalFile()).toStdString());
    }
}

}  // namespace tarvok::gui
