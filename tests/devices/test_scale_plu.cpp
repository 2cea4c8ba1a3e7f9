// The Radin scales' memory file: the golden file of a scale in a temporary folder, the slot
// line's fields that no name can shift, and the single-byte code page the loader reads.

#include "devices/scales/PluFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavrik;
using namespace tavrik::devices;

namespace {

PluSlot slot(int plu, const char* item, const char* fani, const QString& name, const char* barcode,
             std::int64_t price, bool tax, bool weighed)
{
    PluSlot s;
    s.Plu_Num = plu;
    s.ItemCode = QString::fromLatin1(item);
    s.Prod_id = QString::fromLatin1(fani);
    s.K_Name1 = name;
    s.Barcode = QString::fromLatin1(barcode);
    s.KPrice = Currency::fromRials(price);
    s.HasTax = tax;
    s.Point_Flag = weighed;
    return s;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The whole file as the loader reads it: CR LF lines, the markers, the address without leading
// zeros, a weighed slot byte for byte, an empty slot left out, a counted taxed slot without
// barcode or technical code, the Persian name in code page 1256; written in the Tmp folder and
// copied into the scale folder, both made when missing.
TEST(PluFile, TheGoldenFileIsWrittenAndCopiedIntoTheScaleFolder)
{
    QTemporaryDir dir;
    const PluFolders folders{dir.filePath(QStringLiteral("tmp")),
                             dir.filePath(QStringLiteral("drives/c/VurivData"))};
    ScaleRecord scale;
    scale.Scale_ID = 1;
    scale.Scale_IP = QStringLiteral("010.001.000.255");
    const QList<PluSlot> pluSlots{
        slot(12, "10005", "10005", QStringLiteral("N"), "", 45000, false, true),
        slot(13, "", "", QString(), "", 0, false, false),
        slot(14, "X1", "", QStringLiteral("پنیر"), "", 1250, true, false),
    };
    ASSERT_EQ(WritePluFile(folders, &scale, pluSlots), PluWrite::Written);
    const QByteArray want = "[IP]\r\n10.1.0.255\r\n[DATA]\r\n"
                            "12,10005,N,0,45000,0,0,0,0,TRUE,W\r\n"
                            "14,0,\x81\xe4\xed\xd1,0,1250,0,1,0,0,TRUE,Q\r\n"
                            "[END]\r\n";
    EXPECT_EQ(readAll(QDir(folders.tmpFolder).filePath(QStringLiteral("plu.txt"))), want);
    EXPECT_EQ(readAll(QDir(folders.scaleFolder).filePath(QStringLiteral("plu.txt"))), want);

    // One empty slot: nothing between the markers.
    ASSERT_EQ(WritePluFile(folders, &scale, {pluSlots[1]}), PluWrite::Written);
    EXPECT_EQ(readAll(QDir(folders.scaleFolder).filePath(QStringLiteral("plu.txt"))),
              QByteArray("[IP]\r\n10.1.0.255\r\n[DATA]\r\n[END]\r\n"));
}

TEST(PluFile, NoScaleNoFolderAndABadAddressWriteNothing)
{
    QTemporaryDir dir;
    const PluFolders folders{dir.filePath(QStringLiteral("tmp")),
                             dir.filePath(QStringLiteral("scale"))};
    EXPECT_EQ(WritePluFile(folders, nullptr, {}), PluWrite::NoScale);
    EXPECT_EQ(PluWriteText(PluWrite::NoScale),
              QStringLiteral("در ابتدا بابد ترازو را انتخاب نمایید"));

    ScaleRecord scale;
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    scale.Scale_IP = QStringLiteral("192.168.001.010");
    EXPECT_EQ(
        WritePluFile({folders.tmpFolder, dir.filePath(QStringLiteral("file/under"))}, &scale, {}),
        PluWrite::NoFolder);

    scale.Scale_IP = QStringLiteral("192.168.001.300");
    EXPECT_THROW(WritePluFile(folders, &scale, {}), tavrik::Error);
    EXPECT_FALSE(QFile::exists(QDir(folders.scaleFolder).filePath(QStringLiteral("plu.txt"))));
}

// A name cannot add a field or a line, and every field keeps its place.
TEST(PluFile, NamesCannotShiftTheFields)
{
    struct Case
    {
        QString name;
        QString line;
    };
    const Case cases[] = {
        {QStringLiteral("a,b"), QStringLiteral("5,0,a،b,0,100,0,0,0,0,TRUE,Q")},
        {QStringLiteral("a\r\nb"), QStringLiteral("5,0,a  b,0,100,0,0,0,0,TRUE,Q")},
        {QStringLiteral("a\tb\x01") + QChar(0x2028),
         QStringLiteral("5,0,a b  ,0,100,0,0,0,0,TRUE,Q")},
    };
    for (const Case& c : cases) {
        const QString line = PluLine(slot(5, "X", "", c.name, "", 100, false, false));
        EXPECT_EQ(line, c.line);
        const QByteArray bytes = ToScaleCodePage(line);
        EXPECT_EQ(bytes.count(','), 10) << line.toStdString();
        EXPECT_FALSE(bytes.contains('\n') || bytes.contains('\r')) << line.toStdString();
    }
}

// Persian text in the loader's code page: the letters it has, the Arabic forms of those it
// lacks, Western digits, and '?' for what it cannot hold.
TEST(PluFile, PersianTextInTheSingleByteCodePage)
{
    const std::pair<QString, QByteArray> cases[] = {
        {QStringLiteral("پچژگ"), QByteArray("\x81\x8d\x8e\x90")},
        {QStringLiteral("کی"), QByteArray("\x98\xed")},
        {QStringLiteral("۱۲٣"), QByteArray("123")},
        {QStringLiteral("،") + QChar(0x200C), QByteArray("\xa1\x9d")},
        {QStringLiteral("€✓"), QByteArray("\x80?")},
    };
    for (const auto& [text, bytes] : cases)
        EXPECT_EQ(ToScaleCodePage(text), bytes) << text.toStdString();
}

// The price as the currency is written (no grouping), fractions kept.
TEST(PluFile, PriceAndFlagsAsTheLoaderReadsThem)
{
    EXPECT_EQ(PluLine(slot(1, "6260000000011", "100001", QStringLiteral("M"), "6260000000011",
                           1950000, true, true)),
              QStringLiteral("1,100001,M,6260000000011,1950000,0,1,0,0,TRUE,W"));
    PluSlot s = slot(2, "7", "7", QStringLiteral("M"), "", 0, false, false);
    s.KPrice = *Currency::parse(u"12.5");
    EXPECT_EQ(PluLine(s), QStringLiteral("2,7,M,0,12.5,0,0,0,0,TRUE,Q"));
}
