#pragma once

#include <QDialog>
#include <functional>
#include <map>

#include "fileops/Session.h"

class QCheckBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace tarvok::gui {

class ElidedLabel;
class KeyfilePicker;
class ShownPassphrase;
class StrengthMeter;

// The password and options dialog. It writes its answers straight into the run's options:
// Password (empty after Cancel or a close by the title bar), OverwriteExisting, DeleteSource
// (not for an upgrade, which deletes nothing), DestinationFolder through the folder chooser, and,
// when encrypting, the format (the last one confirmed is kept in the user's settings for the
// next start), and the keyfiles. EnCrypt also offers a generated passphrase. A verification asks
// for the password (and keyfiles) alone.
class FrmPWD : public QDialog {
    Q_OBJECT
public:
    using Script = std::function<void(FrmPWD&)>;

    // Shows the dialog modally. True when a password was confirmed. Decryption and upgrade runs
    // offer no format choice and take any password that the run's rule accepts.
    // Each run shows only the options that apply to it.
    static bool ask(QWidget* parent, Options& options, RunKind kind = RunKind::Encrypt);

    // Test hooks: the next Ask() shows the dialog without waiting and hands it to the script,
    // which plays the user; a dialog the script leaves open is cancelled.
    static void setNextScript(Script script);
    // A script that types the text (into both fields when the dialog asks twice) and presses OK
    // (ok true) or Cancel.
    static Script answer(const QString& text, bool ok);
    // The same with a different text in "Repeat Password:", as a typo would leave it.
    static Script answer(const QString& text, const QString& repeated, bool ok);

    explicit FrmPWD(Options& options, RunKind kind = RunKind::Encrypt, QWidget* parent = nullptr);

    void reject() override;

private:
    // The parts of the dialog, made and wired once by the constructor.
    QLabel* makePasswordFields();
    QHBoxLayout* makeMaskRow();
    QGroupBox* makeOutputFileFrame();
    QGroupBox* makeFolderFrame();
    QGroupBox* makeFormatFrame();
    void arrangeControls();
    void connectControls();
    void loadOptions();
    QLabel* makeUpgradeNote();
    QLabel* makeVerifyNote();
    void describeControls();
    bool asksTwice() const { return kind_ != RunKind::Decrypt && kind_ != RunKind::Verify; }
    // A verification writes nothing: no destination, no overwrite, no deletion to choose.
    bool writesOutputs() const { return kind_ != RunKind::Verify; }
    // Only a run that makes new files can take a new password: an upgrade keeps each archive's.
    bool offersPassphrase() const { return kind_ == RunKind::Encrypt; }
    void connectPassphrase();
    void generatePassphrase();
    void showMask(bool masked);
    void showFolder();
    // The format the encryption options choose (the meter and the password rule follow it).
    ArchiveFormat chosenFormat() const;
    void showMeter();
    // Keyfiles only for a format whose keys take them.
    void allowKeyfiles();
    bool keyfilesAccepted(ArchiveFormat format);
    void judgeTyped();
    // The text typed as a secret; no other copy of it is left behind.
    SecretString typedSecret() const;
    bool repeatedAsTyped();
    void forgetTexts();
    void pressOk();

    Options& options_;
    RunKind kind_;
    QLineEdit* txtPwd_;
    StrengthMeter* meter_;
    // The password typed again, for runs that write files only that password opens; shown only
    // while the text is masked.
    QLabel* lblRepeat_;
    QLineEdit* txtRepeat_;
    QCheckBox* chk_;
    // Generate and the phrase it shows; none for the runs that offer no passphrase.
    QPushButton* cmdGenerate_ = nullptr;
    ShownPassphrase* shownPhrase_ = nullptr;
    KeyfilePicker* keyfiles_;
    QRadioButton* optOver_;
    QRadioButton* optNoOver_;
    // "Same Folder as Source File" and "Different Unique Folder"; their object names keep the
    // design's optDiffPath and optUniquePath, though the first means the same folder.
    QRadioButton* optSameFolder_;
    QRadioButton* optChosenFolder_;
    QToolButton* cmdFolder_;
    // The chosen folder under "Different Unique Folder", shortened in the middle when long.
    ElidedLabel* lblFolder_;
    QCheckBox* chkDelFile_;
    QGroupBox* frameFormat_;
    // One option for each format new files can be written in.
    std::map<ArchiveFormat, QRadioButton*> formatOptions_;
    QPushButton* okButton_;
    QPushButton* cancelButton_;
    bool decided_ = false;
};

}  // namespace tarvok::gui
