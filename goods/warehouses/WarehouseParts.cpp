/*
 * Reads a warehouse's sections and shelves as a flat, ordered list, renames one node, and maps
 * deletion answers to texts. The tree is carried by the row order and by AP_Under, which holds the
 * parent's AP_ID.
 */
#include "goods/warehouses/WarehouseParts.h"

#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

namespace tavrik::goods {

using db::Query;

// The sort key is the section's id for both a section and its shelves. Sections 3 and 5, with
// shelves 7 and 9 under 3, come out as 3, 7, 9, 5. The CASE puts the section first even if a shelf
// has a lower id.
std::vector<PartNode> ReadWarehouseParts(db::Connection& c, const QString& warehouse)
{
    Query q(c, QStringLiteral("SELECT AP_ID, AP_Name, AP_Under, AP_HasChild FROM AnbarPart WHERE "
                              "A_Code = :A ORDER BY COALESCE(AP_Under, AP_ID), CASE WHEN "
                              "AP_Under IS NULL THEN 0 ELSE 1 END, AP_ID"));
    q.bind(QStringLiteral("A"), warehouse);
    q.exec();
    std::vector<PartNode> nodes;
    while (q.next()) {
        PartNode n;
        n.AP_ID = q.at(0).toInt64();
        n.AP_Name = q.at(1).toString();
        // AP_Under stays unset for a section; AssignablePart depends on that to tell it from a
        // shelf.
        if (!q.at(2).isNull())
            n.AP_Under = q.at(2).toInt64();
        n.AP_HasChild = q.at(3).toInt() == 1;
        nodes.push_back(n);
    }
    return nodes;
}

bool RenameWarehousePart(db::Connection& c, qint64 id, const QString& name)
{
    db::Transaction t(c);
    Query q(c, QStringLiteral("UPDATE AnbarPart SET AP_Name = :N WHERE AP_ID = :P"));
    // Names longer than 100 characters are cut before they are stored.
    q.bind(QStringLiteral("N"), name.left(100)).bind(QStringLiteral("P"), id).exec();
    if (q.rowsAffected() != 1)
        return false;
    t.commit();
    return true;
}

namespace PartTexts {

QString DeleteAnswer(int rv)
{
    switch (rv) {
    case 1:
        return Deleted;
    case -1:
        return DeleteFailed;
    case -2:
        return ShelfUsed;
    case -3:
        return HasShelves;
    default:
        return {};
    }
}

} // namespace PartTexts

} // namespace tavrik::goods
