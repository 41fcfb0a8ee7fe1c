#include "dialogs/PasswordDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/Passphrase.h"
#include "dialogs/FolderChooser.h"
#include "dialogs/KeyfilePicker.h"
#include "dialogs/MessageBox.h"
#include "dialogs/ScriptedDialogs.h"
#include "formats/PasswordRules.h"
#include "formats/RunPassword.h"
#include "runs/BatchRun.h"
#include "widgets/ElidedLabel.h"
#include "widgets/FitScrollArea.h"
#include "widgets/FocusRing.h"
#include "widgets/Images.h"
#include "widgets/MaskedFieldEvents.h"
#include "widgets/RadioGroupFocus.h"
#include "widgets/ScreenFit.h"
#include "widgets/ShownPassphrase.h"
#include "widgets/StrengthMeter.h"
#include "widgets/SystemPath.h"
#include "widgets/TabBarAccessible.h"

namespace tarvok::gui {

namespace {

AnswerQueue<FrmPWD::Script> queuedScripts;

template <typename W>
W* Named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

constexpr const char* kPasswordsDiffer = "The two passwords are not the same";
constexpr const char* kNoKeyfileChosen = "Choose the keyfiles, or turn off Use keyfiles";

const QString kPasswordDescription = QStringLiteral("At least 6 characters. Return confirms.");

// The format of the last confirmed encryption, kept across starts.
const QString kFormatKey = QStringLiteral("encrypt/format");

QSettings UserSettings() {
    // The system's own store (the registry on Windows) unless the tests chose files of their own.
    return QSettings(QSettings::defaultFormat(), QSettings::UserScope, QStringLiteral("Tarvok"),
                     QStringLiteral("Tarvok"));
}

ArchiveFormat RememberedFormat() {
    const WritableFormat* stored = WritableFormatNumbered(UserSettings().value(kFormatKey).toInt());
    // Anything but a format's number, including no setting at all, means the default: the
    // format every installation reads.
    return (stored != nullptr ? *stored : WritableFormats().front()).value;
}

void RememberFormat(ArchiveFormat format) {
    UserSettings().setValue(kFormatKey, WritableFormatOf(format).number);
}

}  // namespace

FrmPWD::FrmPWD(Options& options, RunKind kind, QWidget* parent)
    : QDialog(parent,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      options_(options),
      kind_(kind) {
    setObjectName(QStringLiteral("frmPWD"));
    setWindowTitle(kind_ == RunKind::Upgrade  ? QStringLiteral("Upgrade to Tarvok 2")
                   : kind_ == RunKind::Verify ? QStringLiteral("Verify")
                                              : QStringLiteral("Password"));
    setModal(true);

    arrangeControls();
    describeControls();
    new FocusRing(this);
    txtPwd_->setFocus();
    connectControls();
    loadOptions();
}

QLabel* FrmPWD::makePasswordFields() {
    auto* lblCap =
        Named(new QLabel(QStringLiteral("Insert &Password (min. 6 characters):")), "lblCap");
    txtPwd_ = Named(new QLineEdit, "txtPwd");
    meter_ = new StrengthMeter;
    lblRepeat_ = Named(new QLabel(QStringLiteral("R&epeat Password:")), "lblRepeat");
    txtRepeat_ = Named(new QLineEdit, "txtRepeat");
    for (QLineEdit* field : {txtPwd_, txtRepeat_}) {
        field->setEchoMode(QLineEdit::Password);
        // Every character shows as "#", whatever the style's own mask would be.
        field->setStyleSheet(QStringLiteral("lineedit-password-character: 35;"));
        new MaskedFieldEvents(field);
    }
    chk_ = Named(new QCheckBox(QStringLiteral("&Mask text")), "chk");
    chk_->setChecked(true);

    return lblCap;
}

// "Mask text", and beside it Generate, whose phrase shows under them.
QHBoxLayout* FrmPWD::makeMaskRow() {
    auto* row = new QHBoxLayout;
    row->addWidget(chk_);
    row->addStretch();
    if (!offersPassphrase()) {
        return row;
    }
    cmdGenerate_ = Named(new QPushButton(QStringLiteral("&Generate")), "cmdGenerate");
    // Pressed by its click or its key only: Return still confirms the dialog.
    cmdGenerate_->setAutoDefault(false);
    const QString words = QString::number(kPassphraseWords);
    cmdGenerate_->setToolTip(
        QStringLiteral("Fill both fields with a passphrase of %1 random words (Alt+G)").arg(words));
    cmdGenerate_->setAccessibleName(QStringLiteral("Generate"));
    cmdGenerate_->setAccessibleDescription(
        QStringLiteral("Fills both password fields with a passphrase of %1 words drawn at random, "
                       "and shows it once to write down.")
            .arg(words));
    row->addWidget(cmdGenerate_);
    shownPhrase_ = new ShownPassphrase;
    return row;
}

QGroupBox* FrmPWD::makeOutputFileFrame() {
    auto* frame2 = Named(new QGroupBox(QStringLiteral("Destination File")), "Frame2");
    optOver_ =
        Named(new QRadioButton(QStringLiteral("Always &Overwrite Existing Files")), "optOver");
    optNoOver_ = Named(new QRadioButton(QStringLiteral("&Stop if Outcome File already Exists")),
                       "optNoOver");
    auto* fileGroup = new QButtonGroup(this);
    fileGroup->addButton(optOver_);
    fileGroup->addButton(optNoOver_);
    new RadioGroupFocus(fileGroup);
    auto* frame2Layout = new QVBoxLayout(frame2);
    frame2Layout->addWidget(optOver_);
    frame2Layout->addWidget(optNoOver_);

    return frame2;
}

QGroupBox* FrmPWD::makeFolderFrame() {
    auto* frame1 = Named(new QGroupBox(QStringLiteral("Destination Folder")), "Frame1");
    optSameFolder_ =
        Named(new QRadioButton(QStringLiteral("Same &Folder as Source File")), "optDiffPath");
    optChosenFolder_ =
        Named(new QRadioButton(QStringLiteral("Different &Unique Folder")), "optUniquePath");
    auto* folderGroup = new QButtonGroup(this);
    folderGroup->addButton(optSameFolder_);
    folderGroup->addButton(optChosenFolder_);
    new RadioGroupFocus(folderGroup);
    optSameFolder_->setChecked(true);
    cmdFolder_ = Named(new QToolButton, "cmdFolder");
    cmdFolder_->setIcon(DrawingIcon(QStringLiteral("folder")));
    cmdFolder_->setToolTip(QStringLiteral("Select Folder"));
    cmdFolder_->setAccessibleName(QStringLiteral("Select Folder"));
    cmdFolder_->setAccessibleDescription(
        QStringLiteral("Opens the folder chooser for the destination folder."));
    cmdFolder_->setVisible(false);
    auto* frame1Layout = new QVBoxLayout(frame1);
    frame1Layout->addWidget(optSameFolder_);
    auto* uniqueRow = new QHBoxLayout;
    uniqueRow->addWidget(optChosenFolder_);
    uniqueRow->addWidget(cmdFolder_);
    uniqueRow->addStretch();
    frame1Layout->addLayout(uniqueRow);
    lblFolder_ = Named(new ElidedLabel, "lblFolder");
    lblFolder_->setAccessibleName(QStringLiteral("Destination folder"));
    // Hidden with "Same Folder as Source File" but keeping its room, so that the dialog does not
    // change its height under the pointer.
    QSizePolicy keepRoom = lblFolder_->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    lblFolder_->setSizePolicy(keepRoom);
    // Indented to the option's caption, which it belongs to.
    const int indent = style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) +
                       style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing);
    lblFolder_->setContentsMargins(indent, 0, 0, 0);
    frame1Layout->addWidget(lblFolder_);

