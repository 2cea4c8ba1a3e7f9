// Server procedures of the goods-line dialog: the tracking rows of a new line go when its
// dialog is left without OK, so that they never attach to a later line of the goods.
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"

using tavrik::db::ProcContext;
using tavrik::db::Query;

#define TAVRIK_DEL_NON_SELECTED(procName, table)                                                   \
    REGISTER_PROCEDURE(                                                                            \
        procName,                                                                                  \
        {{"TmpHeader_id", In, Int64},                                                              \
         {"TmpDetail_RowId", In, Int64},                                                           \
         {"A_Code", In, Text},                                                                     \
         {"K_Code", In, Text}},                                                                    \
        [](ProcContext& c) {                                                                       \
            Query q(c.connection(),                                                                \
                    QStringLiteral("DELETE FROM " table " WHERE TmpHeader_id = :H "                \
                                   "AND COALESCE(TmpDetail_RowId, 0) = :R AND "                    \
                                   "A_Code = :A AND K_Code = :K"));                                \
            q.bind(QStringLiteral("H"), qlonglong(c.in(QStringLiteral("TmpHeader_id")).toInt64())) \
                .bind(QStringLiteral("R"),                                                         \
                      qlonglong(c.in(QStringLiteral("TmpDetail_RowId")).toInt64()))                \
                .bind(QStringLiteral("A"), c.in(QStringLiteral("A_Code")).toString())              \
                .bind(QStringLiteral("K"), c.in(QStringLiteral("K_Code")).toString())              \
                .exec();                                                                           \
            c.setReturn(int(q.rowsAffected()));                                                    \
        })

// Rows that Set_TmpModelRowId_ToParent has attached carry the line's id, so a call with
// TmpDetail_RowId 0 passes over them.
TAVRIK_DEL_NON_SELECTED(Del_Non_Selected_Model, "Tmp_Model");
// The same delete on Tmp_Exp; its rows are attached by Set_TmpExpRowId_ToParent.
TAVRIK_DEL_NON_SELECTED(Del_Non_Selected_Exp, "Tmp_Exp");
