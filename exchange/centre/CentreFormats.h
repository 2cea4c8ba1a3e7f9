#pragma once

// The texts that travel inside the centre's string members: the streamed lines of a temporary
// invoice (N_TmpBill_Record's streamedParams), the branch's stock list (BrPutStockInCenter's
// lstBrMojodi), the change ids of the exclusion list (AppendExcludeIDs' excludeIDs); the
// version check and the wording of the centre's result codes.

#include "common/Money.h"
#include "platform/base/Error.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>

namespace tavrik::exchange::centre {

// A value that cannot be put into one of these texts (a goods code holding a separator would
// shift every field after it at the centre).
class CentreFormatError : public Error
{
public:
    using Error::Error;
};

inline constexpr int kStreamedLinesPerRequest = 20;
inline constexpr int kExcludeIdsPerRequest = 200;

// One line of a temporary invoice: the goods code and three values.
struct StreamedLine
{
    QString code;
    Currency second, third, fourth;
};
// A line's share of the middle control sum (each caller says how it builds it from the second
// and third fields).
using MiddleShare = std::function<Currency(const StreamedLine&)>;

// The lines as streamedParams texts, one per request of at most 20 lines: the control group
// (count, the sum of the second fields, the middle sum, the sum of the fourth fields) and "#",
// then each line's four fields joined by "," and ended by "#", the last "#" dropped. Values in
// plain decimal text ("." as the point, no grouping, no trailing zeros). No lines, no texts.
// `fourth`, when given, is a line's share of the last control sum in place of its fourth field
// (a return's discount: quantity x unit discount).
QStringList BuildStreamedParams(const QList<StreamedLine>& lines, const MiddleShare& middle,
                                const MiddleShare& fourth = {});

// The stock list: "code#quantity&" for each row, the last one too; empty for no rows (then no
// request is sent).
QString BuildStockList(const QList<std::pair<QString, Quantity>>& stock);

// The change ids in batches of at most 200, each id followed by ",".
QStringList BuildExcludeIdBatches(const QList<qint32>& ids);

// Whether the centre's SrvVer answer is this program's version (spaces and letter case aside).
bool AcceptsServiceVersion(const QString& answer);

// The branch's wording of a refusal of N_TmpBill_Record (empty for a code it does not know).
QString TmpBillRecordRefusal(int result);

} // namespace tavrik::exchange::centre
