#pragma once

#include <QObject>

class QLineEdit;

namespace tarvok::gui {

// Keeps what is typed into a masked field off the accessibility bus. Qt's line edit tells the
// screen reader every character typed or deleted, and the whole text when it is replaced or
// cleared, even while it shows only mask characters, so any program of the session listening on
// the bus would read the password. While a field is guarded and masked, those events go on with
// one "*" for each character, as the platform's own password fields send them.
class MaskedFieldEvents : public QObject {
    Q_OBJECT
public:
    // Guards the field for as long as both live (a child of the field).
    explicit MaskedFieldEvents(QLineEdit* field);
    ~MaskedFieldEvents() override;
    MaskedFieldEvents(const MaskedFieldEvents&) = delete;
    MaskedFieldEvents& operator=(const MaskedFieldEvents&) = delete;

private:
    const QLineEdit* field_;
};

}  // namespace tarvok::gui
