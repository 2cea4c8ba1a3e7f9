// File and folder routines: the recursive search, the block copy and its failures, empty
// folders.
#include "common/FileRoutines.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <string_view>
#include <sys/resource.h>
#include <unistd.h>

using namespace tavrik;

namespace {

void writeFile(const QString& path, const QByteArray& data)
{
    // Creates missing parent folders, so the tests can name nested paths directly.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray randomBytes(int n)
{
    QByteArray b(n, Qt::Uninitialized);
    // Seeded with the size, so a given size yields the same bytes on every run and a failure can
    // be repeated. The bound is exclusive, which gives byte values from 0 to 255.
    QRandomGenerator gen(n);
    for (char& c : b)
        c = char(gen.bounded(256));
    return b;
}

} // namespace

TEST(FileRoutines, FindFilesRecursiveSkipsDotFoldersAndFolders)
{
    QTemporaryDir tmp;
    const QString root = tmp.path();
    writeFile(root + "/a.fr3", "x");
    writeFile(root + "/b.txt", "x");
    writeFile(root + "/sub/c.fr3", "x");
    writeFile(root + "/sub/deeper/d.fr3", "x");
    writeFile(root + "/.svn/e.fr3", "x");
    writeFile(root + "/sub/.hidden/f.fr3", "x");
    QDir().mkpath(root + "/g.fr3"); // a folder matching the mask is not listed

    // The entry already in the list must survive: results are appended. A folder's own files come
    // before those of its subfolders, and dot folders are skipped at the top and further down.
    QStringList found{QStringLiteral("kept")};
    FindFilesRecursive(found, root, QStringLiteral("*.fr3"));
    EXPECT_EQ(found, (QStringList{QStringLiteral("kept"), root + "/a.fr3", root + "/sub/c.fr3",
                                  root + "/sub/deeper/d.fr3"}));

    // A root that does not exist gives no entries and raises nothing.
    QStringList none;
    FindFilesRecursive(none, root + "/missing", QStringLiteral("*"));
    EXPECT_TRUE(none.isEmpty());
}

TEST(FileRoutines, CopyFileBlocksCopiesEverySizeAndReplacesTheDestination)
{
    QTemporaryDir tmp;
    // The sizes cover an empty file, both sides of 2048, two times 2048 and a longer file with a
    // remainder: 10000 = 4 * 2048 + 1808.
    for (int size : {0, 1, 2047, 2048, 2049, 4096, 10000}) {
        const QString src = tmp.filePath(QStringLiteral("src%1").arg(size));
        const QString dst = tmp.filePath(QStringLiteral("dst%1").arg(size));
        const QByteArray data = randomBytes(size);
        writeFile(src, data);
        writeFile(dst, randomBytes(20000)); // longer: must be cut
        CopyFileBlocks(src, dst);
        EXPECT_EQ(readFile(dst), data) << size;
    }
    EXPECT_THROW(CopyFileBlocks(tmp.filePath("missing"), tmp.filePath("out")), FileError);
    // A missing source must be noticed before the destination is created, or an empty file would
    // be left behind.
    EXPECT_FALSE(QFile::exists(tmp.filePath("out")));
    EXPECT_THROW(CopyFileBlocks(tmp.filePath("src1"), tmp.filePath("no/such/folder/out")),
                 FileError);
}

TEST(FileRoutines, CopyFileBlocksRefusesToCopyAFileOntoItself)
{
    // Every way two names reach one file; opening the destination would empty the source.
    struct Case
    {
        const char* name;
        // Makes the second name for the file and tells whether that worked. The lambdas below
        // capture nothing, so they convert to this plain function pointer.
        bool (*make)(const QString& file, const QString& other);
        bool sourceIsFile; // else the destination is the plain file
    };
    const Case cases[] = {
        {"the same name", [](const QString&, const QString&) { return true; }, true},
        {"a hard link as source",
         [](const QString& file, const QString& other) {
             // A hard link is an equal name for the same file, so comparing resolved paths cannot
             // reveal it; the identity of the file itself has to be compared.
             return ::link(QFile::encodeName(file).constData(),
                           QFile::encodeName(other).constData()) == 0;
         },
         false},
        {"a symbolic link as source",
         [](const QString& file, const QString& other) { return QFile::link(file, other); }, false},
        {"a symbolic link as destination",
         [](const QString& file, const QString& other) { return QFile::link(file, other); }, true},
    };
    const QByteArray data = randomBytes(5000);
    for (const Case& c : cases) {
        QTemporaryDir tmp;
        const QString file = tmp.filePath("data");
        // The view compares the characters, where two plain pointers would compare addresses. In
        // this case no second path exists, and source and destination are one string.
        const QString other =
            std::string_view(c.name) == "the same name" ? file : tmp.filePath("other");
        writeFile(file, data);
        ASSERT_TRUE(c.make(file, other)) << c.name;
        const QString source = c.sourceIsFile ? file : other;
        const QString destination = c.sourceIsFile ? other : file;
        EXPECT_THROW(CopyFileBlocks(source, destination), FileError) << c.name;
        // The exception alone is not enough: the 5000 bytes must still be there, so the refusal
        // has to come before the destination is opened for writing.
        EXPECT_EQ(readFile(file), data) << c.name;
    }
}

TEST(FileRoutines, CopyFileBlocksRaisesOnAShortWriteAndRemovesThePartialFile)
{
    QTemporaryDir tmp;
    const QString src = tmp.filePath("big");
    const QString dst = tmp.filePath("copy");
    writeFile(src, randomBytes(10000));

    // A file size limit makes the kernel write short (and then refuse) past 5000 bytes.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Writing past the limit also sends SIGXFSZ, which by default ends the process. Ignored, it
    // lets the write fail with an error that the copy can report.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit low = old;
    // Lowers the soft limit and keeps the hard one, so the old value can be set again without
    // special rights.
    low.rlim_cur = 5000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &low), 0);
    bool raised = false;
    try {
        CopyFileBlocks(src, dst);
    } catch (const FileError& e) {
        raised = true;
        EXPECT_TRUE(e.message().contains(dst));
    }
    // The limit and the signal handler apply to the whole process, so both are restored before the
    // results are checked. That is also why the exception is caught above and just noted in a
    // flag.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_TRUE(raised);
    EXPECT_FALSE(QFile::exists(dst));
}

TEST(FileRoutines, IsDirectoryEmpty)
{
    QTemporaryDir tmp;
    QDir().mkpath(tmp.filePath("empty"));
    // A hidden file makes a folder non-empty, and so does a lone subfolder. A missing folder is
    // not reported as empty either.
    writeFile(tmp.filePath("hidden/.x"), "x");
    QDir().mkpath(tmp.filePath("withdir/sub"));
    EXPECT_TRUE(IsDirectoryEmpty(tmp.filePath("empty")));
    EXPECT_FALSE(IsDirectoryEmpty(tmp.filePath("hidden")));
    EXPECT_FALSE(IsDirectoryEmpty(tmp.filePath("withdir")));
    EXPECT_FALSE(IsDirectoryEmpty(tmp.filePath("missing")));
}
