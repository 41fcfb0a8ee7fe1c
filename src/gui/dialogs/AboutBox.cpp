/*
 * Builds the frameless about box: a raised panel holding a banner, separator lines, an icon beside
 * the title, version and credit, and the OK and Sys Info buttons. showEvent centres the box on its
 * screen each time it is shown. showFor creates the box on its own stack and either hands it to
 * the next queued test script or runs it modally, unless dialogs are scripted.
 */
#include "dialogs/AboutBox.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "dialogs/ScriptedDialogs.h"
#include "dialogs/SysInfo.h"
#include "widgets/FocusRing.h"
#include "widgets/PictureBox.h"
#include "widgets/ProductTexts.h"

namespace tarvok::gui {

namespace {

// Shared by every box: setNextScript pushes onto it and each showFor takes at most one script.
AnswerQueue<FrmAbout1::Script> queuedScripts;

// Both separators are created here; they share the object name "Line1".
QFrame* Line(const char* name) {
    auto* line = new QFrame;
    line->setObjectName(QLatin1String(name));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

}  // namespace

FrmAbout1::FrmAbout1(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmAbout1"));
    setModal(true);
    // The box lives on showFor's stack, so Qt must not delete it when it closes.
    setAttribute(Qt::WA_DeleteOnClose, false);

    // Without a title bar the box draws its own edge.
    auto* edge = new QFrame;
    edge->setFrameShape(QFrame::Panel);
    edge->setFrameShadow(QFrame::Raised);
    edge->setLineWidth(2);

    lblTitle_ = new QLabel(QStringLiteral("Application Title"));
    lblTitle_->setObjectName(QStringLiteral("lblTitle"));
    QFont titleFont = lblTitle_->font();
    // The title is drawn at 1.6 times the label's default size, in bold.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.6);
    titleFont.setBold(true);
    lblTitle_->setFont(titleFont);
    auto* lblVersion = new QLabel(QString::fromUtf8(kAboutVersion));
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    auto* lblDescription = new QLabel(QString::fromUtf8(kAboutCredit));
    lblDescription->setObjectName(QStringLiteral("lblDescription"));
    lblDescription->setWordWrap(true);

    cmdOk_ = new QPushButton(QStringLiteral("OK"));
    cmdOk_->setObjectName(QStringLiteral("cmdOk"));
    // As the default button, OK answers Enter.
    cmdOk_->setDefault(true);
    // The ampersand makes Alt+S the button's shortcut.
    cmdSysInfo_ = new QPushButton(QStringLiteral("&Sys Info..."));
    cmdSysInfo_->setObjectName(QStringLiteral("cmdSysInfo"));
    cmdOk_->setAccessibleName(QStringLiteral("OK"));
    cmdOk_->setAccessibleDescription(QStringLiteral("Closes the about box."));
    cmdSysInfo_->setAccessibleName(QStringLiteral("Sys Info..."));
    cmdSysInfo_->setAccessibleDescription(
        QStringLiteral("Starts the desktop's system information tool."));

    auto* texts = new QVBoxLayout;
    texts->addWidget(lblTitle_);
    texts->addWidget(lblVersion);
    texts->addSpacing(8);
    texts->addWidget(lblDescription);
    texts->addStretch();

    auto* top = new QHBoxLayout;
    top->addWidget(PictureBox("Image3", QStringLiteral("safe"), QSize(48, 48)), 0, Qt::AlignTop);
    top->addLayout(texts, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(PictureBox("Image2", QStringLiteral("lock"), QSize(24, 24)));
    buttons->addStretch();
    buttons->addWidget(cmdOk_);
    buttons->addWidget(cmdSysInfo_);

    // The panel's margins hold the contents, while the outer layout has none, so the raised edge
    // is the window's edge.
    auto* inner = new QVBoxLayout(edge);
    inner->setContentsMargins(14, 12, 14, 12);
    inner->addWidget(PictureBox("Image1", QStringLiteral("banner"), QSize(300, 90)), 0,
                     Qt::AlignHCenter);
    inner->addWidget(Line("Line1"));
    inner->addLayout(top);
    inner->addWidget(Line("Line1"));
    inner->addLayout(buttons);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(edge);
    // The width is at least 380 pixels, and the height comes from the layout; setFixedSize means
    // the user cannot resize the box.
    setFixedSize(sizeHint().expandedTo(QSize(380, 0)));

    lblTitle_->setText(QLatin1String(kAboutTitlePrefix) + QLatin1String(kWindowCaption));
    // Without a title bar the box has no caption to be known by; a screen reader reads the title.
    setAccessibleName(lblTitle_->text());

    connect(cmdOk_, &QPushButton::clicked, this, &QDialog::accept);
    // The box is passed as the parent of the system information tool.
    connect(cmdSysInfo_, &QPushButton::clicked, this, [this] { StartSysInfo(this); });
    new FocusRing(this);
}

void FrmAbout1::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // screen() may be null, in which case the box stays where Qt put it.
    if (const QScreen* where = screen()) {
        // availableGeometry leaves out task bars, so the box is centred in the usable area.
        move(where->availableGeometry().center() - rect().center());
    }
}

void FrmAbout1::showFor(QWidget* parent) {
    FrmAbout1 box(parent);
    // A queued script gets the box before it is shown modally; close then shuts whatever the
    // script left open.
    if (PlayNextScript(queuedScripts, box)) {
        box.close();
    } else if (!DialogsScripted()) {
        box.exec();
    }
}

void FrmAbout1::setNextScript(Script script) {
    // Each queued script serves exactly one later showFor.
    queuedScripts.push(std::move(script));
}

}  // namespace tarvok::gui
