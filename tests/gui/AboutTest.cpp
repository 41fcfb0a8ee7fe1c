// The about box: its texts and frame, GetKeyValue's rules against a fake registry, the three
// outcomes of "Sys Info...", and the Linux answer to the registry.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <map>

#include "GuiFixture.h"
#include "dialogs/AboutBox.h"
#include "dialogs/MessageBox.h"
#include "dialogs/SysInfo.h"
#include "os/GetKeyValue.h"
#include "os/LinuxRegistry.h"

namespace tarvok::gui::test {

using platform::SettingsRegistry;

namespace {

// The first key's PATH value names the tool itself, and the rows below start it as given even when
// no file stands there; the second key's MSINFO value names a folder, and the tool is started from
// it only when MSINFO32.EXE is in that folder.
constexpr const char* kFirstKey = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
constexpr const char* kSecondKey = "SOFTWARE\\Microsoft\\Shared Tools Location";
// The single message shown whenever StartSysInfo returns false, compared word for word in
// startSysInfo.
constexpr const char* kUnavailable = "System Information Is Unavailable At This Time";

// Keys of the local machine root holding values; it behaves like the Windows functions: a
// query fails when the data does not fit the buffer, a close accepts the handle 0.
class FakeRegistry : public SettingsRegistry {
public:
    // The type is the registry's kind of value; the rows use 1 for text, 3 for binary and 4 for a
    // four-byte number.
    struct Value {
        std::uint32_t type;
        std::string data;
    };

    // Creates the key on first use; setting the same name again replaces the earlier value.
    void set(const std::string& key, const std::string& name, std::uint32_t type,
             std::string data) {
        keys_[key][name] = Value{type, std::move(data)};
    }

    // Every call records its access mask, even one that fails, so a test can count opens. A failed
    // open leaves handle 0. A found key gets 1 plus its position in the sorted map, so the first
    // key is 1 and 0 never names a key.
    bool open(platform::RegistryRoot root, const std::string& keyName, std::uint32_t access,
              Handle& handle) override {
        accesses.push_back(access);
        handle = 0;
        const auto found = keys_.find(keyName);
        if (root != platform::kLocalMachine || found == keys_.end()) {
            return false;
        }
        handle = 1 + static_cast<Handle>(std::distance(keys_.begin(), found));
        return true;
    }
    // Expects a handle from a successful open, since it steps handle - 1 keys into the map. A
    // missing value, or data longer than the caller's buffer, fails and leaves buffer, size and
    // type untouched; the rows "1024 bytes fit" and "1025 bytes do not" rest on this check.
    bool query(Handle handle, const std::string& valueName, std::uint32_t& type,
               std::vector<char>& buffer, std::uint32_t& size) override {
        auto key = keys_.begin();
        std::advance(key, handle - 1);
        const auto found = key->second.find(valueName);
        if (found == key->second.end() || found->second.data.size() > buffer.size()) {
            return false;
        }
        std::copy(found->second.data.begin(), found->second.data.end(), buffer.begin());
        size = static_cast<std::uint32_t>(found->second.data.size());
        type = found->second.type;
        return true;
    }
    // Handle 0 is recorded like any other, which lets getKeyValueClosesAlsoAfterAFailedOpen see a
    // close after a failed open.
    void close(Handle handle) override { closed.push_back(handle); }

    std::vector<std::uint32_t> accesses;
    std::vector<Handle> closed;

private:
    // A std::map keeps keys sorted, so a key's handle stays the same as long as no key is added
    // after the open.
    std::map<std::string, std::map<std::string, Value>> keys_;
};

// Decodes the std::string as UTF-8 so QCOMPARE can set it against Qt strings.
QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

class AboutTest : public QObject {
    Q_OBJECT

private slots:
    // Drains messages left by an earlier slot, so takeShown in each slot returns only what that
    // slot caused.
    void init() { MessageBox::takeShown(); }
    // The fake registry and starter lambdas point at locals of the slot that just ended; restoring
    // the defaults keeps the next slot from reaching them.
    void cleanup() {
        SetSysInfoRegistry(nullptr);
        SetSysInfoStarter(nullptr);
    }

    // The script runs on the box that showFor opens next; the flag proves it ran at all. The
    // centre may differ by up to 2 pixels to allow for rounding.
    void boxShowsItsTextsBorderlessAndCentred() {
        bool ran = false;
        FrmAbout1::setNextScript([&ran](FrmAbout1& box) {
            ran = true;
            QCOMPARE(box.lblTitle()->text(), QStringLiteral("About Tarvok 1.0"));
            QCOMPARE(box.findChild<QLabel*>("lblVersion")->text(),
                     QStringLiteral("Version 0.1.2004.Beta \"Quillor\""));
            QVERIFY(!box.findChild<QLabel*>("lblDescription")->text().isEmpty());
            QCOMPARE(box.cmdOk()->text(), QStringLiteral("OK"));
            QCOMPARE(box.cmdSysInfo()->text(), QStringLiteral("&Sys Info..."));  // Alt+S
            QVERIFY(box.windowFlags().testFlag(Qt::FramelessWindowHint));
            QVERIFY(box.isModal());
            QCOMPARE(box.minimumSize(), box.maximumSize());
            const QPoint centre = box.screen()->availableGeometry().center();
            QVERIFY((box.geometry().center() - centre).manhattanLength() <= 2);
            box.cmdOk()->click();
            QVERIFY(!box.isVisible());
            QCOMPARE(box.result(), int(QDialog::Accepted));
        });
        FrmAbout1::showFor(nullptr);
        QVERIFY(ran);
    }

