#pragma once

#include <QGroupBox>

#include "batch/FileList.h"

class QLabel;

namespace tarvok::gui {

class FileListView;
class HoverButton;
class LogView;
class ProgressBand;

// frmElab: the processing frame with the EnCrypt and DeCrypt buttons, the file list, the log
// and, below the window's lower edge until a run starts, the progress band.
class ElabFrame : public QGroupBox {
    Q_OBJECT
public:
    ElabFrame(FileList& files, QWidget* parent = nullptr);

    HoverButton* cmdCrypt() const { return cmdCrypt_; }
    HoverButton* cmdDeCry() const { return cmdDeCry_; }
    FileListView* lstVwFile() const { return lstVwFile_; }
    LogView* lstLog() const { return lstLog_; }
    ProgressBand* band() const { return band_; }

private:
    HoverButton* cmdCrypt_;
    HoverButton* cmdDeCry_;
    FileListView* lstVwFile_;
    LogView* lstLog_;
    ProgressBand* band_;
};

}  // namespace tarvok::gui
