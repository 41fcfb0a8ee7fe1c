// The window under any style and palette: a style with wide margins and roomy tool buttons (as
// Adwaita's) cuts no caption and hides no toolbar button, and every text colour of the palette
// reads at WCAG's AA contrast, whatever the desktop handed over.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QStyleOptionHeader>
#include <QTest>
#include <QToolButton>
#include <algorithm>

#include "GuiFixture.h"
#include "mainwindow/ExplorerToolBar.h"
#include "mainwindow/MainWindow.h"
#include "widgets/HoverButton.h"
#include "widgets/ReadableHeaderStyle.h"
#include "widgets/ReadablePalette.h"
#include "widgets/Twips.h"

namespace tarvok::gui::test {

namespace {

// Margins and tool buttons far roomier than Fusion's, about Adwaita's.
constexpr int kRoomyMargin = 12;
constexpr int kRoomyToolButtonGrowth = 18;

class RoomyStyle : public QProxyStyle {
public:
    RoomyStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    QRect subElementRect(SubElement element, const QStyleOption* option,
                         const QWidget* widget) const override {
        if (element == SE_PushButtonContents) {
            return option->rect.adjusted(kRoomyMargin, kRoomyMargin / 2, -kRoomyMargin,
                                         -kRoomyMargin / 2);
        }
        return QProxyStyle::subElementRect(element, option, widget);
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        const QSize styled = QProxyStyle::sizeFromContents(type, option, size, widget);
        if (type == CT_ToolButton) {
            return styled + QSize(kRoomyToolButtonGrowth, kRoomyToolButtonGrowth);
        }
        return styled;
    }
};

// The style of the test program, given back when a test is over.
class StyleInUse {
public:
    explicit StyleInUse(QStyle* style) : previous_(QApplication::style()->name()) {
        QApplication::setStyle(style);
    }
    ~StyleInUse() { QApplication::setStyle(previous_); }
    StyleInUse(const StyleInUse&) = delete;
    StyleInUse& operator=(const StyleInUse&) = delete;

private:
    QString previous_;
};

// Draws header captions in a grey of its own whatever the palette says, as Adwaita-Dark does.
class OwnHeaderGreyStyle : public QProxyStyle {
public:
    OwnHeaderGreyStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option);
        if (element != CE_HeaderLabel || header == nullptr) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        painter->save();
        painter->setPen(QColor(0x8d, 0x8d, 0x8c));
        painter->drawText(header->rect, Qt::AlignCenter, header->text);
        painter->restore();
    }
};

// The contrast of a header caption drawn by `style` on the palette's base colour: the pixel that
// stands out most from the background is the text.
double DrawnCaptionContrast(const QStyle& style, const QPalette& palette,
                            QPalette::ColorGroup group) {
    QStyleOptionHeader option;
    option.palette = palette;
    option.palette.setCurrentColorGroup(group);
    option.state = QStyle::State_Enabled;
    option.rect = QRect(0, 0, 120, 30);
    option.text = QStringLiteral("File Name");
    QImage image(option.rect.size(), QImage::Format_RGB32);
    const QColor background = palette.color(group, QPalette::Base);
    image.fill(background);
    QPainter painter(&image);
    style.drawControl(QStyle::CE_HeaderLabel, &option, &painter);
    painter.end();
    double most = 1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            most = std::max(most, ContrastRatio(image.pixelColor(x, y), background));
        }
    }
    return most;
}

void CheckCaptionsAreWhole(const Form1& form) {
    for (const HoverButton* button : form.findChildren<HoverButton*>()) {
        if (button->text().isEmpty()) {
            continue;
        }
        const int caption =
            button->fontMetrics().size(Qt::TextShowMnemonic, button->text()).width();
        QVERIFY2(button->captionRect().width() >= caption, qPrintable(button->objectName()));
        QVERIFY2(button->rect().contains(button->captionRect()), qPrintable(button->objectName()));
    }
}