    // Text (type 1) loses one trailing NUL only. A number (type 4) is read little-endian and
    // written as "&h" plus eight hex digits, so bytes 00 01 00 00 give "&h00000100". Binary (type
    // 3) returns true but leaves the value as it was. A failure empties it.
    void getKeyValueRules_data() {
        QTest::addColumn<bool>("present");
        QTest::addColumn<uint>("type");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QByteArray>("keyVal");
        using B = QByteArray;
        QTest::newRow("text ending in NUL")
            << true << 1u << B("C:\\x.exe\0", 9) << true << B("C:\\x.exe");
        QTest::newRow("text without NUL") << true << 1u << B("C:\\x.exe") << true << B("C:\\x.exe");
        QTest::newRow("only one NUL dropped")
            << true << 1u << B("ab\0\0", 4) << true << B("ab\0", 3);
        QTest::newRow("empty text") << true << 1u << B() << true << B();
        QTest::newRow("number 256")
            << true << 4u << B("\x00\x01\x00\x00", 4) << true << B("&h00000100");
        QTest::newRow("number 0xDEADBEEF")
            << true << 4u << B("\xEF\xBE\xAD\xDE", 4) << true << B("&hDEADBEEF");
        QTest::newRow("binary leaves KeyVal")
            << true << 3u << B("\x01\x02", 2) << true << B("before");
        QTest::newRow("1024 bytes fit") << true << 1u << B(1024, 'x') << true << B(1024, 'x');
        QTest::newRow("1025 bytes do not") << true << 1u << B(1025, 'x') << false << B();
        QTest::newRow("missing value") << false << 1u << B() << false << B();
    }
    // An absent value is stored under "OTHER", so the key opens but the query finds nothing. Each
    // row must open once, with the one access mask listed, and close exactly once.
    void getKeyValueRules() {
        QFETCH(bool, present);
        QFETCH(uint, type);
        QFETCH(QByteArray, data);
        QFETCH(bool, result);
        QFETCH(QByteArray, keyVal);
        FakeRegistry registry;
        registry.set(kFirstKey, present ? "PATH" : "OTHER", type, data.toStdString());
        std::string value = "before";
        QCOMPARE(platform::GetKeyValue(registry, platform::kLocalMachine, kFirstKey, "PATH", value),
                 result);
        QCOMPARE(QByteArray::fromStdString(value), keyVal);
        QCOMPARE(registry.accesses, std::vector<std::uint32_t>{0x2003F});
        QCOMPARE(registry.closed.size(), std::size_t{1});
    }

    // Here the open itself fails: the value is still emptied and handle 0 is still closed.
    void getKeyValueClosesAlsoAfterAFailedOpen() {
        FakeRegistry registry;
        std::string value = "before";
        QVERIFY(!platform::GetKeyValue(registry, platform::kLocalMachine, "No\\Such\\Key", "PATH",
                                       value));
        QVERIFY(value.empty());
        QCOMPARE(registry.closed, std::vector<SettingsRegistry::Handle>{0});
    }

