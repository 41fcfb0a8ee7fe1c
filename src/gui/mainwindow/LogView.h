#pragma once

#include <QListWidget>
#include <string>
#include <vector>

namespace tarvok::gui {

// lstLog: the activity log. Keeps every entry as shown (control characters escaped, everything
// else as written), for the saved log.
class LogView : public QListWidget {
    Q_OBJECT
public:
    explicit LogView(QWidget* parent = nullptr);

    // Appends one entry and scrolls it into view, wherever the user had scrolled to.
    void append(const std::string& entry);
    void clearLog();
    const std::vector<std::string>& entries() const { return entries_; }

private:
    void widenRowsFor(int row);

    std::vector<std::string> entries_;
    QSize widest_;  // of every line so far
};

}  // namespace tarvok::gui
