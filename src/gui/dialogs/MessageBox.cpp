/*
 * Every message box goes through show. While dialogs are scripted, show records the message; a
 * queued answer, when there is one, is returned without any box. Scripted with nothing queued, it
 * answers Ok or No; otherwise it runs a real QMessageBox. The enum mappers convert icons, buttons
 * and the pressed button, and takeShown hands over the record.
 */
#include "dialogs/MessageBox.h"

#include <QMessageBox>

#include "dialogs/ScriptedDialogs.h"

namespace tarvok::gui {

namespace {

AnswerQueue<MessageAnswer> queuedAnswers;
// Grows with each box shown while dialogs are scripted, until takeShown empties it.
std::vector<Message> shownMessages;

QMessageBox::Icon IconOf(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Information:
            return QMessageBox::Information;
        case MessageIcon::Exclamation:
            return QMessageBox::Warning;
        case MessageIcon::Critical:
            return QMessageBox::Critical;
        case MessageIcon::Question:
            return QMessageBox::Question;
        case MessageIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons ButtonsOf(MessageButtons buttons) {
    switch (buttons) {
        case MessageButtons::YesNo:
            return QMessageBox::Yes | QMessageBox::No;
        case MessageButtons::YesYesToAllNo:
            return QMessageBox::Yes | QMessageBox::YesToAll | QMessageBox::No;
        case MessageButtons::Ok:
            break;
    }
    return QMessageBox::Ok;
}

// A question's answer: a box closed without a button declines.
MessageAnswer AnswerOf(QMessageBox::StandardButton pressed) {
    switch (pressed) {
        case QMessageBox::Yes:
            return MessageAnswer::Yes;
        case QMessageBox::YesToAll:
            return MessageAnswer::YesToAll;
        default:
            return MessageAnswer::No;
    }
}

}  // namespace

MessageAnswer MessageBox::show(QWidget* parent, const Message& message) {
    if (DialogsScripted()) {
        // Recorded before the queue is checked, so messages answered from the queue are recorded
        // too.
        shownMessages.push_back(message);
    }
    // The queue is consulted even when dialogs are not scripted.
    if (const std::optional<MessageAnswer> queued = queuedAnswers.take()) {
        return *queued;
    }
    if (DialogsScripted()) {
        return message.buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::No;
    }

    QMessageBox box(IconOf(message.icon), QString::fromStdString(message.title),
                    QString::fromStdString(message.text), ButtonsOf(message.buttons), parent);
    if (message.buttons == MessageButtons::YesYesToAllNo) {
        // Escape, or the close box, answers No.
        box.setEscapeButton(QMessageBox::No);
    }
    const auto pressed = static_cast<QMessageBox::StandardButton>(box.exec());
    // An Ok box answers Ok however it was closed; a question closed by Escape or the close box
    // falls to AnswerOf's default, No.
    return message.buttons == MessageButtons::Ok ? MessageAnswer::Ok : AnswerOf(pressed);
}

void MessageBox::setNextAnswer(MessageAnswer answer) {
    queuedAnswers.push(answer);
}

std::vector<Message> MessageBox::takeShown() {
    std::vector<Message> shown;
    // The swap leaves the record empty and returns its old contents without copying them.
    shown.swap(shownMessages);
    return shown;
}

}  // namespace tarvok::gui
