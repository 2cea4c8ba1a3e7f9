#pragma once

// What the scale windows share: their logging category, the folders "plu.txt" goes to, and
// the slot grid's source.

#include "devices/scales/PluFile.h"
#include "platform/ui/GridColumn.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcScales)

namespace tavrik::devices::ui {

// The program's Tmp folder and the loader's folder of the settings file.
PluFolders CurrentPluFolders();

// The slots of a scale with their goods, by Plu_Num; the price of `priceColumn`.
tavrik::ui::GridSource PluSlotSource(qint64 Scale_ID, const QString& priceColumn);

// Writes the file for the scale (nullptr: none chosen) and its slots, shows the outcome and
// answers whether it was written. Errors are logged and shown, never thrown.
bool WritePluAndTell(const QString& windowName, const ScaleRecord* scale,
                     const QList<PluSlot>& pluSlots);

} // namespace tavrik::devices::ui