    // In started, "%1" stands for the test's folder in native separators; an empty string means no
    // start may be attempted.
    void startSysInfo_data() {
        QTest::addColumn<QString>("firstPath");  // empty: no first value
        QTest::addColumn<bool>("secondKey");     // the second value names the test's folder
        QTest::addColumn<bool>("toolInFolder");  // MSINFO32.EXE stands in that folder
        QTest::addColumn<bool>("startWorks");
        QTest::addColumn<QString>("started");  // "%1": the test's folder; empty: nothing
        QTest::newRow("first key, even without a file there")
            << "/no/such/msinfo" << true << true << true << "/no/such/msinfo";
        QTest::newRow("first key, start fails")
            << "/no/such/msinfo" << false << false << false << "/no/such/msinfo";
        QTest::newRow("second key with the tool")
            << "" << true << true << true
            << QStringLiteral("%1") + QDir::separator() + QStringLiteral("MSINFO32.EXE");
        QTest::newRow("second key without the tool") << "" << true << false << true << "";
        QTest::newRow("neither key") << "" << false << false << true << "";
    }
    // The first value is stored with a trailing NUL, as the "text ending in NUL" row shows
    // registry text may end.
    void startSysInfo() {
        QFETCH(QString, firstPath);
        QFETCH(bool, secondKey);
        QFETCH(bool, toolInFolder);
        QFETCH(bool, startWorks);
        QFETCH(QString, started);
        Files files;
        if (toolInFolder) {
            files.write("MSINFO32.EXE", 1);
        }
        FakeRegistry registry;
        if (!firstPath.isEmpty()) {
            registry.set(kFirstKey, "PATH", 1, firstPath.toStdString() + '\0');
        }
        if (secondKey) {
            registry.set(kSecondKey, "MSINFO", 1, Files::native(files.dir()) + '\0');
        }
        QStringList attempts;
        SetSysInfoRegistry(&registry);
        SetSysInfoStarter([&](const QString& program) {
            attempts << program;
            return startWorks;
        });

        // ok holds only when a program was tried and its start succeeded. Otherwise exactly one
        // message appears, with the Tarvok title, no icon and an OK button.
        const bool ok = StartSysInfo(nullptr);
        const QString expected =
            QString(started).replace(QStringLiteral("%1"), QDir::toNativeSeparators(files.dir()));
        QCOMPARE(attempts, expected.isEmpty() ? QStringList() : QStringList{expected});
        QCOMPARE(ok, !expected.isEmpty() && startWorks);
        const std::vector<Message> shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), std::size_t{ok ? 0u : 1u});
        if (!ok) {
            QCOMPARE(Text(shown[0].text), QLatin1String(kUnavailable));
            QCOMPARE(Text(shown[0].title), QStringLiteral("Tarvok"));
            QVERIFY(shown[0].icon == MessageIcon::None);
            QVERIFY(shown[0].buttons == MessageButtons::Ok);
        }
    }

    // "Sys Info..." leaves the box open, whether the tool started or not; OK closes it.
    void sysInfoButtonKeepsTheBoxOpen() {
        FakeRegistry registry;
        // The length 10 is given so the trailing NUL is kept; a string built from the bare literal
        // would stop at it.
        registry.set(kFirstKey, "PATH", 1, std::string("/opt/tool\0", 10));
        SetSysInfoRegistry(&registry);
        QStringList attempts;
        SetSysInfoStarter([&attempts](const QString& program) {
            attempts << program;
            return true;
        });
        // The second click has no registry and a starter that fails, yet the box stays open. The
        // single message counted below comes from that click, and the single attempt from the
        // first.
        FrmAbout1::setNextScript([](FrmAbout1& box) {
            box.cmdSysInfo()->click();
            QVERIFY(box.isVisible());
            SetSysInfoRegistry(nullptr);
            SetSysInfoStarter([](const QString&) { return false; });
            box.cmdSysInfo()->click();
            QVERIFY(box.isVisible());
            box.cmdOk()->click();
            QVERIFY(!box.isVisible());
        });
        FrmAbout1::showFor(nullptr);
        QCOMPARE(attempts, QStringList{"/opt/tool"});
        QCOMPARE(MessageBox::takeShown().size(), std::size_t{1});
    }

#ifndef _WIN32
    // The first known tool in the search path's order of preference; the second key is absent.
    void linuxRegistryAnswersWithAKnownTool() {
        Files files;
        files.folder("one");
        files.folder("two");
        // Each file below is a trap: a folder named hardinfo and a hardinfo2 without execute
        // permission. Neither may be chosen.
        files.folder("two/hardinfo");  // a folder of that name is no program
        const QString notExecutable = files.write("one/hardinfo2", 1);
        const QString kinfocenter = files.write("two/kinfocenter", 1);
        const QString monitor = files.write("one/gnome-system-monitor", 1);
        for (const QString& program : {kinfocenter, monitor}) {
            QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner);
        }
        QFile::setPermissions(notExecutable, QFile::ReadOwner);
        // The path holds an empty entry between "::" and a trailing slash; both must be tolerated
        // while searching.
        const std::string searchPath =
            Files::native(files.dir()) + "/one::" + Files::native(files.dir()) + "/two/";

        platform::LinuxRegistry registry(searchPath);
        std::string value;
        QVERIFY(platform::GetKeyValue(registry, platform::kLocalMachine, kFirstKey, "PATH", value));
        // kinfocenter wins although gnome-system-monitor sits in the earlier folder "one", so the
        // tools' own order of preference outranks the order of folders.
        QCOMPARE(Text(value), kinfocenter);
        QVERIFY(
            !platform::GetKeyValue(registry, platform::kLocalMachine, kSecondKey, "MSINFO", value));
        QVERIFY(
            !platform::GetKeyValue(registry, platform::kLocalMachine, kFirstKey, "OTHER", value));

        // This folder holds only the subfolders, and no tool, so the lookup fails and empties the
        // value.
        platform::LinuxRegistry empty(Files::native(files.dir()));
        QVERIFY(!platform::GetKeyValue(empty, platform::kLocalMachine, kFirstKey, "PATH", value));
        QVERIFY(value.empty());
    }
#endif
};

// Hands out a fresh test object for the runner; Q_OBJECT and the moc include at the file's end
// supply its slots.
QObject* NewAboutTest() {
    return new AboutTest;
}

}  // namespace tarvok::gui::test

#include "AboutTest.moc"
