#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <utility>

namespace tarvok::gui {

// Tests switch this on so that no dialog ever waits for a person: each dialog takes the answer
// queued for it, or gives up as if the user had cancelled.
void SetDialogsScripted(bool on);
bool DialogsScripted();

// The answers tests queue for one kind of dialog, first in first out: a file name, a message
// box's button, or a script that plays the user on the open dialog.
template <typename Answer>
class AnswerQueue {
public:
    void push(Answer answer) { answers_.push_back(std::move(answer)); }

    // The oldest answer, taken off the queue; nothing when none is queued.
    std::optional<Answer> take() {
        if (answers_.empty()) {
            return std::nullopt;
        }
        std::optional<Answer> answer(std::move(answers_.front()));
        answers_.pop_front();
        return answer;
    }

private:
    std::deque<Answer> answers_;
};

// Shows the dialog without waiting and hands it to the next queued script. False, and the
// dialog untouched, when no script is queued.
template <typename Dialog>
bool PlayNextScript(AnswerQueue<std::function<void(Dialog&)>>& scripts, Dialog& dialog) {
    std::optional<std::function<void(Dialog&)>> script = scripts.take();
    if (!script) {
        return false;
    }
    dialog.show();
    (*script)(dialog);
    return true;
}

}  // namespace tarvok::gui
