/*
 * Puts the caller's vector of statement rows behind a Qt table view without copying it, turning
 * its fields into text, colours and a check box. showRows swaps the vector inside a model reset,
 * and data then reads through rows(), which falls back to an empty vector when none is set.
 * setData writes the reconciliation mark back into the caller's row and signals it, and the
 * balance cell takes its colours from that mark. The header's column enum fixes the order that the
 * name and caption tables must follow.
 */
#include "persons/ui/StatementModel.h"

#include "common/PersianWords.h"

#include <QBrush>
#include <QColor>

namespace tavrik::persons::ui {

namespace {
// Entry n belongs to the column with enum value n: ColMandeh is 4 and picks "View1Mandeh", ColDate
// is 9 and picks "S_DATE". A new column needs its entry at the same position here and in
// kCaptions.
const char* const kNames[] = {"View1Check",   "View1RefShDate", "View1RefNote", "View1RefNu",
                              "View1Mandeh",  "View1Tashkis",   "View1Bestan",  "View1Bedeh",
                              "View1Note",    "S_DATE",         "View1M_Num",   "View1NuBFO",
                              "View1NuBKH",   "View1NuFO",      "View1NuKH",    "View1NuRetail",
                              "View1NuMoney", "View1CsC",       "View1NuKhS",   "View1NuFoS"};
const char* const kCaptions[] = {"چك",
                                 "تاريخ فاكتور مرجع",
                                 "شرح فاكتور مرجع",
                                 "شماره فاكتور مرجع",
                                 "مانده حساب",
                                 "تشخيص",
                                 "بستانکار",
                                 "بدهکار",
                                 "شرح سند",
                                 "تاريخ سند",
                                 "شماره سند",
                                 "ب فروش",
                                 "ب خريد",
                                 "فروش",
                                 "خريد",
                                 "خرده فروشي",
                                 "وجه",
                                 "ت.چک",
                                 "خ.خدمات",
                                 "ف.خدمات"};
// These checks catch a missing or surplus entry when the enum grows; they cannot catch two entries
// in the wrong order.
static_assert(std::size(kNames) == StatementModel::ColumnCount);
static_assert(std::size(kCaptions) == StatementModel::ColumnCount);

QVariant number(int n)
{
    // Zero becomes an empty text, so the cell stays blank; 15 gives "15".
    return n == 0 ? QVariant(QString()) : QVariant(QString::number(n));
}
} // namespace

QString PriceText(Currency c)
{
    // Rounding comes before the sign test, so -0.4 becomes 0 and shows no minus, while -1234.5
    // becomes -1235 and shows as "-1,235". The digits are grouped without the sign, which is put
    // back in front.
    const Currency whole = c.rounded(0, Rounding::HalfAwayFromZero);
    const QString t = GroupAmountDigits(whole < Currency() ? -whole : whole);
    return whole < Currency() ? u'-' + t : t;
}

QString StatementModel::columnName(int c)
{
    return c >= 0 && c < ColumnCount ? QString::fromLatin1(kNames[c]) : QString();
}

void StatementModel::showRows(QVector<StatementRow>* rows, const std::function<void()>& change)
{
    beginResetModel();
    // With the pointer cleared, rows() answers the empty vector while `change` runs, so nothing
    // reads a vector that is being replaced. The new pointer is set before the reset ends, because
    // views read the model again at that point.
    m_rows = nullptr;
    if (change)
        change();
    m_rows = rows;
    endResetModel();
}

void StatementModel::setCheckItemColor(bool on)
{
    m_color = on;
    // Only the balance column depends on this flag. The test for rows is needed because an empty
    // list would make the last row -1, which is no valid index.
    if (!rows().isEmpty())
        Q_EMIT dataChanged(index(0, ColMandeh), index(int(rows().size()) - 1, ColMandeh));
}

int StatementModel::rowCount(const QModelIndex& parent) const
{
    // A table has no child rows, so a valid parent answers 0, as Qt expects of flat models.
    return parent.isValid() ? 0 : int(rows().size());
}

int StatementModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant StatementModel::data(const QModelIndex& index, int role) const
{
    const QVector<StatementRow>& all = rows();
    if (!index.isValid() || index.row() >= all.size())
        return {};
    const StatementRow& r = all[index.row()];
    const int c = index.column();
    // The check column has no case in the switch below, so its cell shows the box and no text.
    if (role == Qt::CheckStateRole && c == ColCheck)
        return r.RecVerify ? Qt::Checked : Qt::Unchecked;
    // With colouring on, a reconciled balance is white and an open one pink with dark red text.
    // With it off, both colour roles end in an empty value and the view uses its own colours.
    if (role == Qt::BackgroundRole && c == ColMandeh && m_color)
        return QBrush(r.RecVerify ? QColor(Qt::white) : QColor(0xFF, 0xCA, 0xE4));
    if (role == Qt::ForegroundRole && c == ColMandeh && m_color && !r.RecVerify)
        return QBrush(QColor(0x80, 0, 0));
    if (role == Qt::TextAlignmentRole && (c == ColMandeh || c == ColBedeh || c == ColBestan))
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (c) {
    case ColRefShDate:
        return r.RefShDate;
    case ColRefNote:
        return r.RefNote;
    case ColRefNu:
        return r.RefNu;
    case ColMandeh:
        return PriceText(r.Mandeh);
    case ColTashkis:
        return r.Tashkis;
    case ColBestan:
        return PriceText(r.Bestan);
    case ColBedeh:
        return PriceText(r.Bedeh);
    case ColNote:
        return r.Note;
    case ColDate:
        return r.ShDate;
    case ColMNum:
        return number(r.M_Num);
    case ColNuBFO:
        return number(r.NuBFO);
    case ColNuBKH:
        return number(r.NuBKH);
    case ColNuFO:
        return number(r.NuFO);
    case ColNuKH:
        return number(r.NuKH);
    case ColNuRetail:
        return number(r.NuRetail);
    case ColNuMoney:
        return number(r.NuMoney);
    case ColCsc:
        return number(r.Nucsc);
    case ColNuKhS:
        return number(r.NuKhS);
    case ColNuFoS:
        return number(r.NuFoS);
    default:
        return {};
    }
}

QVariant StatementModel::headerData(int section, Qt::Orientation o, int role) const
{
    // The base class answers the rest, which gives the vertical header its row numbers, counted
    // from 1.
    if (o != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, o, role);
    return QString::fromUtf8(kCaptions[section]);
}

Qt::ItemFlags StatementModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Without this flag the view would draw the box but not let the user tick it.
    if (index.column() == ColCheck)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool StatementModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // The test is on m_rows and not on rows(), whose fallback vector is constant and cannot take a
    // mark.
    if (role != Qt::CheckStateRole || index.column() != ColCheck || !m_rows ||
        index.row() >= m_rows->size())
        return false;
    (*m_rows)[index.row()].RecVerify = value.toInt() == Qt::Checked;
    // The range covers columns 0 to 4, so the balance cell is repainted in its new colour along
    // with the box. Both signals follow the write, so a slot that reads the rows finds the new
    // mark.
    Q_EMIT dataChanged(index.siblingAtColumn(ColCheck), index.siblingAtColumn(ColMandeh));
    Q_EMIT markChanged();
    return true;
}

} // namespace tavrik::persons::ui
