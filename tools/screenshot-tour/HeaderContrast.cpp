#include "HeaderContrast.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QHeaderView>
#include <QImage>
#include <QTextStream>
#include <algorithm>

#include "widgets/ReadablePalette.h"

namespace tarvok::gui {

namespace {

// The commonest colour of the area is the background; the pixel that stands out most from it
// is the text (antialiased edges only come closer to the background).
double DrawnContrast(const QImage& image, const QRect& area) {
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            ++counts[image.pixel(x, y)];
        }
    }
    if (counts.isEmpty()) {
        return 0;
    }
    const auto commonest =
        std::max_element(counts.constKeyValueBegin(), counts.constKeyValueEnd(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
    const QColor background = QColor::fromRgb((*commonest).first);
    double most = 1;
    for (auto it = counts.constKeyValueBegin(); it != counts.constKeyValueEnd(); ++it) {
        most = std::max(most, ContrastRatio(QColor::fromRgb((*it).first), background));
    }
    return most;
}

// The least contrast of the captions of one header, inside each section's edges (where a style
// draws its separators).
double LeastDrawnContrast(QHeaderView& header) {
    const QImage image = header.grab().toImage();
    const double scale = image.devicePixelRatio();
    const int inset = qRound(4 * scale);
    double least = 0;
    for (int logical = 0; logical < header.count(); ++logical) {
        const QString caption =
            header.model()->headerData(logical, header.orientation()).toString();
        if (header.isSectionHidden(logical) || caption.isEmpty()) {
            continue;
        }
        const QRect section(header.sectionViewportPosition(logical), 0, header.sectionSize(logical),
                            header.height());
        const QRect pixels(qRound(section.x() * scale), qRound(section.y() * scale),
                           qRound(section.width() * scale), qRound(section.height() * scale));
        const QRect inside =
            pixels.adjusted(inset, inset, -inset, -inset).intersected(image.rect());
        if (inside.isEmpty()) {
            continue;
        }
        const double ratio = DrawnContrast(image, inside);
        least = least == 0 ? ratio : std::min(least, ratio);
    }
    return least;
}

}  // namespace

void AppendHeaderContrasts(QWidget& window, const QString& folder, const QString& when) {
    QFile file(QDir(folder).filePath(QStringLiteral("contrast.txt")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        return;
    }
    QTextStream out(&file);
    for (QHeaderView* header : window.findChildren<QHeaderView*>()) {
        if (!header->isVisible() || header->model() == nullptr) {
            continue;
        }
        const double ratio = LeastDrawnContrast(*header);
        if (ratio > 0) {
            out << QString::number(ratio, 'f', 2) << " Header text drawn in "
                << header->parentWidget()->objectName() << ", " << when << '\n';
        }
    }
}

}  // namespace tarvok::gui
