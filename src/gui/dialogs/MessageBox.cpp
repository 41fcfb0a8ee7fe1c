#include "dialogs/MessageBox.h"

#include <QMessageBox>

#include "dialogs/ScriptedDialogs.h"

namespace tarvok::gui {

namespace {

AnswerQueue<MessageAnswer> queuedAnswers;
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

}  // namespace

MessageAnswer MessageBox::show(QWidget* parent, const Message& message) {
    if (DialogsScripted()) {
        shownMessages.push_back(message);
    }
    if (const std::optional<MessageAnswer> queued = queuedAnswers.take()) {
        return *queued;
    }
    if (DialogsScripted()) {
        return message.buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
    }

    const bool yesNo = message.buttons == MessageButtons::YesNo;
    QMessageBox box(IconOf(message.icon), QString::fromStdString(message.title),
                    QString::fromStdString(message.text),
                    yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, parent);
    const int pressed = box.exec();
    if (!yesNo) {
        return MessageAnswer::Ok;
    }
    return pressed == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
}

void MessageBox::setNextAnswer(MessageAnswer answer) {
    queuedAnswers.push(answer);
}

std::vector<Message> MessageBox::takeShown() {
    std::vector<Message> shown;
    shown.swap(shownMessages);
    return shown;
}

}  // namespace tarvok::gui
