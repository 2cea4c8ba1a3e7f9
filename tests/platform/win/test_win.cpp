// Our stand-ins for the Windows pieces: registry store, single instance, folders, host facts,
// tones, keyboard layout and the URL check against a local HTTP peer.
#include "platform/win/Beep.h"
#include "platform/win/HostInfo.h"
#include "platform/win/KeyboardLayout.h"
#include "platform/win/RegistryStore.h"
#include "platform/win/SingleInstance.h"
#include "platform/win/SystemFolders.h"
#include "platform/win/UrlCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace tavrik::win;

TEST(RegistryStore, KeysAreFilesAndValuesKeepTheirKinds)
{
    QTemporaryDir root;
    // The root is shared by all RegistryKey objects, hence the reset at the end of the test;
    // otherwise later users would look into a temporary folder that is gone.
    RegistryKey::setRoot(root.path());
    // The last part of a key's name becomes an .ini file and the parts before it become folders. A
    // key with subkeys thus has a file and, beside it, a folder of the same name.
    EXPECT_EQ(RegistryKey::keyFile(kAppRegistryKey),
              root.path() + QStringLiteral("/SOFTWARE/Quorvant/Accounting system.ini"));
    EXPECT_EQ(RegistryKey::keyFile(kPrintOptionKey),
              root.path() + QStringLiteral("/SOFTWARE/Quorvant/Accounting system/PrintOption.ini"));
    // A key name never leaves the store.
    EXPECT_EQ(RegistryKey::keyFile(QStringLiteral("..\\..\\etc\\passwd")),
              root.path() + QStringLiteral("/etc/passwd.ini"));

    RegistryKey key;
    EXPECT_FALSE(RegistryKey::keyExists(kPrintOptionKey));
    // The second argument says whether a missing key may be made: with false the call reports
    // failure, with true the same key opens and exists from then on.
    EXPECT_FALSE(key.openKey(kPrintOptionKey, false));
    ASSERT_TRUE(key.openKey(kPrintOptionKey, true));
    EXPECT_TRUE(RegistryKey::keyExists(kPrintOptionKey));
    EXPECT_FALSE(RegistryKey::keyExists(kAppRegistryKey)); // the parent is a key of its own
    key.writeString(RegistryValue::PrinterName, QStringLiteral("چاپگر صندوق"));
    key.writeInteger(RegistryValue::PrintNumOfCopy, 2);
    key.writeBool(RegistryValue::PrintOnSheet, false);
    // 0.1 has no exact binary form, and it is compared for equality below, so the store must write
    // enough digits to get the same double back.
    key.writeFloat(QStringLiteral("Scale"), 0.1);
    // The last millisecond of a day: a store that dropped the milliseconds would fail the
    // comparison, and one that rounded them up would even change the date.
    const QDateTime when(QDate(2025, 3, 20), QTime(23, 59, 59, 999));
    key.writeDateTime(RegistryValue::LastManBakupDate, when);
    key.closeKey();
    // The store is the user's alone, also after values were saved.
    const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther |
                        QFile::WriteOther | QFile::ExeGroup | QFile::ExeOther;
    const QStringList private_ = {
        RegistryKey::keyFile(kPrintOptionKey), root.path() + QStringLiteral("/SOFTWARE"),
        root.path() + QStringLiteral("/SOFTWARE/Quorvant/Accounting system")};
    // None of the group and other bits may be set. A folder with mode 0700 passes, while 0755
    // fails on the read and execute bits of both.
    for (const QString& path : private_)
        EXPECT_FALSE(QFileInfo(path).permissions() & others) << path.toStdString();

    // A second key object reads everything back, so the values must come from the store and not
    // from the object that wrote them.
    RegistryKey again;
    ASSERT_TRUE(again.openKey(kPrintOptionKey, false));
    EXPECT_EQ(again.readString(RegistryValue::PrinterName), QStringLiteral("چاپگر صندوق"));
    EXPECT_EQ(again.readInteger(RegistryValue::PrintNumOfCopy), 2);
    EXPECT_FALSE(again.readBool(RegistryValue::PrintOnSheet));
    EXPECT_EQ(again.readFloat(QStringLiteral("Scale")), 0.1);
    EXPECT_EQ(again.readDateTime(RegistryValue::LastManBakupDate), when);
    EXPECT_FALSE(again.valueExists(RegistryValue::PrinterMode));
    // A missing value and a value of another kind both throw; neither is quietly read as 0, false
    // or an empty date. Callers that can do without a value have to ask valueExists first.
    EXPECT_THROW(again.readInteger(RegistryValue::PrinterMode), RegistryError);
    EXPECT_THROW(again.readInteger(RegistryValue::PrinterName), RegistryError);
    EXPECT_THROW(again.readDateTime(RegistryValue::PrinterName), RegistryError);
    EXPECT_THROW(again.readBool(RegistryValue::PrinterName), RegistryError);
    EXPECT_TRUE(again.deleteValue(RegistryValue::PrinterName));
    EXPECT_FALSE(again.valueExists(RegistryValue::PrinterName));

    RegistryKey closed;
    // Writing through a key that was never opened is an error, not a silent loss.
    EXPECT_THROW(closed.writeString(QStringLiteral("x"), QStringLiteral("y")), RegistryError);
    RegistryKey::setRoot(QString());
}

