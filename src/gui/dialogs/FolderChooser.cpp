/*
 * Modal folder picker with a volume combo box and a flat list. The list shows the open folder's
 * ancestors from the root down, then its subfolders, each row indented by a depth that
 * FolderIndent reads. current_ changes only through openFolder, which refuses folders that are
 * missing or unreadable and otherwise rebuilds the list and the label. Volume changes, row
 * activation, the list's key filter and openParent all go through it. OK stores current_ in
 * destination_, Select stores the highlighted row and Cancel stores empty text; each then closes
 * the dialog. ask plays a queued script instead of exec.
 */
#include "dialogs/FolderChooser.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStorageInfo>
#include <QVBoxLayout>
#include <algorithm>

#include "common/FrontEnd.h"
#include "dialogs/FolderIndent.h"
#include "dialogs/MessageBox.h"
#include "dialogs/ScriptedDialogs.h"
#include "widgets/FocusRing.h"
#include "widgets/Images.h"
#include "widgets/ScreenFit.h"
#include "widgets/SystemPath.h"

namespace tarvok::gui {

namespace {

// Shared by every FrmPath; ask passes it to PlayNextScript, which uses it to decide whether a
// script plays the dialog.
AnswerQueue<FrmPath::Script> queuedScripts;
// Each row's absolute path, in Qt form. FolderIndent's depth uses UserRole + 1, so the two roles
// never collide.
constexpr int kPathRole = Qt::UserRole;

// The mounted volumes, the system's root first ("/", or the system drive on Windows) and the
// others in name order.
QStringList Volumes() {
    const QString systemRoot = QDir::rootPath();
    QStringList roots;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        // The contains check keeps each root once, even when several mounted volumes report the
        // same root path.
        if (volume.isValid() && !roots.contains(volume.rootPath())) {
            roots << volume.rootPath();
        }
    }
    // The system root is added even when no valid volume reports it, so the combo box always has
    // at least one entry.
    if (!roots.contains(systemRoot)) {
        roots << systemRoot;
    }
    // The system root sorts before everything, and the rest go in plain QString order: {"/mnt/b",
    // "/", "/mnt/a"} becomes {"/", "/mnt/a", "/mnt/b"}.
    std::sort(roots.begin(), roots.end(), [&systemRoot](const QString& a, const QString& b) {
        if (a == systemRoot || b == systemRoot) {
            return a == systemRoot;
        }
        return a < b;
    });
    return roots;
}

}  // namespace

