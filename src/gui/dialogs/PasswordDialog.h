#pragma once

#include <QDialog>
#include <functional>

#include "fileops/Session.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace tarvok::gui {

// The password and options dialog. It writes its answers straight into the run's options:
// Password (empty after Cancel or a close by the title bar), OverwriteExisting, DeleteSource,
// and DestinationFolder through the folder chooser.
class FrmPWD : public QDialog {
    Q_OBJECT
public:
    using Script = std::function<void(FrmPWD&)>;

    // Shows the dialog modally. True when a password was confirmed.
    static bool ask(QWidget* parent, Options& options);

    // Test hooks: the next Ask() shows the dialog without waiting and hands it to the script,
    // which plays the user; a dialog the script leaves open is cancelled.
    static void setNextScript(Script script);
    // A script that types the text and presses OK (ok true) or Cancel.
    static Script answer(const QString& text, bool ok);

    FrmPWD(Options& options, QWidget* parent = nullptr);

    void reject() override;

private:
    void pressOk();

    Options& options_;
    QLineEdit* txtPwd_;
    QCheckBox* chk_;
    QRadioButton* optOver_;
    QRadioButton* optNoOver_;
    // "Same Folder as Source File" and "Different Unique Folder"; their object names keep the
    // design's optDiffPath and optUniquePath, though the first means the same folder.
    QRadioButton* optSameFolder_;
    QRadioButton* optChosenFolder_;
    QToolButton* cmdFolder_;
    QCheckBox* chkDelFile_;
    QPushButton* okButton_;
    QPushButton* cancelButton_;
    bool decided_ = false;
};

}  // namespace tarvok::gui
