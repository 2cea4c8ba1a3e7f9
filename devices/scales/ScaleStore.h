#pragma once

// The scales' data on the company-year connection: the scales, their memory slots with the
// goods each holds, the goods a slot can take, and the technical codes that make weighed and
// counted goods known to the scales.

#include "devices/scales/ScaleRecords.h"
#include "platform/db/Connection.h"

#include <QList>
#include <QString>

namespace tavrik::devices {

// The KalaId price column the scales get for the store option PosFactorPrice: "PP_FO" the
// purchase price, "PP_RE" retail, "PP_F1" wholesale, "PP_F2" to "PP_F5" the further prices;
// anything else (the counter's own values too) the retail price.
QString ScalePriceColumn(const QString& PosFactorPrice);
// The same for the option as Options_Store holds it.
QString GetPosFactorPriceField(db::Connection& c);

QList<ScaleRecord> ReadScales(db::Connection& c);
// The slots of a scale by Plu_Num, each with the goods whose barcode, else whose technical
// code, is its ItemCode; `priceColumn` is one of ScalePriceColumn's answers.
QList<PluSlot> ReadPluSlots(db::Connection& c, qint64 Scale_ID, const QString& priceColumn);
// Active goods with a technical code or a barcode and a retail price above 0, by name.
QList<ScaleGoods> ReadScaleGoods(db::Connection& c);

// Puts the item code into a slot (an empty code empties it). Throws tavrik::Error when the
// scale has no such slot.
void SetSlotItem(db::Connection& c, qint64 Scale_ID, int Plu_Num, const QString& itemCode);

// New_Scale;1 and Del_Scale;1: their RETURN_VALUE.
int NewScale(db::Connection& c, const ScaleRecord& r);
int DeleteScale(db::Connection& c, qint64 Scale_ID);
// The four values of the dialog written over the scale's row.
void UpdateScale(db::Connection& c, const ScaleRecord& r);

// The dialog's checks in order; the message of the first that fails and the control it names
// ("Cx_Name", "Cx_port", "Cx_IP"), or an empty message.
struct ScaleCheck
{
    QString message;
    QString control;
};
ScaleCheck CheckScaleInput(const QString& name, const QString& portText, const QString& ipMask);

// Gives technical codes to goods whose code is not `digits` long, in K_Code order, from
// `first` up, skipping codes any goods holds; each change is recorded for the branches. One
// transaction. Answers how many goods got a code.
struct CodeTarget
{
    bool weighed; // Point_Flag 1; else counted goods (Point_Flag 0, K_Type 'PR')
    int digits;   // 6 for the Dibal scales, 5 for the Radin ones
    qint64 first; // 100001 or 10001
};
int GiveTechnicalCodes(db::Connection& c, const CodeTarget& t);
// Dibal: weighed goods, then counted goods, six digits from 100001.
int CreateDibalKalaCodes(db::Connection& c);
// Radin: weighed goods, five digits from 10001.
int CreateScaleKalaCodes(db::Connection& c);

} // namespace tavrik::devices