// destination_ is a reference, so the caller's string must outlive the dialog; it is written only
// by the three buttons.
FrmPath::FrmPath(std::string& destination, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      destination_(destination) {
    setObjectName(QStringLiteral("frmPath"));
    setWindowTitle(QStringLiteral("Select Folder"));
    setModal(true);

    drive1_ = new QComboBox;
    drive1_->setObjectName(QStringLiteral("Drive1"));
    dir1_ = new QListWidget;
    dir1_->setObjectName(QStringLiteral("Dir1"));
    dir1_->setFixedSize(300, 220);
    // The delegate is parented to dir1_ and is freed with it; it reads FolderIndent::kDepthRole
    // from each row.
    dir1_->setItemDelegate(new FolderIndent(dir1_));
    lblPath_ = new QLabel;
    lblPath_->setObjectName(QStringLiteral("lblPath"));
    lblPath_->setMinimumWidth(300);
    selectButton_ = new QPushButton(QStringLiteral("&Select"));
    selectButton_->setObjectName(QStringLiteral("cmdSelect"));
    okButton_ = new QPushButton(QStringLiteral("OK"));
    okButton_->setObjectName(QStringLiteral("OKButton"));
    // In the list, Return never reaches the default button, because eventFilter consumes it to
    // open a folder.
    okButton_->setDefault(true);
    cancelButton_ = new QPushButton(QStringLiteral("Cancel"));
    cancelButton_->setObjectName(QStringLiteral("CancelButton"));
    drive1_->setAccessibleName(QStringLiteral("Volume"));
    drive1_->setAccessibleDescription(QStringLiteral("The mounted volume to choose a folder on."));
    dir1_->setAccessibleName(QStringLiteral("Folders"));
    dir1_->setAccessibleDescription(
        QStringLiteral("The open folder, its parents and its subfolders. Up and Down move the "
                       "highlight, Right or Return opens the highlighted folder, Left opens the "
                       "parent folder."));
    selectButton_->setAccessibleName(QStringLiteral("Select"));
    selectButton_->setAccessibleDescription(QStringLiteral("Chooses the highlighted folder."));
    selectButton_->setToolTip(QStringLiteral("Choose the highlighted folder"));
    okButton_->setAccessibleName(QStringLiteral("OK"));
    okButton_->setAccessibleDescription(QStringLiteral("Chooses the open folder."));
    cancelButton_->setAccessibleName(QStringLiteral("Cancel"));
    cancelButton_->setAccessibleDescription(QStringLiteral("Closes the chooser; no folder."));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(selectButton_);
    buttons->addStretch();
    buttons->addWidget(okButton_);
    buttons->addWidget(cancelButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(drive1_);
    layout->addWidget(dir1_);
    layout->addWidget(lblPath_);
    layout->addLayout(buttons);
    // The dialog takes its layout's size hint and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Kept inside the screen when shown, whatever the scale.
    new ScreenFit(this);

    // The lists open on the process's current folder and its volume; the label stays empty.
    current_ = QDir::cleanPath(QDir::currentPath());
    const QString home = QStorageInfo(current_).rootPath();
    for (const QString& root : Volumes()) {
        // The visible text uses native separators while the item data keeps Qt's form: "C:/" shows
        // as "C:\" but findData still matches "C:/".
        drive1_->addItem(QDir::toNativeSeparators(root), root);
    }
    // findData gives -1 when the current folder's volume is not listed; clamping picks row 0, the
    // system root.
    driveIndex_ = std::max(0, drive1_->findData(home));
    // This runs before the connect below, so setting the first volume does not call driveChosen.
    drive1_->setCurrentIndex(driveIndex_);
    // The list is filled directly rather than through openFolder, which is why the label stays
    // empty.
    fillFolderList();

    connect(drive1_, &QComboBox::currentIndexChanged, this, &FrmPath::driveChosen);
    // openFolder's result is dropped, so activating an unreadable folder changes nothing and says
    // nothing.
    connect(dir1_, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { openFolder(item->data(kPathRole).toString()); });
    // A click shows the open folder in the label, not the clicked row, whose path is only reached
    // by Select.
    connect(dir1_, &QListWidget::itemClicked, this,
            [this] { lblPath_->setText(QDir::toNativeSeparators(current_)); });
    dir1_->installEventFilter(this);
    connect(selectButton_, &QPushButton::clicked, this, &FrmPath::pressSelect);
    connect(okButton_, &QPushButton::clicked, this, &FrmPath::pressOk);
    connect(cancelButton_, &QPushButton::clicked, this, &FrmPath::pressCancel);
    new FocusRing(this);
}

bool FrmPath::openFolder(const QString& folder) {
    // A relative path is resolved against the process's current folder, and cleanPath removes "."
    // and "..": "/home/u/docs/.." becomes "/home/u".
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    const QDir dir(clean);
    // On failure current_, the list and the label are all left as they were.
    if (!dir.exists() || !dir.isReadable()) {
        return false;
    }
    current_ = clean;
    fillFolderList();
    lblPath_->setText(QDir::toNativeSeparators(current_));
    return true;
}

void FrmPath::fillFolderList() {
    // clear() deletes the old items, so no QListWidgetItem pointer survives a refill.
    dir1_->clear();
    const QIcon folderIcon = DrawingIcon(QStringLiteral("folder"));
    // The open folder's ancestors from the root down, then its subfolders one level deeper.
    QStringList chain;
    // Each step prepends, so "/home/u" gives ["/", "/home", "/home/u"].
    for (QDir walk(current_);; walk.cdUp()) {
        chain.prepend(walk.absolutePath());
        if (walk.isRoot()) {
            break;
        }
    }
    int level = 0;
    // level is captured by reference, so each row takes the value level has at the moment of the
    // call.
    auto addRow = [&](const QString& path, const QString& name, bool open) {
        auto* item = new QListWidgetItem(folderIcon, name);
        item->setData(kPathRole, path);
        item->setData(FolderIndent::kDepthRole, level);
        // Only ancestor rows get an explicit font, and only the last of them, current_, is bold.
        if (open) {
            QFont bold = item->font();
            bold.setBold(path == current_);
            item->setFont(bold);
        }
        dir1_->addItem(item);
    };
    for (const QString& path : chain) {
        // A root's dirName() is empty, so the root row shows its full native path instead, such as
        // "/" or "C:\".
        const QString name =
            QDir(path).isRoot() ? QDir::toNativeSeparators(path) : QDir(path).dirName();
        addRow(path, name, true);
        // After the loop level equals the chain length, so for "/home/u" the chain rows sit at
        // depths 0–2 and the subfolders at 3.
        ++level;
    }
    const QDir dir(current_);
    for (const QString& name :
         dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase)) {
        addRow(dir.filePath(name), name, false);
    }
    // The highlight lands on the open folder itself, the last ancestor row: row 2 for "/home/u".
    dir1_->setCurrentRow(static_cast<int>(chain.size()) - 1);
}

void FrmPath::driveChosen(int index) {
    const QString root = drive1_->itemData(index).toString();
    if (openFolder(root)) {
        // Only a volume that opened becomes the index restored after a later failure.
        driveIndex_ = index;
        return;
    }
    Message message;
    message.text = "The volume " + root.toStdString() + " cannot be opened.";
    message.icon = MessageIcon::Exclamation;
    MessageBox::show(this, message);
    // The blocker stops the revert from re-entering driveChosen; the combo goes back to the last
    // volume that opened.
    const QSignalBlocker quiet(drive1_);
    drive1_->setCurrentIndex(driveIndex_);
}

QString FrmPath::highlightedFolder() const {
    const QListWidgetItem* item = dir1_->currentItem();
    // Falls back to the open folder when no row is current.
    return item == nullptr ? current_ : item->data(kPathRole).toString();
}

void FrmPath::openParent() {
    const QDir dir(current_);
    // A root has no parent, so Left does nothing there.
    if (dir.isRoot()) {
        return;
    }
    const QString left = current_;
    // For "/home/u" this resolves to "/home"; if the parent cannot be read, the open folder stays.
    if (!openFolder(QDir::cleanPath(dir.absoluteFilePath(QStringLiteral(".."))))) {
        return;
    }
    // The folder just left stays highlighted, so that Right goes straight back into it.
    for (int row = 0; row < dir1_->count(); ++row) {
        if (dir1_->item(row)->data(kPathRole).toString() == left) {
            dir1_->setCurrentRow(row);
            return;
        }
    }
}

bool FrmPath::eventFilter(QObject* watched, QEvent* event) {
    if (watched != dir1_ || event->type() != QEvent::KeyPress) {
        return QDialog::eventFilter(watched, event);
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    // Any modifier other than the keypad flag passes the key on unhandled; keypad Enter carries
    // KeypadModifier and still opens.
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        return false;
    }
    switch (key->key()) {
        case Qt::Key_Right:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Return opens, as in the tree pane; taking the open folder is the OK button's job.
            openFolder(highlightedFolder());
            // Consumed, so neither the list nor the default OK button sees the key.
            return true;
        case Qt::Key_Left:
            openParent();
            return true;
        case Qt::Key_Space:
            // The keyboard's click: the highlight stays where it is.
            lblPath_->setText(QDir::toNativeSeparators(current_));
            return true;
        default:
            // Up, Down and every other key keep the list's own handling.
            return false;
    }
}

void FrmPath::pressSelect() {
    // The highlighted row can be an ancestor, the open folder or a subfolder.
    destination_ = SystemPath(highlightedFolder());
    accept();
}

void FrmPath::pressOk() {
    destination_ = SystemPath(current_);
    accept();
}

void FrmPath::pressCancel() {
    // Empty text is how the caller learns that no folder was chosen.
    destination_.clear();
    reject();
}

void FrmPath::keyPressEvent(QKeyEvent* event) {
    // The dialog's own Escape would reject without a word, as the title bar's close does; a
    // keyboard user means Cancel.
    if (event->matches(QKeySequence::Cancel)) {
        pressCancel();
        return;
    }
    QDialog::keyPressEvent(event);
}

void FrmPath::ask(QWidget* parent, std::string& destination) {
    FrmPath dialog(destination, parent);
    if (PlayNextScript(queuedScripts, dialog)) {
        // A script that did not close the dialog leaves it hidden and destination_ untouched, as a
        // title-bar close would.
        dialog.hide();
    } else if (!DialogsScripted()) {
        dialog.exec();
    }
}

void FrmPath::setNextScript(Script script) {
    queuedScripts.push(std::move(script));
}

// If openFolder fails, OK still stores whatever folder was already open.
FrmPath::Script FrmPath::choose(const QString& folder) {
    return [folder](FrmPath& dialog) {
        dialog.openFolder(folder);
        dialog.okButton_->click();
    };
}

FrmPath::Script FrmPath::cancel() {
    return [](FrmPath& dialog) { dialog.cancelButton_->click(); };
}

}  // namespace tarvok::gui
