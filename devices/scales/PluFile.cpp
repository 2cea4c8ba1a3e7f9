/*
 * Builds the memory file of one Radin scale and puts it where the loader picks it up. WritePluFile
 * checks the scale and folders, has PluFileBytes assemble the text from one PluLine per filled
 * slot, then writes the bytes through the Tmp folder. Conversion to the code page comes last, over
 * the complete text, using a lookup table that is built on first use and shared by later calls. A
 * missing scale or folder comes back as a PluWrite value, while a bad address or a failed write
 * throws.
 */
#include "devices/scales/PluFile.h"

#include "common/TextRoutines.h"
#include "platform/base/Error.h"

#include <array>
#include <iconv.h>
#include <memory>

namespace tavrik::devices {

// Both codes are trimmed, so a barcode of blanks counts as none and the technical code takes its
// place. When both are blank the result is empty, which SetSlotItem stores as NULL and
// PluFileBytes leaves out.
QString ScaleGoods::itemCode() const
{
    const QString b = Barcode.trimmed();
    return b.isEmpty() ? K_CodeFani.trimmed() : b;
}

namespace {

// Unicode (BMP) to the code page's byte, built once from iconv's own table of the code page:
// each of the 256 bytes decoded. 0 marks a character the code page lacks (NUL maps itself).
struct CodePageTable
{
    std::unique_ptr<std::array<unsigned char, 65536>> toByte =
        std::make_unique<std::array<unsigned char, 65536>>();
    // Stays false when iconv cannot open the code page; ToScaleCodePage then throws instead of
    // turning every Arabic letter into '?'.
    bool ok = false;

    CodePageTable()
    {
        toByte->fill(0);
        iconv_t cd = iconv_open("UTF-16LE", "CP1256");
        if (cd == iconv_t(-1))
            return;
        // Byte 0 is left out because 0 is the table's mark for a character without a byte.
        for (int b = 1; b < 256; ++b) {
            char in = char(b);
            char16_t out[2] = {0, 0};
            char* ip = &in;
            char* op = reinterpret_cast<char*>(out);
            size_t il = 1, ol = sizeof out;
            // Resets the converter's state, so that a byte that failed to decode cannot affect the
            // next one.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            // ol starts at 4 and falls by 2 for each UTF-16 unit written, so 2 means exactly one
            // unit. Byte 0xC7, for example, decodes to U+0627 and sets toByte[0x0627] to 0xC7;
            // bytes that do not decode leave the table as it is.
            if (iconv(cd, &ip, &il, &op, &ol) != size_t(-1) && ol == 2 && out[0] != 0)
                (*toByte)[out[0]] = static_cast<unsigned char>(b);
        }
        iconv_close(cd);
        ok = true;
    }
};

const CodePageTable& table()
{
    // A function-local static is built once, even when several threads arrive together, and is
    // only read afterwards.
    static const CodePageTable t;
    return t;
}

// The code page's stand-in for a character it lacks, before the byte is looked up.
char16_t folded(char16_t ch)
{
    // The digit's offset in its block is its value: U+06F7 minus U+06F0 is 7, which gives '7'.
    if (ch >= 0x06F0 && ch <= 0x06F9) // Persian digits
        return char16_t(u'0' + (ch - 0x06F0));
    if (ch >= 0x0660 && ch <= 0x0669) // Arabic-Indic digits
        return char16_t(u'0' + (ch - 0x0660));
    switch (ch) {
    case 0x06CC: // Farsi yeh
    case 0x0649: // alef maksura
        return 0x064A;
    case 0x06C0: // heh with yeh above
        return 0x0647;
    case 0x066B: // Arabic decimal separator
        return u'.';
    case 0x066C: // Arabic thousands separator
        return u',';
    default:
        return ch;
    }
}

// A field's text that cannot end its field or its line.
QString fieldText(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        if (c == u',')
            out += QChar(0x060C); // the Arabic comma, which the code page holds
        else if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == QChar(0x2028) ||
                 c == QChar(0x2029) || c == QChar(0x0085))
            out += u' ';
        else
            out += c;
    }
    return out;
}

QString orZero(const QString& s)
{
    // Trimming comes first, so a field of blanks also becomes 0 and not an empty field.
    const QString t = fieldText(s.trimmed());
    return t.isEmpty() ? QStringLiteral("0") : t;
}

} // namespace

