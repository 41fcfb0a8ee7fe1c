#pragma once

#include <QStringList>
#include <QWidget>
#include <string>
#include <vector>

class QCheckBox;
class QPushButton;

namespace tarvok::gui {

class ElidedLabel;

// "Use keyfiles" in the password dialog: a check box, the files chosen (by the platform's open
// dialog, several at once) and a line that names them. The paths are kept for the dialog only,
// never in the settings: where a user keeps keyfiles is theirs to know.
class KeyfilePicker : public QWidget {
    Q_OBJECT
public:
    explicit KeyfilePicker(QWidget* parent = nullptr);

    // The keyfiles as the core takes them: none while "Use keyfiles" is off.
    std::vector<std::string> keyfiles() const;
    void setKeyfiles(const std::vector<std::string>& paths);
    // Whether "Use keyfiles" is on without a file chosen: the dialog then cannot be confirmed.
    bool wantsFiles() const;
    // Off and out of reach for a format whose keys take no keyfiles.
    void allow(bool allowed);

    QCheckBox* useBox() const { return use_; }
    QPushButton* chooseButton() const { return choose_; }

    // Test hook: the files the next open dialog answers with; an empty list cancels it. With
    // dialogs scripted and nothing queued the dialog is cancelled.
    static void setNextFiles(const QStringList& paths);

private:
    void chooseFiles();
    void showChosen();

    QCheckBox* use_;
    QPushButton* choose_;
    ElidedLabel* chosen_;
    QStringList paths_;
};

}  // namespace tarvok::gui
