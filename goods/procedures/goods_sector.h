#pragma once

// Server bodies of sector goods: the warehouse-and-goods tree lists (TreeListOfKala, read whole
// or on demand), which answer rows. AssignKalaSector and RemoveAssignSector are registered
// procedures.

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

// A list read on demand: the goods nodes first, bounded, with the words typed into the code
// and name boxes as bound conditions; a node's children when it is opened.
inline constexpr int kTreeListMaxWords = 8;
// A search for one row: the goods whose name begins with or holds the text, or, in the serial
// kind, one of whose serials in the warehouse does (plain text, without regard to Latin case).
enum class TreeListSeek
{
    None,
    Begins,
    Holds
};
struct TreeListQuery
{
    QString List_Kind, A_Code;
    int Active_Kala = 1;
    std::optional<QStringList> visibleGoods;
    QString codeWords, nameWords; // every word contained (blanks, '+' and '-' part them)
    // The serial kind: only goods with a serial in the warehouse holding every word; their
    // children are the serials that hold them (TreeListChildren's serialWords).
    QString serialWords;
    QString K_Code;            // this goods alone (empty: any)
    QString fromName;          // goods named so or after it in name order (empty: from the first)
    bool pastFromName = false; // only those named after it
    TreeListSeek seek = TreeListSeek::None;
    QString seekText;
    int limit = 500; // at most this many goods nodes; 0 for all
};
// The goods nodes of the list (tree kinds: the warehouse's goods that track the kind), in name
// order; a tree kind without a warehouse or an unknown kind lists nothing.
QList<TreeListRow> TreeListGoods(db::Connection& c, const TreeListQuery& q);
// The children of a node of a tree kind: a goods' models, a model's colours, a goods' batches
// or serials in the warehouse (those holding every word of `serialWords`); none for the
// goods-only kind.
QList<TreeListRow> TreeListChildren(db::Connection& c, const QString& List_Kind,
                                    const QString& A_Code, const TreeListRow& node,
                                    const QString& serialWords = {});

// The whole list, each node followed by its children:
// `List_Kind` "Kala_Only", "Kala_Model", "Kala_Exp" or "Kala_Serial"; `A_Code` the warehouse,
// empty for every goods item with its whole stock (goods only; the other kinds list nothing
// without one); `Active_Kala` 1 active goods only, 2 every goods item; `visibleGoods` the goods
// the user may see (none: every goods item). Goods in name order. An unknown kind lists nothing.
QList<TreeListRow> TreeListOfKala(db::Connection& c, const QString& List_Kind,
                                  const QString& A_Code, int Active_Kala,
                                  const std::optional<QStringList>& visibleGoods = std::nullopt);

} // namespace tavrik::database