    return frame1;
}

// The options page inside its tab, the buttons below, and the order the keys walk.
void FrmPWD::arrangeControls() {
    QLabel* lblCap = makePasswordFields();
    QGroupBox* frame2 = makeOutputFileFrame();
    QGroupBox* frame1 = makeFolderFrame();
    chkDelFile_ =
        Named(new QCheckBox(QStringLiteral("&Delete Source File after Elaboration")), "chkDelFile");

    okButton_ = Named(new QPushButton(QStringLiteral("OK")), "OKButton");
    okButton_->setDefault(true);
    cancelButton_ = Named(new QPushButton(QStringLiteral("Cancel")), "CancelButton");

    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    if (kind_ == RunKind::Upgrade) {
        pageLayout->addWidget(makeUpgradeNote());
    }
    if (kind_ == RunKind::Verify) {
        pageLayout->addWidget(makeVerifyNote());
    }
    pageLayout->addWidget(lblCap);
    pageLayout->addWidget(txtPwd_);
    pageLayout->addWidget(meter_);
    pageLayout->addWidget(lblRepeat_);
    pageLayout->addWidget(txtRepeat_);
    pageLayout->addLayout(makeMaskRow());
    if (shownPhrase_ != nullptr) {
        pageLayout->addWidget(shownPhrase_);
    }
    keyfiles_ = new KeyfilePicker;
    pageLayout->addWidget(keyfiles_);
    pageLayout->addWidget(frame2);
    pageLayout->addWidget(frame1);
    frame2->setVisible(writesOutputs());
    frame1->setVisible(writesOutputs());
    frameFormat_ = makeFormatFrame();
    pageLayout->addWidget(frameFormat_);
    pageLayout->addWidget(chkDelFile_);
    // Before the tab bar exists: Qt's own would report its tab focused beside the password field.
    TabBarAccessible::install();
    auto* tabStrip = Named(new QTabWidget, "TabStrip1");
    tabStrip->addTab(page, QStringLiteral("Options"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton_);
    buttons->addWidget(cancelButton_);
    auto* layout = new QVBoxLayout(this);
    // On a small screen (or a large scale) the options scroll, while the title bar, OK and Cancel
    // stay in sight.
    layout->addWidget(new FitScrollArea(tabStrip));
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    new ScreenFit(this);
    setTabOrder(txtPwd_, txtRepeat_);
    setTabOrder(txtRepeat_, chk_);
    if (cmdGenerate_ != nullptr) {
        setTabOrder(chk_, cmdGenerate_);
        setTabOrder(cmdGenerate_, shownPhrase_->field());
    }
    lblCap->setBuddy(txtPwd_);
    lblRepeat_->setBuddy(txtRepeat_);
}

void FrmPWD::connectControls() {
    connect(chk_, &QCheckBox::toggled, this, &FrmPWD::showMask);
    connect(txtPwd_, &QLineEdit::textChanged, this, &FrmPWD::judgeTyped);
    connect(optChosenFolder_, &QRadioButton::toggled, cmdFolder_, &QWidget::setVisible);
    connect(optSameFolder_, &QRadioButton::toggled, this, [this](bool same) {
        // A folder chosen earlier in this opening must not outlive the switch back.
        if (same) {
            options_.DestinationFolder.clear();
        }
        showFolder();
    });
    connect(cmdFolder_, &QToolButton::clicked, this, [this] {
        FrmPath::ask(this, options_.DestinationFolder);
        showFolder();
    });
    connect(okButton_, &QPushButton::clicked, this, &FrmPWD::pressOk);
    connect(cancelButton_, &QPushButton::clicked, this, &FrmPWD::reject);
    if (cmdGenerate_ != nullptr) {
        connectPassphrase();
    }
}

void FrmPWD::connectPassphrase() {
    connect(cmdGenerate_, &QPushButton::clicked, this, &FrmPWD::generatePassphrase);
    // A password of the user's own, typed or shown, ends the phrase's showing.
    for (QLineEdit* field : {txtPwd_, txtRepeat_}) {
        connect(field, &QLineEdit::textEdited, shownPhrase_, &ShownPassphrase::forget);
    }
    connect(chk_, &QCheckBox::toggled, shownPhrase_, &ShownPassphrase::forget);
}

// Both fields take the phrase, still masked, and the meter judges it as it judges any password;
// the phrase itself is shown once, in clear, under them.
void FrmPWD::generatePassphrase() {
    const std::optional<SecretString> phrase = GeneratePassphrase(kPassphraseWords);
    if (!phrase) {
        Message message;
        message.text = "No passphrase: the system's random generator cannot be used";
        message.icon = MessageIcon::Exclamation;
        MessageBox::show(this, message);
        return;
    }
    const QString text = QString::fromUtf8(phrase->data(), static_cast<qsizetype>(phrase->size()));
    txtPwd_->setText(text);
    if (txtRepeat_->isVisibleTo(this)) {
        txtRepeat_->setText(text);
    }
    shownPhrase_->showPhrase(text);
    // Where a screen reader reads it out.
    shownPhrase_->field()->setFocus();
}

// The load step: the options as the last run left them, the format as last confirmed.
void FrmPWD::loadOptions() {
    showMask(true);
    options_.DestinationFolder.clear();
    showFolder();
    (options_.OverwriteExisting ? optOver_ : optNoOver_)->setChecked(true);
    chkDelFile_->setChecked(options_.DeleteSource);
    // An upgrade keeps the archive until its successor is checked, and deletes nothing.
    chkDelFile_->setVisible(kind_ != RunKind::Upgrade && writesOutputs());
    // Decrypting and upgrading read the format from each file's first bytes.
    frameFormat_->setVisible(!ReadsArchives(kind_));
    if (!ReadsArchives(kind_)) {
        formatOptions_.at(RememberedFormat())->setChecked(true);
    }
    keyfiles_->setKeyfiles(options_.keyfiles);
    // The meter and the keyfiles follow the format from here on.
    for (const auto& [format, option] : formatOptions_) {
        connect(option, &QRadioButton::toggled, this, &FrmPWD::showMeter);
        connect(option, &QRadioButton::toggled, this, &FrmPWD::allowKeyfiles);
    }
    showMeter();
    allowKeyfiles();
}

void FrmPWD::describeControls() {
    txtPwd_->setAccessibleName(QStringLiteral("Password"));
    txtPwd_->setAccessibleDescription(kPasswordDescription);
    txtRepeat_->setAccessibleName(QStringLiteral("Repeat Password"));
    txtRepeat_->setAccessibleDescription(
        QStringLiteral("The password once more, to catch a typing mistake. Return confirms."));
    chk_->setAccessibleDescription(QStringLiteral("Shows the password as # signs while on."));
    optOver_->setAccessibleDescription(QStringLiteral("An existing output file is replaced."));
    optNoOver_->setAccessibleDescription(QStringLiteral("An existing output file is kept."));
    optSameFolder_->setAccessibleDescription(
        QStringLiteral("Each output goes next to its source file."));
    optChosenFolder_->setAccessibleDescription(
        QStringLiteral("Every output goes to one folder, chosen with Select Folder."));
    chkDelFile_->setAccessibleDescription(
        QStringLiteral("Each source file is deleted once its output is on disk."));
    for (const WritableFormat& writable : WritableFormats()) {
        QRadioButton* option = formatOptions_.at(writable.value);
        option->setAccessibleDescription(QString::fromUtf8(writable.description));
        option->setAccessibleName(option->text().remove(QLatin1Char('&')));
    }
    okButton_->setAccessibleDescription(QStringLiteral("Starts the run with this password."));
    cancelButton_->setAccessibleDescription(QStringLiteral("Closes the dialog; nothing runs."));
    // The names come from the captions, without their access keys.
    for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{
             chk_, optOver_, optNoOver_, optSameFolder_, optChosenFolder_, chkDelFile_, okButton_,
             cancelButton_}) {
        button->setAccessibleName(button->text().remove(QLatin1Char('&')));
    }
}

