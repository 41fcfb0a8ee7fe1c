#pragma once

#include <QFileIconProvider>

namespace tarvok::gui {

// Icons of the explorer panes: the desktop's own where its theme has them, otherwise the
// program's folder, lock (for ".tvk" files) and document images, so that a desktop without an
// icon theme still tells folders, archives and files apart.
class ExplorerIcons : public QFileIconProvider {
public:
    QIcon icon(const QFileInfo& info) const override;
    using QFileIconProvider::icon;
};

}  // namespace tarvok::gui