TEST(SingleInstance, ASecondStartIsRefusedAndRaisesTheFirst)
{
    QTemporaryDir folder;
    // The lock and socket files go to a folder of the test's own, so that a running copy of the
    // program cannot disturb it.
    setInstanceFolder(folder.path());
    std::unique_ptr<InstanceGuard> first;
    // False means that this caller is the first, and the guard it receives holds the name for as
    // long as the guard lives.
    ASSERT_FALSE(IsAnotherInstanceRunning(first, QStringLiteral("TAVRIK")));
    ASSERT_TRUE(first);
    // The spy must be connected before the second start, or the request could pass unseen.
    QSignalSpy raised(first.get(), &InstanceGuard::activationRequested);

    // A second process is the real case; the lock refuses a second holder alike.
    std::unique_ptr<InstanceGuard> second;
    EXPECT_TRUE(IsAnotherInstanceRunning(second, QStringLiteral("TAVRIK")));
    EXPECT_FALSE(second);
    // wait() counts only signals that arrive while it runs the event loop. The request thus
    // reaches the first instance through its event loop, not inside the refused call.
    EXPECT_TRUE(raised.wait(2000));
    EXPECT_EQ(raised.count(), 1);

    // Another name is another instance.
    std::unique_ptr<InstanceGuard> other;
    EXPECT_FALSE(IsAnotherInstanceRunning(other, QStringLiteral("TAVRIK_2")));

    // When the first ends, the name is free again.
    first.reset();
    EXPECT_FALSE(IsAnotherInstanceRunning(second, QStringLiteral("TAVRIK")));
    setInstanceFolder(QString());
}

TEST(SingleInstance, TheLockOfACrashedInstanceIsTakenOver)
{
    QTemporaryDir folder;
    setInstanceFolder(folder.path());
    // A lock and a socket left by a process that is gone.
    QProcess gone;
    gone.start(QStringLiteral("/bin/true"));
    ASSERT_TRUE(gone.waitForFinished());
    // QProcess gives 0 for a program that is no longer running, and 0 would not do as the owner of
    // a lock, so the number then falls back to 999999.
    const qint64 deadPid = gone.processId() ? gone.processId() : 999999;
    QFile lock(folder.filePath(QStringLiteral("TAVRIK.lock")));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    // The layout of a QLockFile: process number, program name, host name, one to a line. The host
    // must be this machine, because a process number can be checked only where the process ran.
    lock.write(QByteArray::number(deadPid) + "\ntavrik\n" + QSysInfo::machineHostName().toUtf8() +
               "\n");
    lock.close();
    // An ordinary file at the socket's path is enough to stand in the way of a new socket, so the
    // takeover has to clear it too.
    QFile socket(folder.filePath(QStringLiteral("TAVRIK.socket")));
    ASSERT_TRUE(socket.open(QIODevice::WriteOnly));
    socket.close();

    std::unique_ptr<InstanceGuard> guard;
    EXPECT_FALSE(IsAnotherInstanceRunning(guard, QStringLiteral("TAVRIK")));
    EXPECT_TRUE(guard);
    setInstanceFolder(QString());
}