void CheckToolbarShowsEveryButton(const Form1& form) {
    const ExpToolBar* toolbar = form.findChild<ExpToolBar*>();
    QVERIFY(toolbar != nullptr);
    const QToolButton* overflow =
        toolbar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
    QVERIFY(overflow == nullptr || !overflow->isVisible());
    for (const int index : {1, 2, 3, 4, 6, 7}) {
        const QWidget* item = toolbar->widgetForAction(toolbar->button(index));
        QVERIFY(item != nullptr);
        QVERIFY2(item->isVisible(), qPrintable(toolbar->button(index)->objectName()));
        QVERIFY2(toolbar->rect().contains(item->geometry()),
                 qPrintable(toolbar->button(index)->objectName()));
    }
}

struct PaletteCase {
    const char* name;
    QPalette::ColorGroup group;
    QPalette::ColorRole text;
    QColor textColour;
    QPalette::ColorRole background;
    QColor backgroundColour;
};

// Measured from the styles as Debian ships them.
const PaletteCase kFaintPalettes[] = {
    {"Adwaita-Dark, window in the background", QPalette::Inactive, QPalette::Text,
     QColor(0x91, 0x91, 0x90), QPalette::Base, QColor(0x30, 0x30, 0x30)},
    {"Adwaita-Dark, labels in the background", QPalette::Inactive, QPalette::WindowText,
     QColor(0x91, 0x91, 0x90), QPalette::Window, QColor(0x35, 0x35, 0x35)},
    {"Adwaita, window in the background", QPalette::Inactive, QPalette::Text,
     QColor(0x92, 0x95, 0x95), QPalette::Base, QColor(0xfc, 0xfc, 0xfc)},
    {"Fusion, selected item", QPalette::Active, QPalette::HighlightedText, QColor(Qt::white),
     QPalette::Highlight, QColor(0x30, 0x8c, 0xc6)},
};

QPalette Readable() {
    QPalette palette(QColor(0xef, 0xef, 0xef));
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, QColor(0x1f, 0x5f, 0x99));
        palette.setColor(group, QPalette::PlaceholderText, QColor(0x55, 0x55, 0x55));
    }
    return palette;
}

}  // namespace

class StyleTest : public QObject {
    Q_OBJECT

private slots:
    // Every style the program carries (on Windows the one that draws with the system's theme,
    // the window's own there) shows every caption and button; so does a style far roomier than
    // them (Adwaita cut "DeCrypt" on both sides and hid About and Help behind the toolbar's
    // arrow).
    void everyStyleShowsEveryCaptionAndButton_data() {
        QTest::addColumn<QString>("key");
        QTest::newRow("roomy, like Adwaita") << QString();
        const QStringList keys = QStyleFactory::keys();
#ifdef _WIN32
        QVERIFY2(keys.contains(QStringLiteral("WindowsVista"), Qt::CaseInsensitive),
                 qPrintable(keys.join(u' ')));
#endif
        for (const QString& key : keys) {
            QTest::newRow(qPrintable(key)) << key;
        }
    }

    void everyStyleShowsEveryCaptionAndButton() {
        QFETCH(QString, key);
        const StyleInUse style(key.isEmpty() ? new RoomyStyle : QStyleFactory::create(key));
        Form1 form;
        QVERIFY(form.startUp(""));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        CheckCaptionsAreWhole(form);
        CheckToolbarShowsEveryButton(form);
    }

    // Where the style leaves the caption room, the buttons keep their designed places.
    void aStyleThatFitsKeepsTheDesignedPlaces() {
        Form1 form;
        QVERIFY(form.startUp(""));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const auto* encrypt = form.findChild<HoverButton*>(QStringLiteral("cmdCrypt"));
        const auto* decrypt = form.findChild<HoverButton*>(QStringLiteral("cmdDeCry"));
        QVERIFY(encrypt != nullptr && decrypt != nullptr);
        const int widest =
            decrypt->fontMetrics().size(Qt::TextShowMnemonic, decrypt->text()).width();
        if (widest + 2 * HoverButton::kCaptionMargin > TwipsRect(600, 825, 735, 495).width()) {
            QSKIP("this platform's font is too wide for the designed buttons");
        }
        QCOMPARE(encrypt->geometry(), TwipsRect(600, 240, 735, 495));
        QCOMPARE(decrypt->geometry(), TwipsRect(600, 825, 735, 495));
        CheckToolbarShowsEveryButton(form);
    }

