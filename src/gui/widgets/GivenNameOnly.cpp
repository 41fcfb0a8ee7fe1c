#include "widgets/GivenNameOnly.h"

#include <QAccessibleWidget>
#include <QLabel>

namespace tarvok::gui {

namespace {

constexpr const char* kGivenNameOnly = "givenNameOnly";

class GivenNameAccessible : public QAccessibleWidget {
public:
    explicit GivenNameAccessible(QLabel* label) : QAccessibleWidget(label) {}

    QAccessible::Role role() const override {
        const auto* label = static_cast<const QLabel*>(widget());
        return label->pixmap().isNull() ? QAccessible::StaticText : QAccessible::Graphic;
    }

    QString text(QAccessible::Text which) const override {
        if (which == QAccessible::Name) {
            return widget()->accessibleName();
        }
        return QAccessibleWidget::text(which);
    }
};

QAccessibleInterface* MakeGivenNameAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("QLabel") && object->property(kGivenNameOnly).toBool()) {
        return new GivenNameAccessible(static_cast<QLabel*>(object));
    }
    return nullptr;
}

}  // namespace

void GivenNameOnly(QLabel* label) {
    static const bool kInstalled = [] {
        QAccessible::installFactory(&MakeGivenNameAccessible);
        return true;
    }();
    (void)kInstalled;
    label->setProperty(kGivenNameOnly, true);
}

}  // namespace tarvok::gui
