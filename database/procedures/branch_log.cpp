// Server procedure of branch synchronisation: BRLogBrAct appends one row to the branch's log of
// failed exchanges with the centre. It writes only the branch database, so it is whole on its
// own; texts are stored as given (a long parameter list is cut at the column's width).
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"

#include <QDateTime>

using tavrik::db::ProcContext;
using tavrik::db::Query;
using tavrik::db::Value;

namespace {

Value branchLogText(const ProcContext& c, const char* name, int width)
{
    const tavrik::db::Field f = c.in(name);
    if (f.isNull())
        return Value(QString());
    const QString t = f.toString();
    return Value(width > 0 ? t.left(width) : t);
}

} // namespace

REGISTER_PROCEDURE(BRLogBrAct,
                   {{"PrcName", In, Text},
                    {"PrcResult", In, Text},
                    {"ResultDec", In, Text},
                    {"BrUser", In, Text},
                    {"LogDesc", In, Text},
                    {"ErrParamList", In, Text}},
                   [](ProcContext& c) {
                       Query(c.connection(),
                             QStringLiteral(
                                 "INSERT INTO branch.BrLogBrAct (LogTime, PrcName, PrcResult, "
                                 "ResultDec, BrUser, LogDesc, ErrParamList) VALUES (:T, :N, :R, "
                                 ":D, :U, :L, :P)"))
                           .bind(QStringLiteral("T"), Value(QDateTime::currentDateTime()))
                           .bind(QStringLiteral("N"), branchLogText(c, "PrcName", 250))
                           .bind(QStringLiteral("R"), branchLogText(c, "PrcResult", 1))
                           .bind(QStringLiteral("D"), branchLogText(c, "ResultDec", 0))
                           .bind(QStringLiteral("U"), branchLogText(c, "BrUser", 1000))
                           .bind(QStringLiteral("L"), branchLogText(c, "LogDesc", 0))
                           .bind(QStringLiteral("P"), branchLogText(c, "ErrParamList", 0))
                           .exec();
                       c.setReturn(1);
                   });