TEST(SystemFolders, WindowsFolderAndPathMapping)
{
    QTemporaryDir tmp;
    // The variable wins over setWindowsDir, as the end of this test shows, so a value from the
    // caller's environment would spoil the first checks.
    qunsetenv("TAVRIK_WINDOWS_DIR");
    qunsetenv("TAVRIK_DRIVES_DIR");
    setWindowsDir(tmp.filePath(QStringLiteral("win")));
    setDrivesRoot(tmp.filePath(QStringLiteral("drives")));
    const QString win = GetWindowsDir();
    EXPECT_EQ(win, tmp.filePath(QStringLiteral("win")));
    // Nothing in the test made this folder: asking for it creates it.
    EXPECT_TRUE(QDir(win).exists());

    struct Case
    {
        const char* windows;
        QString mapped;
    };
    const QString drives = tmp.filePath(QStringLiteral("drives"));
    // The Windows folder is found by its variable or its path, in either case of letters, but only
    // as a whole name, so WindowsOld stays an ordinary folder of drive C. In the D: example the
    // first ".." undoes Back and the other three stop at the drive, leaving /d/x. A relative path
    // has only its slashes turned.
    const Case cases[] = {
        {"%WINDIR%\\wini.ini", win + QStringLiteral("/wini.ini")},
        {"C:\\Windows\\wini.ini", win + QStringLiteral("/wini.ini")},
        {"c:\\WINDOWS", win},
        {"C:\\Program Files\\Tavrik\\Report\\a.fr3",
         drives + QStringLiteral("/c/Program Files/Tavrik/Report/a.fr3")},
        {"D:\\Back\\..\\..\\..\\x", drives + QStringLiteral("/d/x")},
        {"C:\\WindowsOld\\x", drives + QStringLiteral("/c/WindowsOld/x")},
        {"Report\\a.fr3", QStringLiteral("Report/a.fr3")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MapWindowsPath(QString::fromLatin1(c.windows)), c.mapped) << c.windows;

    qputenv("TAVRIK_WINDOWS_DIR", tmp.filePath(QStringLiteral("env")).toUtf8());
    EXPECT_EQ(GetWindowsDir(), tmp.filePath(QStringLiteral("env")));
    // No folder can be created under /proc, so this is a sure way to the failure; it throws
    // instead of returning a path that does not exist.
    qputenv("TAVRIK_WINDOWS_DIR", "/proc/no/such/place");
    EXPECT_THROW(GetWindowsDir(), SystemError);
    qunsetenv("TAVRIK_WINDOWS_DIR");
    setWindowsDir(QString());
    setDrivesRoot(QString());
}

TEST(HostInfo, NameAndAddress)
{
    const QString name = GetComputerNameText();
    EXPECT_FALSE(name.isEmpty());
    // Both start with a text, so the test notices if either is left untouched when no address is
    // found.
    QString host = QStringLiteral("x"), address = QStringLiteral("y");
    GetHostNameAndIP(host, address);
    // A machine without a network is allowed, but the two results go together: both filled or both
    // empty.
    if (!host.isEmpty()) {
        EXPECT_FALSE(address.isEmpty());
        EXPECT_FALSE(QHostAddress(address).isNull()) << address.toStdString();
    } else {
        EXPECT_TRUE(address.isEmpty());
    }
}

namespace {
// Keeps the last tone instead of sounding it, and counts the calls so that a tone left out can be
// told from one repeated.
class RecordingSink : public ToneSink
{
public:
    void play(const QByteArray& samples, int rate) override
    {
        last = samples;
        lastRate = rate;
        ++calls;
    }
    QByteArray last;
    int lastRate = 0;
    int calls = 0;
};
} // namespace

TEST(Beep, ToneIsASineOfTheRightLengthAndFrequency)
{
    const QByteArray tone = MakeTone(3300, 100);
    // 100 ms is a tenth of the sample rate, and each sample is a 16-bit number, hence two bytes
    // per sample in the size.
    const int samples = kToneSampleRate / 10;
    ASSERT_EQ(tone.size(), samples * 2);
    // Zero crossings: two per period.
    int crossings = 0;
    qint16 prev = 0, peak = 0;
    for (int i = 0; i < samples; ++i) {
        const auto v = qFromLittleEndian<qint16>(tone.constData() + i * 2);
        // Zero counts as positive on both sides of the test, so the silent first sample, compared
        // with a prev of 0, is not taken for a crossing.
        if ((prev < 0 && v >= 0) || (prev >= 0 && v < 0))
            ++crossings;
        prev = v;
        peak = std::max<qint16>(peak, qint16(std::abs(v)));
    }
    // 3300 Hz for 0.1 s makes 330 periods, so about 660 crossings; the margin of 4 covers the two
    // ends.
    EXPECT_NEAR(crossings, 2 * 330, 4);
    EXPECT_GT(peak, 10000);
    EXPECT_EQ(qFromLittleEndian<qint16>(tone.constData()), 0); // faded in

    RecordingSink sink;
    // The sink is a local object, so the previous one must be put back before the test returns, or
    // later tones would go to a dead object.
    ToneSink* previous = setToneSink(&sink);
    PlayBeep(3300, 100);
    EXPECT_EQ(sink.calls, 1);
    EXPECT_EQ(sink.last, tone);
    EXPECT_EQ(sink.lastRate, kToneSampleRate);
    PlayBeep(0, 0);    // the speaker-off call
    PlayBeep(18, 100); // below what the speaker plays
    EXPECT_EQ(sink.calls, 1);
    PlaySystemSound(SystemSound::Hand);
    EXPECT_EQ(sink.calls, 2);
    setToneSink(previous);
}

TEST(KeyboardLayout, NamesAndAvailability)
{
    EXPECT_EQ(PersianLayoutName(), QStringLiteral("00000429"));
    // The name is the language number in eight hex digits, with the second argument in the bits
    // from the tenth up: 1 shifted by 10 is 0x400, plus 0x09 gives 0x409. With 0 the language
    // stands alone.
    EXPECT_EQ(LanguageLayoutName(0x09, 1), QStringLiteral("00000409"));
    EXPECT_EQ(LanguageLayoutName(0x29, 0), QStringLiteral("00000029"));
    QTemporaryDir xkb;
    setXkbSymbolsFolder(xkb.path());
    // The answer depends on the symbols folder: with no file for the layout it is false, and the
    // empty file made next is enough to turn it true.
    EXPECT_FALSE(ActivateKeyboardLayout(PersianLayoutName()));
    QFile ir(xkb.filePath(QStringLiteral("ir")));
    ASSERT_TRUE(ir.open(QIODevice::WriteOnly));
    ir.close();
    EXPECT_TRUE(ActivateKeyboardLayout(PersianLayoutName()));
    EXPECT_FALSE(ActivateKeyboardLayout(QStringLiteral("0000FFFF")));
    setXkbSymbolsFolder(QString());
}

namespace {
// A tiny HTTP peer: answers /<code> with that status, /silent never.
class HttpPeer
{
public:
    HttpPeer()
    {
        // No port is named, so the system picks a free one and url() asks the server for it.
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
                    const QByteArray req = s->readAll();
                    // Of a request line such as "GET /401 HTTP/1.1" the second word is taken;
                    // value() gives an empty array instead of failing when there is none.
                    const QByteArray path = req.split(' ').value(1);
                    if (path == "/silent")
                        return;
                    const QByteArray code = path.mid(1);
                    // Every answer carries a Location, though it matters only for the 3xx codes:
                    // /302 points to /200, so a check that followed the redirect would wrongly
                    // come out reachable.
                    s->write("HTTP/1.1 " + code +
                             " X\r\nContent-Length: 0\r\nLocation: /200\r\n"
                             "Connection: close\r\n\r\n");
                    s->disconnectFromHost();
                });
            }
        });
    }
    QString url(const char* path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2")
            .arg(m_server.serverPort())
            .arg(QLatin1String(path));
    }

