#pragma once

// Pictures of makers, groups and sections as the database keeps them: the bytes of the chosen
// file as they were, with a three-letter type ("jpg", "png", "gif", "bmp") told from the
// bytes themselves. Nothing is decoded and written again, so a GIF (which Qt cannot write)
// and a JPEG keep their bytes, their type and their size.

#include <QByteArray>
#include <QString>

namespace tavrik::goods::master {

namespace PictureTexts {
inline const QString TooLarge = QStringLiteral("حجم فایل انتخابی باید کمتر از 50 K باشد");
inline const QString CannotSave = QStringLiteral("Cannot save unsupported image type to DB");
inline const QString CannotLoad = QStringLiteral("Cannot load unsupported image type from DB");
} // namespace PictureTexts

// The largest picture file a dialog takes.
inline constexpr qint64 kMaxPictureFileBytes = 51200;

struct GoodsPicture
{
    QByteArray bytes; // empty: no picture
    QString type;     // "jpg", "png", "gif" or "bmp" when there are bytes
    bool isNull() const { return bytes.isEmpty(); }
};

// The type the bytes begin as; empty for anything else.
QString PictureTypeOf(const QByteArray& bytes);
// One of the four stored types (without regard to letter case and blanks).
bool IsStoredPictureType(const QString& type);

enum class PictureFile
{
    Ok,
    TooLarge,    // above kMaxPictureFileBytes: PictureTexts::TooLarge
    Unsupported, // not one of the four kinds: PictureTexts::CannotSave
    Unreadable
};

// Reads a chosen picture file, never more than the limit and one byte.
PictureFile ReadPictureFile(const QString& path, GoodsPicture& picture);

// A stored picture as read back: Ok with its bytes, Unsupported for a stored type that is none
// of the four (PictureTexts::CannotLoad); no bytes is a null picture.
PictureFile StoredPicture(const QByteArray& bytes, const QString& type, GoodsPicture& picture);

} // namespace tavrik::goods::master
