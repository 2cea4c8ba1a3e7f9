// The settings file, the error log and the start-up's size classes and report folder.
#include "app/AppGlobals.h"
#include "app/UDM0.h"
#include "app/UDM1.h"
#include "common/FileRoutines.h"
#include "platform/station/ErrorLog.h"
#include "platform/station/IniFile.h"
#include "platform/station/SettingsFile.h"
#include "platform/win/SystemFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace tavrik;
using namespace tavrik::app;

namespace {

// Decodes the whole file as UTF-8. A file that is not there comes back as an empty string, so a
// caller notices it through a text it expected and did not find.
QString readAll(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

// Writes the bytes as given: without the Text flag no line end is translated, so the "\r\n" in the
// tests reaches the disk unchanged. Truncate lets a test rewrite the same path with shorter
// content. The function returns void because ASSERT_TRUE needs that, and a failed assertion leaves
// only this helper, not the calling test.
void writeFile(const QString& path, const QByteArray& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// Gives each test a fresh temporary folder that serves as the application folder, with a "windows"
// folder inside it and the error log beside it. GoogleTest builds a new fixture object per test,
// so no file is carried over from one test to the next.
class SettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The globals outlive a single test, so they are reset before this test's own values are
        // set; in the other order the reset could wipe those values.
        ResetAppGlobals();
        AppName = QStringLiteral("tavrik");
        AppFolder = dir.path();
        QDir(dir.path()).mkpath(QStringLiteral("windows"));
        win::setWindowsDir(dir.filePath(QStringLiteral("windows")));
        setErrorLogFileName(dir.filePath(QStringLiteral("tavrik.log")));
    }
    void TearDown() override
    {
        // The log name is process-wide as well. Left as it is, it would point into a folder that
        // is deleted together with the fixture object once TearDown has run.
        setErrorLogFileName(QString());
        ResetAppGlobals();
    }
    QTemporaryDir dir;
};

} // namespace

TEST(IniFile, ReadsWindowsLayoutAndWritesBackWhatItDoesNotKnow)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.ini"));
    // The input gathers the variations the reader must accept: a byte order mark, a comment,
    // lower-case section and key names, spaces around the equals sign and after the value, a
    // quoted value with a space inside, and an empty line between sections.
    writeFile(path, "\xEF\xBB\xBF; a comment\r\n[server]\r\nservername = HOST\\INST "
                    "\r\nPassword=\"se cret\"\r\n"
                    "\r\n[Other]\r\nx=1\r\n");
    IniFile ini(path);
    ASSERT_TRUE(ini.load());
    EXPECT_EQ(ini.value(QStringLiteral("Server"), QStringLiteral("ServerName")),
              QStringLiteral("HOST\\INST"));
    // Section and key are found whatever their letter case, and the quotes around the value are
    // not part of what is returned.
    EXPECT_EQ(ini.value(QStringLiteral("SERVER"), QStringLiteral("password")),
              QStringLiteral("se cret"));
    EXPECT_EQ(ini.value(QStringLiteral("Server"), QStringLiteral("Missing"), QStringLiteral("d")),
              QStringLiteral("d"));
    // A key is looked up in its own section only; ServerName exists, but under [server].
    EXPECT_FALSE(ini.contains(QStringLiteral("Other"), QStringLiteral("ServerName")));

    // The three calls cover the three ways to write: a new key in a known section, a known key
    // spelled in another letter case, and a key whose section does not exist yet.
    ini.setValue(QStringLiteral("Server"), QStringLiteral("ServerKind"), QStringLiteral("2014"));
    ini.setValue(QStringLiteral("server"), QStringLiteral("SERVERNAME"), QStringLiteral("NEW"));
    ini.setValue(QStringLiteral("Mifare"), QStringLiteral("DPort"), QStringLiteral("USB"));
    ini.save();
    const QString text = readAll(path);
    EXPECT_TRUE(text.startsWith(QStringLiteral("; a comment\r\n[server]\r\n"))) << qPrintable(text);
    // Either spelling of the key may be written, but the value must be replaced in place of the
    // old one, with no spaces left around the equals sign.
    EXPECT_TRUE(text.contains(QStringLiteral("SERVERNAME=NEW\r\n")) ||
                text.contains(QStringLiteral("servername=NEW\r\n")));
    // The new key goes right after the last key of its section, and the password line next to it
    // keeps its quotes because nobody changed it.
    EXPECT_TRUE(text.contains(QStringLiteral("Password=\"se cret\"\r\nServerKind=2014\r\n")))
        << qPrintable(text);
    // A new section is appended after everything that was already in the file.
    EXPECT_TRUE(text.contains(QStringLiteral("[Other]\r\nx=1\r\n[Mifare]\r\nDPort=USB\r\n")))
        << qPrintable(text);
}

