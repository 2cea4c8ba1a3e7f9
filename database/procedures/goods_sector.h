#pragma once

// Server bodies of sector goods: the warehouse-and-goods tree lists (TreeListOfKala), which
// answer rows. AssignKalaSector and RemoveAssignSector are registered procedures.

#include "common/Money.h"
#include "platform/db/Connection.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tavrik::database {

// One row of a tree list. Goods nodes have no Parent_Code; the other nodes name their parent's
// Child_Code. Columns a kind does not fill stay empty.
struct TreeListRow
{
    QString Parent_Code, Child_Code;
    QString K_Code, K_UserCode, Name;
    Quantity Mojodi;
    QString M_Code, C_Code;               // the model kind
    qint64 A_Id = 0;                      // the expiry row
    QString BatchNo, Manu_Date, Exp_Date; // the expiry kind (solar date texts)
    QString SerialNu, Bwar, EWar;         // the serial kind
};

// `List_Kind` "Kala_Only", "Kala_Model", "Kala_Exp" or "Kala_Serial"; `A_Code` the warehouse,
// empty for every goods item with its whole stock (goods only; the other kinds list nothing
// without one); `Active_Kala` 1 active goods only, 2 every goods item; `visibleGoods` the goods
// the user may see (none: every goods item). Goods in name order. An unknown kind lists nothing.
QList<TreeListRow> TreeListOfKala(db::Connection& c, const QString& List_Kind,
                                  const QString& A_Code, int Active_Kala,
                                  const std::optional<QStringList>& visibleGoods = std::nullopt);

} // namespace tavrik::database
