#include "common/FatalReport.h"

#include "common/PrintableText.h"
#include "common/ProductTexts.h"

namespace tarvok {

void FatalError(FrontEnd& ui, std::string_view detail) {
    Message m;
    m.text = "A trapped error occured. Pls report to the author the following messagge: ";
    // The detail names files: a name with a line break stays on the report's one line.
    m.text += LineSafe(detail);
    m.title = kFatalErrorTitle;
    m.icon = MessageIcon::Critical;
    ui.showMessage(m);
}

}  // namespace tarvok
