#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;

namespace tarvok::gui {

// frmAbout1: the borderless about box, centred on the screen. Besides its texts it offers OK and
// "Sys Info...", which starts the system information tool.
class FrmAbout1 : public QDialog {
    Q_OBJECT
public:
    using Script = std::function<void(FrmAbout1&)>;

    // Creates the box, shows it modally and discards it when it closes.
    static void showFor(QWidget* parent);

    // Test hook: the next Show() hands the open box to the script instead of waiting; a box the
    // script leaves open is closed afterwards. With dialogs scripted and no script queued the
    // box closes at once.
    static void setNextScript(Script script);

    explicit FrmAbout1(QWidget* parent = nullptr);

    QLabel* lblTitle() const { return lblTitle_; }
    QPushButton* cmdOk() const { return cmdOk_; }
    QPushButton* cmdSysInfo() const { return cmdSysInfo_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* lblTitle_;
    QPushButton* cmdOk_;
    QPushButton* cmdSysInfo_;
};

}  // namespace tarvok::gui