TEST(IniFile, NewFileIsReadableByItsOwnerOnly)
{
    QTemporaryDir dir;
    const QString fresh = dir.filePath(QStringLiteral("new.ini"));
    IniFile ini(fresh);
    // Loading a path with no file behind it is allowed; existed() then tells the caller that
    // save() is going to create the file.
    ini.load();
    EXPECT_FALSE(ini.existed());
    ini.setValue(QStringLiteral("Server"), QStringLiteral("Password"), QStringLiteral("x"));
    ini.save();
    EXPECT_EQ(QFile(fresh).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());
    EXPECT_FALSE(IniFile::othersCanRead(fresh));

    // An existing file keeps the mode its owner gave it.
    const QString shared = dir.filePath(QStringLiteral("shared.ini"));
    writeFile(shared, "[Server]\r\n");
    // The mode is set after the file is written, because a newly created file gets its mode from
    // the process's umask and the test needs the read bit for others to be set for certain.
    QFile(shared).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                 QFileDevice::ReadOther);
    IniFile s(shared);
    s.load();
    s.setValue(QStringLiteral("Server"), QStringLiteral("ServerKind"), QStringLiteral("2000"));
    s.save();
    EXPECT_TRUE(IniFile::othersCanRead(shared));
}

// Follows the choice of file as candidates appear one by one: with none present the own file's
// default name, then the own file under the spelling found on disk, and finally wini.ini, which
// wins although the own file still exists.
TEST_F(SettingsTest, WiniInTheWindowsFolderWinsOverTheOwnFile)
{
    const QString own = dir.filePath(QStringLiteral("tavrik.INI"));
    const QString wini = dir.filePath(QStringLiteral("windows/wini.ini"));
    EXPECT_EQ(SettingsFilePath(), own); // neither exists: the own file, to be made
    writeFile(dir.filePath(QStringLiteral("TAVRIK.ini")), "[Server]\r\n");
    EXPECT_EQ(SettingsFilePath(),
              dir.filePath(QStringLiteral("TAVRIK.ini"))); // letter case as on Windows
    writeFile(wini, "[Server]\r\n");
    EXPECT_EQ(SettingsFilePath(), wini);

    // The settings window writes its keys there, and only them.
    writeFile(wini, "[Server]\r\nUserName=shop\r\nPassword=p\r\nServerPort=5433\r\n");
    // The call passes a server name, a kind and an engine. Authentication is expected as auServer
    // although no argument carries it, while Password and ServerPort must come through untouched.
    SaveServerSettings(QStringLiteral("SHOP1\\TAVRIK"), QStringLiteral("2014"),
                       QStringLiteral("postgresql"));
    // A second IniFile reads the result from disk, so the checks cover what was saved and not what
    // some object still holds in memory.
    IniFile back(wini);
    back.load();
    EXPECT_EQ(back.value(QStringLiteral("Server"), QStringLiteral("Authentication")),
              QStringLiteral("auServer"));
    EXPECT_EQ(back.value(QStringLiteral("Server"), QStringLiteral("ServerName")),
              QStringLiteral("SHOP1\\TAVRIK"));
    EXPECT_EQ(back.value(QStringLiteral("Server"), QStringLiteral("ServerKind")),
              QStringLiteral("2014"));
    EXPECT_EQ(back.value(QStringLiteral("Server"), QStringLiteral("Password")),
              QStringLiteral("p"));
    EXPECT_EQ(back.value(QStringLiteral("Server"), QStringLiteral("ServerPort")),
              QStringLiteral("5433"));
}