QGroupBox* FrmPWD::makeFormatFrame() {
    auto* frame = Named(new QGroupBox(QStringLiteral("File Format")), "FrameFormat");
    auto* formatGroup = new QButtonGroup(this);
    auto* layout = new QVBoxLayout(frame);
    for (const WritableFormat& writable : WritableFormats()) {
        auto* option = new QRadioButton(QString::fromUtf8(writable.choice));
        option->setObjectName(QStringLiteral("opt") + QString::fromUtf8(writable.key));
        formatGroup->addButton(option);
        layout->addWidget(option);
        formatOptions_[writable.value] = option;
    }
    new RadioGroupFocus(formatGroup);
    formatOptions_.at(WritableFormats().front().value)->setChecked(true);
    auto* note = Named(new QLabel(QStringLiteral("Compatible files only hide their content from "
                                                 "casual eyes; choose Strong to keep it private.")),
                       "lblFormatNote");
    note->setWordWrap(true);
    layout->addWidget(note);
    return frame;
}

QLabel* FrmPWD::makeUpgradeNote() {
    auto* note = Named(new QLabel(QStringLiteral(
                           "Each 1.0 archive is rewritten as Tarvok 2 under the same password. "
                           "It is replaced only after the new file has been read back and "
                           "checked; with a different folder it stays as it is.")),
                       "lblUpgradeNote");
    note->setWordWrap(true);
    return note;
}

