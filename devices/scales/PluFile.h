#pragma once

// The memory file "plu.txt" that the Radin scales' loader reads: "[IP]", the scale's address,
// "[DATA]", one line of eleven comma-separated fields per filled slot, "[END]"; lines end in
// CR LF and the text is in the Windows Arabic code page (1256) the loader reads.

#include "devices/scales/ScaleRecords.h"

#include <QByteArray>
#include <QString>

namespace tavrik::devices {

// The data line of one slot (without its line end). Field text cannot break the line: a comma
// in a name becomes the Arabic comma, line breaks and other control characters a space.
QString PluLine(const PluSlot& slot);

// The text in code page 1256 through iconv. Persian letters the code page lacks take the
// Arabic forms it has (Farsi yeh as yeh), Persian and Arabic-Indic digits the Western ones, and
// anything else it cannot hold is '?': the loader never meets a byte it does not know.
QByteArray ToScaleCodePage(const QString& text);

// The whole file for a scale's address (the mask text) and its slots, in the order given;
// slots without ItemCode are left out. Throws tavrik::Error when the address is not valid.
QByteArray PluFileBytes(const QString& Scale_IP, const QList<PluSlot>& pluSlots);

} // namespace tavrik::devices

namespace tavrik::devices {

// Where the file goes: written in the program's Tmp folder, then copied into the folder the
// scales' loader reads (the settings' [Radin] PluFolder, RadinPluFolder()).
struct PluFolders
{
    QString tmpFolder;
    QString scaleFolder;
};

enum class PluWrite
{
    Written,
    NoScale,  // "در ابتدا بابد ترازو را انتخاب نمایید"
    NoFolder, // "خطا در ساخت فایل مورد نیاز برای ترازو "
};
QString PluWriteText(PluWrite r);

// Writes "plu.txt" of the scale's slots into the Tmp folder and copies it into the scale
// folder, each folder made when missing. The file is built whole before anything is written,
// and each copy is whole or absent. Throws tavrik::Error (an address that is not valid, a
// write or copy that fails).
PluWrite WritePluFile(const PluFolders& folders, const ScaleRecord* scale,
                      const QList<PluSlot>& pluSlots);

} // namespace tavrik::devices