// Two conditions together lead to the refusal: the file holds a password, and its group or others
// may read it. Each condition alone is accepted, at the start and at the end of the test.
TEST_F(SettingsTest, APasswordOthersCanReadIsRefused)
{
    const QString own = dir.filePath(QStringLiteral("tavrik.INI"));
    writeFile(own, "[Server]\r\nPassword=secret-value\r\n");
    QFile(own).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(OpenSettingsFile().value(QStringLiteral("Server"), QStringLiteral("Password")),
              QStringLiteral("secret-value"));
    // An accepted file leaves no log at all, so the entries read further down can only come from
    // the refusals.
    EXPECT_FALSE(QFile::exists(ErrorLogFileName()));

    // Each read bit is added alone to the owner's rights, which shows that either one is enough
    // for a refusal.
    for (const auto wider : {QFileDevice::ReadGroup, QFileDevice::ReadOther}) {
        QFile(own).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | wider);
        try {
            (void)OpenSettingsFile();
            // ADD_FAILURE does not end the test, so the second bit is still tried when the first
            // one is wrongly accepted.
            ADD_FAILURE() << "a password others may read was used";
        } catch (const IniError& e) {
            // The message has to name the file and the command that helps, yet never repeat the
            // password, since the refusal is also written to the log.
            EXPECT_TRUE(e.message().contains(own)) << qPrintable(e.message());
            EXPECT_TRUE(e.message().contains(QStringLiteral("chmod 600")));
            EXPECT_FALSE(e.message().contains(QStringLiteral("secret-value")));
        }
    }
    const QString log = readAll(ErrorLogFileName());
    EXPECT_TRUE(log.contains(QStringLiteral("other users may read it"))) << qPrintable(log);
    EXPECT_FALSE(log.contains(QStringLiteral("secret-value")));

    // Without a password the same file may be read by others.
    writeFile(own, "[Server]\r\nEngine=sqlite\r\n");
    QFile(own).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                              QFileDevice::ReadGroup | QFileDevice::ReadOther);
    EXPECT_NO_THROW((void)OpenSettingsFile());
}

TEST_F(SettingsTest, InstallationSettingsAndTheirDefaults)
{
    // An IniFile that was never loaded has no keys, so every value read from it is a default.
    IniFile empty;
    const TInstallation d = ReadInstallation(empty);
    EXPECT_EQ(d.Role, InstallRole::SingleUser);
    EXPECT_EQ(d.BusinessKind, 8);
    EXPECT_EQ(d.BuiltInPassword, QStringLiteral("Tob4829Kelis"));
    EXPECT_EQ(d.BackupPassword, QStringLiteral("Pul7Sorit4"));

    const QString path = dir.filePath(QStringLiteral("i.ini"));
    writeFile(path, "[Installation]\r\nRole=NetworkClient\r\nBranch=1\r\nBusinessKind="
                    "7\r\nBuiltInPassword=\r\n");
    IniFile ini(path);
    ini.load();
    const TInstallation t = ReadInstallation(ini);
    EXPECT_EQ(t.Role, InstallRole::NetworkClient);
    EXPECT_TRUE(t.IsBranch);
    EXPECT_EQ(t.BusinessKind, 7);
    // A key that is present but empty counts as a given value: the result is empty and does not
    // fall back to the default checked above.
    EXPECT_TRUE(t.BuiltInPassword.isEmpty());
    // A network client gets an empty name for kind 2000, and a single user gets one for kind 7.
    // For 2012 only the ending is compared; what stands before the backslash is left open.
    EXPECT_EQ(DefaultServerName(QStringLiteral("2000"), InstallRole::NetworkClient), QString());
    EXPECT_TRUE(DefaultServerName(QStringLiteral("2012"), InstallRole::SingleUser)
                    .endsWith(QStringLiteral("\\QUOR_2012")));
    EXPECT_EQ(DefaultServerName(QStringLiteral("7"), InstallRole::SingleUser), QString());
}

