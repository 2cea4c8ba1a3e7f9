#pragma once

// What the scale windows and writers pass around: a Radin scale, one memory slot with the
// goods it holds, and the goods a slot can take.

#include "common/Money.h"

#include <QList>
#include <QString>

namespace tavrik::devices {

// The memory slots New_Scale gives every new scale (Plu_Num 1 to kScaleSlots).
inline constexpr int kScaleSlots = 100;

struct ScaleRecord
{
    qint64 Scale_ID = 0;
    QString Scale_Name;
    QString Scale_IP; // as the dialog's mask gives it: "192.168.001.010"
    QString S_Location;
    int Scale_Port = 0;
};

// A row of the slot list: the slot and, when its ItemCode names goods, those goods.
struct PluSlot
{
    qint64 Scale_ID = 0;
    int Plu_Num = 0;
    QString ItemCode; // empty: the slot holds nothing
    QString Prod_id;  // the goods' technical code
    QString K_Name1;
    bool HasTax = false;
    QString Barcode;
    Currency KPrice;
    bool Point_Flag = false; // weighed goods
};

// A goods item of the assignment window's goods panel.
struct ScaleGoods
{
    QString K_Code;
    QString K_CodeFani;
    QString Barcode;
    QString K_UserCode; // the code the company shows (WhichKalaCode)
    QString K_Name1;    // the name the company shows (WhichKalaName)
    // What a slot stores for these goods: the barcode, else the technical code.
    QString itemCode() const;
};

} // namespace tavrik::devices
