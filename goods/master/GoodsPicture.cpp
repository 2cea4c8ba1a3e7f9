/*
 * Names a picture's type from its first bytes, checks the type kept with a stored picture, and
 * fills a GoodsPicture from a file or from stored data. Both readers clear the caller's picture
 * first, so it holds bytes only after Ok.
 */
#include "goods/master/GoodsPicture.h"

#include <QFile>
#include <QFileInfo>

namespace tavrik::goods::master {

QString PictureTypeOf(const QByteArray& b)
{
    if (b.startsWith("\xFF\xD8\xFF"))
        return QStringLiteral("jpg");
    if (b.startsWith("\x89PNG\r\n\x1A\n"))
        return QStringLiteral("png");
    if (b.startsWith("GIF87a") || b.startsWith("GIF89a"))
        return QStringLiteral("gif");
    // Two letters could begin many texts, so the data must also be longer than the 14-byte BMP
    // file header.
    if (b.startsWith("BM") && b.size() > 14)
        return QStringLiteral("bmp");
    return {};
}

bool IsStoredPictureType(const QString& type)
{
    const QString t = type.trimmed().toLower();
    return t == u"jpg" || t == u"png" || t == u"gif" || t == u"bmp";
}

PictureFile ReadPictureFile(const QString& path, GoodsPicture& picture)
{
    picture = {};
    const QFileInfo info(path);
    if (!info.isFile())
        return PictureFile::Unreadable;
    // The limit itself is allowed: 51200 bytes pass, 51201 do not.
    if (info.size() > kMaxPictureFileBytes)
        return PictureFile::TooLarge;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return PictureFile::Unreadable;
    // The file may have grown since it was measured.
    const QByteArray bytes = f.read(kMaxPictureFileBytes + 1);
    if (bytes.size() > kMaxPictureFileBytes)
        return PictureFile::TooLarge;
    const QString type = PictureTypeOf(bytes);
    if (type.isEmpty())
        return PictureFile::Unsupported;
    picture.bytes = bytes;
    picture.type = type;
    return PictureFile::Ok;
}

PictureFile StoredPicture(const QByteArray& bytes, const QString& type, GoodsPicture& picture)
{
    picture = {};
    if (bytes.isEmpty())
        return PictureFile::Ok;
    // Only the stored type is judged here; the bytes are not compared with it.
    if (!IsStoredPictureType(type))
        return PictureFile::Unsupported;
    picture.bytes = bytes;
    picture.type = type.trimmed().toLower();
    return PictureFile::Ok;
}

} // namespace tavrik::goods::master