TEST_F(SettingsTest, ErrorLogEntriesAreAppendedWithTheirSeparator)
{
    const QString sep = QString(83, u'-') + QStringLiteral("\r\n");
    LogFormError(QStringLiteral("FRetail"), std::runtime_error("first"));
    const QString one = readAll(ErrorLogFileName());
    // The texts are compared letter for letter, odd spelling included, so rewording an entry in
    // the logger fails here. Only the start and the end are checked, because the part after "On:"
    // is not fixed.
    EXPECT_TRUE(one.startsWith(QStringLiteral("Occure an error in Form :(FRetail) On:")))
        << qPrintable(one);
    EXPECT_TRUE(one.endsWith(QStringLiteral(":first\r\n") + sep)) << qPrintable(one);

    LogMessage(QStringLiteral("FDM1.MsConnection1"), QStringLiteral("line one\r\nline two"));
    const QString two = readAll(ErrorLogFileName());
    // The file must still begin with the complete first entry, which proves appending; the text
    // after that length is then the second entry alone.
    EXPECT_TRUE(two.startsWith(one));
    const QString entry = two.mid(one.size());
    EXPECT_TRUE(entry.startsWith(QStringLiteral("Occure an error in :(FDM1.MsConnection1) On:")));
    // Line breaks inside a message are kept, so an entry may span several lines and only the row
    // of dashes marks its end.
    EXPECT_TRUE(entry.endsWith(QStringLiteral(":line one\r\nline two\r\n") + sep))
        << qPrintable(entry);

    // A folder that is not there yet is made for the log.
    setErrorLogFileName(dir.filePath(QStringLiteral("missing/folder/x.log")));
    LogMessage(QStringLiteral("x"), QStringLiteral("y"));
    EXPECT_TRUE(readAll(ErrorLogFileName()).contains(QStringLiteral(":y\r\n")));
}

TEST_F(SettingsTest, ALogThatCannotBeWrittenGoesToStandardError)
{
    // a file where the log's folder should be
    writeFile(dir.filePath(QStringLiteral("blocker")), "x");
    setErrorLogFileName(dir.filePath(QStringLiteral("blocker/tavrik.log")));
    const QString captured = dir.filePath(QStringLiteral("stderr.txt"));
    // Text still buffered for stderr is flushed before the descriptor is swapped, otherwise it
    // would land in the capture file.
    std::fflush(stderr);
    // The duplicate keeps the real standard error reachable, so that it can be put back on
    // descriptor 2 afterwards.
    const int saved = ::dup(2);
    const int to = ::open(QFile::encodeName(captured).constData(), O_WRONLY | O_CREAT, 0600);
    ::dup2(to, 2);
    // Logging happens while another error is being handled, so a failure to write the log must not
    // throw a second one.
    EXPECT_NO_THROW(LogFormError(QStringLiteral("FRetail"), std::runtime_error("disk gone")));
    // This flush has to come before descriptor 2 is restored, or buffered text would go to the
    // real standard error and be missing from the capture file.
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    ::close(to);
    const QString said = readAll(captured);
    // Both parts are needed: the notice that the log failed, and the original error text, which
    // would otherwise be lost.
    EXPECT_TRUE(said.contains(QStringLiteral("cannot write the error log"))) << qPrintable(said);
    EXPECT_TRUE(said.contains(QStringLiteral(":disk gone"))) << qPrintable(said);
}