private:
    QTcpServer m_server;
};
} // namespace

TEST(UrlCheck, OnlyOkAndUnauthorisedCountAsReachable)
{
    // With a proxy set the requests might not come to the peer directly. The peer also lives in
    // this thread, so it can answer only because IsUrlReachable lets events run while it waits.
    qunsetenv("http_proxy");
    qunsetenv("HTTP_PROXY");
    HttpPeer peer;
    struct Case
    {
        const char* path;
        bool reachable;
    };
    const Case cases[] = {{"/200", true},  {"/401", true},  {"/302", false},
                          {"/404", false}, {"/500", false}, {"/403", false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsUrlReachable(peer.url(c.path), 5000), c.reachable) << c.path;

    // Names under .invalid are reserved and do not resolve, so this needs no network to fail.
    EXPECT_FALSE(IsUrlReachable(QStringLiteral("http://no-such-host.invalid/"), 5000));
    EXPECT_FALSE(IsUrlReachable(QStringLiteral("ftp://127.0.0.1/"), 5000));
    EXPECT_FALSE(IsUrlReachable(QStringLiteral("not a url"), 5000));
    // A closed port and a peer that never answers: false, within the bound.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    // A port that was open a moment ago and has just been closed: a real number with nobody
    // listening on it.
    const quint16 port = closed.serverPort();
    closed.close();
    EXPECT_FALSE(IsUrlReachable(QStringLiteral("http://127.0.0.1:%1/").arg(port), 5000));
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(IsUrlReachable(peer.url("/silent"), 300));
    // Ten times the bound asked for, to leave room for a slow machine while still catching a wait
    // that ignores the bound.
    EXPECT_LT(t.elapsed(), 3000);
}
