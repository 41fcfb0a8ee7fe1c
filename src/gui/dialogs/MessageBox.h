#pragma once

#include <vector>

#include "common/FrontEnd.h"

class QWidget;

namespace tarvok::gui {

// The program's modal message boxes. Every box goes through here so that tests can answer it.
class MessageBox {
public:
    static MessageAnswer show(QWidget* parent, const Message& message);

    // Test hooks: the answer of the next box (queued, first in first out). With dialogs scripted
    // and nothing queued a box answers Ok, or No when it asks a question.
    static void setNextAnswer(MessageAnswer answer);
    // The boxes shown while dialogs were scripted, oldest first; the record is emptied.
    static std::vector<Message> takeShown();
};

}  // namespace tarvok::gui