QLabel* FrmPWD::makeVerifyNote() {
    auto* note = Named(new QLabel(QStringLiteral(
                           "Each archive is read through and checked with this password, as a "
                           "decryption would; nothing is written.")),
                       "lblVerifyNote");
    note->setWordWrap(true);
    return note;
}

void FrmPWD::showFolder() {
    lblFolder_->setVisible(optChosenFolder_->isChecked());
    const QString folder = QtPath(options_.DestinationFolder);
    if (folder.isEmpty()) {
        lblFolder_->setFullText(QStringLiteral("No folder chosen"));
        lblFolder_->setAccessibleDescription(
            QStringLiteral("No folder chosen; each output goes next to its source file."));
        return;
    }
    lblFolder_->setFullText(folder);
    lblFolder_->setAccessibleDescription(folder);
}

void FrmPWD::showMask(bool masked) {
    txtPwd_->setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
    // A masked password hides a typo, so a run that writes files asks for it twice; unmasked, the
    // user sees what was typed.
    const bool repeat = masked && asksTwice();
    lblRepeat_->setVisible(repeat);
    txtRepeat_->setVisible(repeat);
    if (!repeat) {
        // A hidden field keeps no copy of the secret.
        txtRepeat_->clear();
    }
}

ArchiveFormat FrmPWD::chosenFormat() const {
    for (const auto& [format, option] : formatOptions_) {
        if (option->isChecked()) {
            return format;
        }
    }
    return WritableFormats().front().value;
}