TEST_F(SettingsTest, TheLogLivesInTheUsersStateFolderForTheOwnerAlone)
{
    // An empty name drops the path set by the fixture, so ErrorLogFileName() works out its default
    // from the environment variable set below.
    setErrorLogFileName(QString());
    const QByteArray previous = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("state"))));
    const QString name = ErrorLogFileName();
    EXPECT_TRUE(name.startsWith(dir.filePath(QStringLiteral("state/tavrik/")))) << qPrintable(name);
    EXPECT_FALSE(name.startsWith(QCoreApplication::applicationDirPath()));
    LogMessage(QStringLiteral("x"), QStringLiteral("y"));
    // Qt's flags: 0x0070 the group's, 0x0007 the others'
    EXPECT_EQ(int(QFileInfo(name).permissions() & 0x0077), 0);
    // The folder holding the log must be closed to group and others too, not just the log file.
    EXPECT_EQ(int(QFileInfo(QFileInfo(name).absolutePath()).permissions() & 0x0077), 0);
    // A null array means the variable was not set before. It is then removed again and not set to
    // an empty text, so later tests find the environment as it was.
    if (previous.isNull())
        qunsetenv("XDG_STATE_HOME");
    else
        qputenv("XDG_STATE_HOME", previous);
}

TEST_F(SettingsTest, ASettingsFileThatCannotBeReadIsAnErrorNamingIt)
{
    // a folder in the file's place cannot be read, even by root
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("windows/wini.ini")));
    try {
        (void)OpenSettingsFile();
        // A file that exists but cannot be read must differ from a missing one, which is simply
        // treated as having no keys.
        FAIL() << "an unreadable file was taken as an empty one";
    } catch (const IniError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("wini.ini"))) << qPrintable(e.message());
        EXPECT_TRUE(e.message().contains(QStringLiteral(": "))) << qPrintable(e.message());
    }
}

TEST(StartupSettings, SizeClassesOfChildWindows)
{
    // Width and height are classified independently, so a row holds two unrelated checks: w gives
    // cw and h gives ch.
    struct Case
    {
        int w, h, cw, ch;
    };
    // The rows sit on the edges of the classes. Width 1024 still gives 800 while 1025 gives 900,
    // and height 900 gives 700 while 901 gives 800. Below the smallest class the answer is 0, as
    // for width 799 or height 599.
    const Case cases[] = {{1920, 1080, 1200, 800}, {1366, 768, 900, 600},  {2560, 1440, 1400, 900},
                          {1280, 1120, 900, 900},  {1024, 600, 800, 600},  {1025, 599, 900, 0},
                          {799, 900, 0, 700},      {1600, 901, 1000, 800}, {2048, 1081, 1200, 900}};
    for (const Case& c : cases) {
        EXPECT_EQ(WidthClass(c.w), c.cw) << c.w;
        EXPECT_EQ(HeightClass(c.h), c.ch) << c.h;
    }
}

TEST(StartupSettings, ReportFolderOfACompanyYearDatabase)
{
    QTemporaryDir dir;
    EXPECT_EQ(TFDM1::ReportFolderFor(dir.path(), QStringLiteral("Shop_1403")),
              QString()); // no folder yet
    QDir(dir.path()).mkpath(QStringLiteral("Report"));
    // With Report present but no folder for the company, the general folder is returned, ending in
    // a slash.
    EXPECT_EQ(TFDM1::ReportFolderFor(dir.path(), QStringLiteral("Shop_1403")),
              dir.path() + QStringLiteral("/Report/"));
    QDir(dir.path()).mkpath(QStringLiteral("Report/Shop"));
    QDir(dir.path()).mkpath(QStringLiteral("Report/Shop_14x3"));
    // For Shop_1403 the year is dropped from the name, so the folder Shop is found.
    EXPECT_EQ(TFDM1::ReportFolderFor(dir.path(), QStringLiteral("Shop_1403")),
              dir.path() + QStringLiteral("/Report/Shop/"));
    // "14x3" is not a year, so nothing is cut off and the folder with the full name is chosen,
    // even though Report/Shop exists too.
    EXPECT_EQ(TFDM1::ReportFolderFor(dir.path(), QStringLiteral("Shop_14x3")),
              dir.path() + QStringLiteral("/Report/Shop_14x3/"));
}