    // A style that picks its own grey for header captions (4.15:1 on Adwaita-Dark's base) has
    // them drawn in the palette's readable text colours instead, in an active window and in one
    // behind a dialog.
    void headerCaptionsReadWhateverColourTheStylePicks() {
        QPalette dark(QColor(0x35, 0x35, 0x35), QColor(0x2d, 0x2d, 0x2d));
        dark.setColor(QPalette::Text, QColor(0xee, 0xee, 0xec));
        dark.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xec));
        dark.setColor(QPalette::Base, QColor(0x2d, 0x2d, 0x2d));
        const QPalette palette = ReadablePalette(dark);
        const OwnHeaderGreyStyle grey;
        const ReadableHeaderStyle readable(new OwnHeaderGreyStyle);
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            QVERIFY(DrawnCaptionContrast(grey, palette, group) < kReadableContrast);
            const double ratio = DrawnCaptionContrast(readable, palette, group);
            QVERIFY2(ratio >= kReadableContrast, qPrintable(QString::number(ratio)));
        }
    }

    void faintTextIsMadeReadable() {
        for (const PaletteCase& faint : kFaintPalettes) {
            QPalette palette = Readable();
            palette.setColor(faint.group, faint.text, faint.textColour);
            palette.setColor(faint.group, faint.background, faint.backgroundColour);
            if (faint.background == QPalette::Base) {
                palette.setColor(faint.group, QPalette::AlternateBase, faint.backgroundColour);
            }
            QVERIFY(ContrastRatio(faint.textColour, faint.backgroundColour) < kReadableContrast);

            const QPalette readable = ReadablePalette(palette);
            for (const TextContrast& contrast : TextContrasts(readable)) {
                QVERIFY2(contrast.ratio >= kReadableContrast,
                         qPrintable(QStringLiteral("%1: %2 %3")
                                        .arg(QLatin1String(faint.name), contrast.pair)
                                        .arg(contrast.ratio)));
            }
            // Light text stays light on its dark background, and the other way round.
            const QColor text = readable.color(faint.group, faint.text);
            const QColor background = readable.color(faint.group, faint.background);
            QCOMPARE(text.lightness() > background.lightness(),
                     faint.textColour.lightness() > faint.backgroundColour.lightness());
            // Disabled text is left dim, and a readable palette is left as it is.
            QCOMPARE(readable.color(QPalette::Disabled, faint.text),
                     palette.color(QPalette::Disabled, faint.text));
            QCOMPARE(ReadablePalette(readable), readable);
        }
    }

    void aReadablePaletteIsLeftAsItIs() {
        const QPalette palette = Readable();
        for (const TextContrast& contrast : TextContrasts(palette)) {
            QVERIFY2(contrast.ratio >= kReadableContrast, qPrintable(contrast.pair));
        }
        QCOMPARE(ReadablePalette(palette), palette);
    }

    void contrastRatioFollowsWcag() {
        QCOMPARE(ContrastRatio(Qt::black, Qt::white), 21.0);
        QCOMPARE(ContrastRatio(Qt::white, Qt::white), 1.0);
        // WCAG's own example: #767676 on white is the lightest grey that passes AA.
        QVERIFY(ContrastRatio(QColor(0x76, 0x76, 0x76), Qt::white) >= kReadableContrast);
        QVERIFY(ContrastRatio(QColor(0x77, 0x77, 0x77), Qt::white) < kReadableContrast);
    }
};

QObject* NewStyleTest() {
    return new StyleTest;
}

}  // namespace tarvok::gui::test

#include "StyleTest.moc"