QString PluLine(const PluSlot& s)
{
    QString line;
    line.reserve(64 + s.K_Name1.size());
    line += QString::number(s.Plu_Num);
    line += u',';
    line += orZero(s.Prod_id);
    line += u',';
    line += fieldText(s.K_Name1);
    line += u',';
    line += orZero(s.Barcode);
    line += u',';
    line += s.KPrice.toString();
    line += u",0,";
    line += s.HasTax ? u'1' : u'0';
    line += u",0,0,TRUE,";
    line += s.Point_Flag ? u'W' : u'Q';
    return line;
}

QByteArray ToScaleCodePage(const QString& text)
{
    const CodePageTable& t = table();
    if (!t.ok)
        throw tavrik::Error(QStringLiteral("This system's iconv has no code page 1256"));
    QByteArray out;
    out.reserve(text.size());
    for (QChar qc : text) {
        const char16_t ch = folded(qc.unicode());
        // ASCII has the same values in the code page, so it skips the table; digits folded above
        // leave through here too.
        if (ch < 0x80) {
            out += char(ch);
            continue;
        }
        // Each UTF-16 unit is looked up by itself, so a character beyond the BMP, held as two
        // surrogates, comes out as two '?'.
        const unsigned char b = (*t.toByte)[ch];
        out += b ? char(b) : '?';
    }
    return out;
}

QByteArray PluFileBytes(const QString& Scale_IP, const QList<PluSlot>& pluSlots)
{
    // NormalizeIPAddress changes its argument in place, so it works on a copy.
    QString address = Scale_IP;
    if (!NormalizeIPAddress(address))
        throw tavrik::Error(QStringLiteral("آدرس شبکه صحيح نمي باشد"));
    QString text;
    text.reserve(32 + pluSlots.size() * 64);
    text += QStringLiteral("[IP]\r\n");
    text += address;
    text += QStringLiteral("\r\n[DATA]\r\n");
    for (const PluSlot& s : pluSlots) {
        if (s.ItemCode.trimmed().isEmpty())
            continue;
        text += PluLine(s);
        text += QStringLiteral("\r\n");
    }
    text += QStringLiteral("[END]\r\n");
    return ToScaleCodePage(text);
}

} // namespace tavrik::devices

#include "common/FileRoutines.h"

#include <QDir>
#include <QSaveFile>

namespace tavrik::devices {

QString PluWriteText(PluWrite r)
{
    switch (r) {
    case PluWrite::Written:
        return QStringLiteral("ساخت فایل ترازو به درستی به پایان رسید");
    case PluWrite::NoScale:
        return QStringLiteral("در ابتدا بابد ترازو را انتخاب نمایید");
    case PluWrite::NoFolder:
        break;
    }
    return QStringLiteral("خطا در ساخت فایل مورد نیاز برای ترازو ");
}

PluWrite WritePluFile(const PluFolders& folders, const ScaleRecord* scale,
                      const QList<PluSlot>& pluSlots)
{
    if (!scale)
        return PluWrite::NoScale;
    // mkpath also succeeds for a folder that already exists, so only an empty name or a folder
    // that cannot be made ends here.
    if (folders.scaleFolder.isEmpty() || folders.tmpFolder.isEmpty() ||
        !QDir().mkpath(folders.scaleFolder) || !QDir().mkpath(folders.tmpFolder))
        return PluWrite::NoFolder;
    // Built before the file is opened: an address that is not valid throws here and leaves the
    // earlier plu.txt untouched.
    const QByteArray bytes = PluFileBytes(scale->Scale_IP, pluSlots);
    const QString tmp = QDir(folders.tmpFolder).filePath(QStringLiteral("plu.txt"));
    QSaveFile f(tmp);
    // QSaveFile replaces the target only in commit(), so a short write or a full disk keeps the
    // previous file in Tmp.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw tavrik::Error(QStringLiteral("Cannot write ") + tmp + QStringLiteral(": ") +
                            f.errorString());
    CopyFileBlocks(tmp, QDir(folders.scaleFolder).filePath(QStringLiteral("plu.txt")));
    return PluWrite::Written;
}

} // namespace tavrik::devices