void FrmPWD::showMeter() {
    meter_->setVisible(RunPasswordJudged(kind_, chosenFormat()));
    judgeTyped();
}

void FrmPWD::allowKeyfiles() {
    const std::optional<ArchiveFormat> written = FormatWrittenBy(kind_, chosenFormat());
    keyfiles_->allow(!written || WritableFormatOf(*written).takesKeyfiles);
}

// Said here, where the user can still choose again, rather than when the run starts.
bool FrmPWD::keyfilesAccepted(ArchiveFormat format) {
    std::string refused;
    if (keyfiles_->wantsFiles()) {
        refused = kNoKeyfileChosen;
    } else {
        refused = Formats::checkKeyfiles(keyfiles_->keyfiles(), kind_, format);
    }
    if (refused.empty()) {
        return true;
    }
    Message message;
    message.text = refused;
    message.icon = MessageIcon::Exclamation;
    MessageBox::show(this, message);
    keyfiles_->useBox()->setFocus();
    return false;
}

void FrmPWD::judgeTyped() {
    if (meter_->isHidden()) {
        txtPwd_->setAccessibleDescription(kPasswordDescription);
        return;
    }
    if (txtPwd_->text().isEmpty()) {
        meter_->setJudgement(std::nullopt);
    } else {
        meter_->setJudgement(JudgeRunPassword(typedSecret(), kind_, chosenFormat()));
    }
    // The field that has the focus tells the judgement, as the meter beside it shows it; a change
    // of description is announced.
    txtPwd_->setAccessibleDescription(kPasswordDescription + QLatin1Char(' ') + meter_->words());
}

