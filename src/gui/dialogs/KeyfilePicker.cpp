/*
 * A check box, a Choose button and an elided label together pick keyfiles. paths_ holds the chosen
 * files in Qt form and survives turning the box off; keyfiles() hands them out only while the box
 * is checked. chooseFiles takes its answer from AskForFiles, and showChosen runs after each
 * change, hiding the button and label while the box is off. Ticking the box with nothing chosen
 * opens the chooser at once.
 */
#include "dialogs/KeyfilePicker.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/ScriptedDialogs.h"
#include "widgets/ElidedLabel.h"
#include "widgets/ScreenFit.h"
#include "widgets/SystemPath.h"

namespace tarvok::gui {

namespace {

// Filled by setNextFiles; each AskForFiles call takes at most one list from it.
AnswerQueue<QStringList> queuedFiles;

QStringList AskForFiles(QWidget* parent) {
    // A queued answer wins even when it is empty, which chooseFiles reads as a cancel.
    if (std::optional<QStringList> queued = queuedFiles.take()) {
        return *queued;
    }
    if (DialogsScripted()) {
        return {};
    }
    QFileDialog dialog(parent, QStringLiteral("Choose Keyfiles"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    new ScreenFit(&dialog);
    // A cancelled dialog returns no files, so chooseFiles keeps the earlier choice.
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    return dialog.selectedFiles();
}

// "2 keyfiles: a.key, photo.jpg": the count first, so that a cut line still tells it.
QString ChosenText(const QStringList& paths) {
    if (paths.isEmpty()) {
        return QStringLiteral("No keyfile chosen");
    }
    QStringList names;
    for (const QString& path : paths) {
        // Only file names appear, never folders.
        names << QFileInfo(path).fileName();
    }
    // ["/k/a.key", "/p/photo.jpg"] gives "2 keyfiles: a.key, photo.jpg".
    const QString count = paths.size() == 1 ? QStringLiteral("1 keyfile")
                                            : QStringLiteral("%1 keyfiles").arg(paths.size());
    return count + QStringLiteral(": ") + names.join(QStringLiteral(", "));
}

}  // namespace

KeyfilePicker::KeyfilePicker(QWidget* parent) : QWidget(parent) {
    use_ = new QCheckBox(QStringLiteral("Use &keyfiles"));
    use_->setObjectName(QStringLiteral("chkKeyfiles"));
    use_->setAccessibleName(QStringLiteral("Use keyfiles"));
    use_->setAccessibleDescription(
        QStringLiteral("The key also needs the whole content of the chosen files (Tarvok 2 "
                       "only). Without every one of them the files cannot be decrypted."));
    choose_ = new QPushButton(QStringLiteral("C&hoose..."));
    choose_->setObjectName(QStringLiteral("cmdKeyfiles"));
    choose_->setAutoDefault(false);
    choose_->setAccessibleName(QStringLiteral("Choose keyfiles"));
    choose_->setAccessibleDescription(QStringLiteral("Opens a file chooser for the keyfiles."));
    choose_->setToolTip(QStringLiteral("Choose the keyfiles (Alt+H)"));
    chosen_ = new ElidedLabel;
    chosen_->setObjectName(QStringLiteral("lblKeyfiles"));
    chosen_->setAccessibleName(QStringLiteral("Keyfiles"));

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(use_);
    row->addWidget(choose_);
    row->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(row);
    layout->addWidget(chosen_);

    connect(use_, &QCheckBox::toggled, this, [this](bool on) {
        // Turned on with nothing chosen: the chooser at once, as the user surely wants it; left
        // without a choice, the box goes off again.
        if (on && paths_.isEmpty()) {
            chooseFiles();
            if (paths_.isEmpty()) {
                // This re-enters the handler with on false, which only redraws.
                use_->setChecked(false);
            }
        }
        showChosen();
    });
    connect(choose_, &QPushButton::clicked, this, &KeyfilePicker::chooseFiles);
    // The box starts off, so the button and label start hidden.
    showChosen();
}

std::vector<std::string> KeyfilePicker::keyfiles() const {
    std::vector<std::string> paths;
    // Files chosen earlier stay in paths_ but are not returned while the box is off.
    if (!use_->isChecked()) {
        return paths;
    }
    for (const QString& path : paths_) {
        paths.push_back(SystemPath(path));
    }
    return paths;
}

void KeyfilePicker::setKeyfiles(const std::vector<std::string>& paths) {
    // paths_ is filled before setChecked, so the toggled handler sees files and opens no chooser.
    paths_.clear();
    for (const std::string& path : paths) {
        paths_ << QDir::fromNativeSeparators(QtPath(path));
    }
    use_->setChecked(!paths_.isEmpty());
    showChosen();
}

bool KeyfilePicker::wantsFiles() const {
    return use_->isChecked() && paths_.isEmpty();
}

void KeyfilePicker::allow(bool allowed) {
    // Unticking first means keyfiles() returns none; paths_ is kept, so ticking again after
    // allow(true) restores the choice.
    if (!allowed) {
        use_->setChecked(false);
    }
    setEnabled(allowed);
    // Said where the user looks for why the box cannot be ticked.
    use_->setToolTip(allowed ? QString()
                             : QStringLiteral("Keyfiles need the Strong (Tarvok 2) format"));
}

void KeyfilePicker::chooseFiles() {
    const QStringList chosen = AskForFiles(window());
    // Only a non-empty choice replaces paths_; the earlier files and the box state otherwise stay.
    if (!chosen.isEmpty()) {
        paths_ = chosen;
        // When called from the toggled handler the box is already on, so this emits no second
        // toggle.
        use_->setChecked(true);
    }
    showChosen();
}

void KeyfilePicker::showChosen() {
    const bool on = use_->isChecked();
    choose_->setVisible(on);
    chosen_->setVisible(on);
    const QString text = ChosenText(paths_);
    chosen_->setFullText(text);
    chosen_->setAccessibleDescription(text);
}

void KeyfilePicker::setNextFiles(const QStringList& paths) {
    queuedFiles.push(paths);
}

}  // namespace tarvok::gui
