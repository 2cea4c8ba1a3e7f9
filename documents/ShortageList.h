#pragma once

// The stock-shortage list of a working document: what the lines of a temporary invoice ask of
// each warehouse beyond its stock, per goods, model, colour, expiry row or serial. The lists
// are read-only SELECTs over the working rows and the stock tables, kept to the rule by which
// the counter's issue refuses (posting_stock's StockShortages): only goods whose warehouse or
// goods record controls stock, requests summed per warehouse and goods, and for the working
// copy of an issued invoice the stock that invoice gives back when it is written again.

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/ui/GridColumn.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

namespace tavrik::documents {

// The kinds of list the shortage window shows, with their stored values.
enum TLess_Type : std::uint8_t
{
    LK_OnForosh = 0,
    LM_OnForosh = 1,
    LC_OnForosh = 2,
    LE_OnForosh = 3,
    LS_OnForosh = 4,
    LK_OnDel = 5,
    LM_OnDel = 6,
    LC_OnDel = 7,
    LE_OnDel = 8,
    LS_OnDel = 9,
    LK_OnCorrection = 10,
    LM_OnCorrection = 11,
    LC_OnCorrection = 12,
    LE_OnCorrection = 13,
    LS_OnCorrection = 14,
    SK_ForoshOtO = 15,
    SK_KharidOtO = 16,
    SK_BForoshOtO = 17,
    SK_BKharidOtO = 18,
    SK_ForoshOtA = 19,
    SK_KharidOtA = 20,
    SK_BForoshOtA = 21,
    SK_BKharidOtA = 22,
    LK_MBank_O_CSC = 23,
    LK_MBank_O_PVajh = 24,
    SK_PishFactorOtA = 25,
    SK_PishFactorOtO = 26,
    K_FlowPrice = 27,
    K_Booth = 28,
};

inline constexpr int LessTypeCount = 29;

// The kind a caller names ("LK_OnForosh"...), or nothing for a name that is not one.
std::optional<TLess_Type> LessTypeFromName(const QString& name);
QString LessTypeName(TLess_Type kind);

// Whether this system builds the list of the kind: the shortages on sale of a temporary
// invoice (LK_OnForosh to LS_OnForosh).
bool IsSaleShortageKind(TLess_Type kind);

// The window caption of a kind that sets its own, else empty (the caller's caption stays).
QString ShortageCaption(TLess_Type kind);

// The list of kind `kind` for temporary invoice `tempId`, as a grid source (read-only columns
// with their captions), or nothing for a kind this system does not build.
std::optional<tavrik::ui::GridSource> ShortageListSource(TLess_Type kind, qint64 tempId);

// The rows of the list, every column under its name, in the list's order. Throws DbError.
QList<db::Row> ReadShortageList(db::Connection& c, TLess_Type kind, qint64 tempId);

// The shortages a delete or a correction of a stored warehouse document would cause, by the
// function's name: LessK_OD_ResidAnbar (goods; LessM_, LessC_, LessE_, LessS_ for models,
// colours, expiry rows and serials) for the delete of a receipt, LessK_OC_R and LessK_OC_H
// (and the other levels) for the correction of a receipt and of an issue from its working
// copy. A stored warehouse document is its H_Havaleh headers of number Hv_Nu (one per
// warehouse): its goods are the Kardex rows of the header's kind and document (in for a
// receipt, out for an issue), its models, colours, batches and serials the tracking rows of
// the header (M_Resid ... S_Resid for a receipt, M_Havaleh ... S_Havaleh for an issue); the
// working copy is TmpDFactor and the tracking tables of `tempId`.
struct DocumentShortageFunction
{
    TLess_Type kind; // the list's kind (LK_OnDel ... LS_OnCorrection)
    bool receipt;    // a receipt, else an issue
    bool correction; // a correction, else a delete
};
// The function's kind and document, or nothing for a name this system does not build.
std::optional<DocumentShortageFunction> DocumentShortageFunctionOf(const QString& function);
// The list of `function` for working copy `tempId` (corrections only) and document `docNu`.
std::optional<tavrik::ui::GridSource> DocumentShortageSource(const QString& function, qint64 tempId,
                                                             int docNu);
// Its rows, every column under its name. Throws DbError.
QList<db::Row> ReadDocumentShortage(db::Connection& c, const QString& function, qint64 tempId,
                                    int docNu);

} // namespace tavrik::documents
