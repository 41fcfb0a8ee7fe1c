#pragma once

#include <QDialog>
#include <functional>
#include <string>

class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace tarvok::gui {

// The folder chooser: a list of the mounted volumes and a folder list whose open folder is the
// answer. OK stores that folder, Select the highlighted one, Cancel (also Escape) stores the empty
// text, a close by the title bar leaves the destination as it was. In the folder list Up and Down
// move the highlight, Right and Return open the highlighted folder and Left the parent.
class FrmPath : public QDialog {
    Q_OBJECT
public:
    using Script = std::function<void(FrmPath&)>;

    static void ask(QWidget* parent, std::string& destination);

    // Test hooks, as for the password dialog: the script plays the user; a dialog it leaves
    // open counts as closed by the title bar.
    static void setNextScript(Script script);
    static Script choose(const QString& folder);  // opens the folder, then OK
    static Script cancel();

    FrmPath(std::string& destination, QWidget* parent = nullptr);

    // The folder open in the folder list: absolute, no final "/" except for the root itself.
    QString currentFolder() const { return current_; }
    // Opens a folder in the folder list; false (and nothing changes) when it cannot be read.
    bool openFolder(const QString& folder);
    // The folder highlighted in the folder list.
    QString highlightedFolder() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openParent();
    void pressSelect();
    void fillFolderList();
    void driveChosen(int index);
    void pressOk();
    void pressCancel();

    std::string& destination_;
    QComboBox* drive1_;
    QListWidget* dir1_;
    QLabel* lblPath_;
    QPushButton* selectButton_;
    QPushButton* okButton_;
    QPushButton* cancelButton_;
    QString current_;
    int driveIndex_ = -1;
};

}  // namespace tarvok::gui
