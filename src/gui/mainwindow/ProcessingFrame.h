#pragma once

#include <QGroupBox>

#include "runs/FileList.h"

class QLabel;

namespace tarvok::gui {

class FileListView;
class HoverButton;
class LogView;
class ProgressBand;

// frmElab: the processing frame (a widget) with the EnCrypt and DeCrypt buttons, the file list,
// the log and, below the window's lower edge until a run starts, the progress band. Not to be
// confused with the core's ElabForm, the routine of a run that switches the window into and out
// of processing mode; the window moves this frame when ElabForm tells it to.
class ProcessingFrame : public QGroupBox {
    Q_OBJECT
public:
    ProcessingFrame(FileList& files, QWidget* parent = nullptr);

    HoverButton* cmdCrypt() const { return cmdCrypt_; }
    HoverButton* cmdDeCry() const { return cmdDeCry_; }
    FileListView* lstVwFile() const { return lstVwFile_; }
    LogView* lstLog() const { return lstLog_; }
    ProgressBand* band() const { return band_; }

    // During a run the buttons and the file list rest and the progress band is in view.
    void setRunning(bool running);

private:
    HoverButton* cmdCrypt_;
    HoverButton* cmdDeCry_;
    FileListView* lstVwFile_;
    LogView* lstLog_;
    ProgressBand* band_;
};

}  // namespace tarvok::gui