SecretString FrmPWD::typedSecret() const {
    QByteArray utf8 = txtPwd_->text().toUtf8();
    SecretString typed(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    WipeMemory(utf8.data(), static_cast<std::size_t>(utf8.size()));
    return typed;
}

bool FrmPWD::repeatedAsTyped() {
    // Compared in place: no further copy of either text is made.
    if (!txtRepeat_->isVisibleTo(this) || txtRepeat_->text() == txtPwd_->text()) {
        return true;
    }
    Message message;
    message.text = kPasswordsDiffer;
    message.icon = MessageIcon::Exclamation;
    MessageBox::show(this, message);
    txtRepeat_->setFocus();
    txtRepeat_->selectAll();
    return false;
}

void FrmPWD::forgetTexts() {
    // Emptied while masked, so that the bus hears only how long the texts were.
    txtPwd_->setEchoMode(QLineEdit::Password);
    txtPwd_->clear();
    txtRepeat_->clear();
    if (shownPhrase_ != nullptr) {
        shownPhrase_->forget();
    }
}

void FrmPWD::pressOk() {
    if (!repeatedAsTyped()) {
        return;
    }
    RunPassword typed = typedSecret().view();
    // The rule depends on the format chosen here, not on the last run's.
    const ArchiveFormat format = chosenFormat();
    const PasswordProblem problem = typed.check(kind_, format);
    if (problem != PasswordProblem::None) {
        Message message;
        message.text = PasswordProblemText(problem);
        message.icon = MessageIcon::Exclamation;
        MessageBox::show(this, message);
        return;
    }
    if (!keyfilesAccepted(format)) {
        return;
    }
    options_.Password = std::move(typed);
    options_.keyfiles = keyfiles_->keyfiles();
    if (writesOutputs()) {
        options_.OverwriteExisting = optOver_->isChecked();
    }
    if (kind_ != RunKind::Upgrade && writesOutputs()) {
        options_.DeleteSource = chkDelFile_->isChecked();
    }
    if (!ReadsArchives(kind_)) {
        options_.format = format;
        RememberFormat(format);
    }
    decided_ = true;
    forgetTexts();
    accept();
}

void FrmPWD::reject() {
    // Cancel, Escape and the title bar's close all leave no password behind.
    options_.Password.clear();
    decided_ = true;
    forgetTexts();
    QDialog::reject();
}

bool FrmPWD::ask(QWidget* parent, Options& options, RunKind kind) {
    FrmPWD dialog(options, kind, parent);
    if (PlayNextScript(queuedScripts, dialog)) {
        if (!dialog.decided_) {
            dialog.reject();
        }
        dialog.hide();
    } else if (DialogsScripted()) {
        dialog.reject();
    } else {
        dialog.exec();
    }
    return dialog.result() == QDialog::Accepted && !options.Password.empty();
}

void FrmPWD::setNextScript(Script script) {
    queuedScripts.push(std::move(script));
}

FrmPWD::Script FrmPWD::answer(const QString& text, bool ok) {
    return answer(text, text, ok);
}

FrmPWD::Script FrmPWD::answer(const QString& text, const QString& repeated, bool ok) {
    return [text, repeated, ok](FrmPWD& dialog) {
        dialog.txtPwd_->setText(text);
        if (dialog.txtRepeat_->isVisibleTo(&dialog)) {
            dialog.txtRepeat_->setText(repeated);
        }
        (ok ? dialog.okButton_ : dialog.cancelButton_)->click();
    };
}

}  // namespace tarvok::gui
