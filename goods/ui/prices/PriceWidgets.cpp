#include "goods/ui/prices/PriceWidgets.h"

#include "app/UDM2.h"
#include "common/MoneyText.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"

#include <QComboBox>

namespace tavrik::goods::ui {

QString PriceBoxText(Currency v)
{
    return v.isWhole() ? MoneyText(v) : v.toString();
}

GoodsLookups::GoodsLookups(QWidget* parent, db::Connection& c) : QObject(parent), m_conn(c)
{
    auto combo = [&](const char* name) {
        auto* b = new QComboBox(parent);
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumWidth(150);
        return b;
    };
    CbGroup = combo("CbGroup");
    CbSection = combo("CbSection");
    CbMaker = combo("CbMaker");
    CbSection->setEnabled(false);
    reload();
    connect(CbGroup, &QComboBox::currentIndexChanged, this, [this] {
        loadSections();
        const bool chosen = !group().isEmpty();
        CbSection->setEnabled(chosen);
        Q_EMIT groupChosen(chosen);
    });
}

void GoodsLookups::reload()
{
    auto fill = [&](QComboBox* b, const QString& sql) {
        const QSignalBlocker block(b);
        b->clear();
        b->addItem(QString(), QString());
        try {
            db::Query q(m_conn, sql);
            q.exec();
            while (q.next())
                b->addItem(q.at(1).toString(), q.at(0).toString());
        } catch (const db::DbError& e) {
            app::ReportUnhandledException(e);
        }
    };
    fill(CbGroup, QStringLiteral("SELECT GI_Code, GI_Name FROM GI_Kala WHERE GI_Lvl = 1 ORDER BY "
                                 "GI_Code"));
    fill(CbMaker, QStringLiteral("SELECT M_Code, SZ_Name FROM Sazandeh ORDER BY SZ_Name"));
    loadSections();
}

void GoodsLookups::loadSections()
{
    const QSignalBlocker block(CbSection);
    CbSection->clear();
    CbSection->addItem(QString(), QString());
    if (group().isEmpty())
        return;
    try {
        db::Query q(m_conn, QStringLiteral("SELECT GI_Code, GI_Name FROM GI_Kala WHERE GI_Lvl = 2 "
                                           "AND GI_PCode = :G ORDER BY GI_Code"));
        q.bind(QStringLiteral("G"), group()).exec();
        while (q.next())
            CbSection->addItem(q.at(1).toString(), q.at(0).toString());
    } catch (const db::DbError& e) {
        app::ReportUnhandledException(e);
    }
}

QString GoodsLookups::group() const
{
    return CbGroup->currentData().toString();
}
QString GoodsLookups::section() const
{
    return CbSection->isEnabled() ? CbSection->currentData().toString() : QString();
}
QString GoodsLookups::maker() const
{
    return CbMaker->currentData().toString();
}

void GoodsLookups::clear()
{
    CbMaker->setCurrentIndex(0);
    CbSection->setCurrentIndex(0);
    CbGroup->setCurrentIndex(0);
}

tavrik::ui::GridSource WithMarkColumn(tavrik::ui::GridSource g)
{
    tavrik::ui::GridColumn m = tavrik::ui::GridColumn::of("Mark", QStringLiteral("انتخاب"), "0",
                                                          tavrik::ui::ColumnKind::Integer, true);
    m.width = 50;
    m.sortable = false;
    g.columns.insert(g.columns.begin(), m);
    return g;
}

MarkedGoodsModel::MarkedGoodsModel(db::Connection& c, tavrik::ui::GridSource source,
                                   QSet<QString>& marks, QObject* parent)
    : PagedTableModel(c, std::move(source), parent), m_marks(marks)
{
    m_codeColumn = this->source().columnIndex(QStringLiteral("K_Code"));
}

QString MarkedGoodsModel::codeAt(int row) const
{
    return rawValue(row, m_codeColumn).toString();
}

QVariant MarkedGoodsModel::data(const QModelIndex& index, int role) const
{
    if (index.column() == 0) {
        if (role == Qt::CheckStateRole)
            return m_marks.contains(codeAt(index.row())) ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::DisplayRole)
            return QVariant();
    }
    if (role == Qt::BackgroundRole && m_marks.contains(codeAt(index.row())))
        return QColor(255, 236, 179);
    return PagedTableModel::data(index, role);
}

bool MarkedGoodsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (index.column() != 0 || role != Qt::CheckStateRole)
        return PagedTableModel::setData(index, value, role);
    const QString code = codeAt(index.row());
    if (value.toInt() == Qt::Checked)
        m_marks.insert(code);
    else
        m_marks.remove(code);
    Q_EMIT dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    return true;
}

Qt::ItemFlags MarkedGoodsModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = PagedTableModel::flags(index);
    if (index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

void MarkedGoodsModel::toggle(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    const QString code = codeAt(row);
    setData(index(row, 0), m_marks.contains(code) ? Qt::Unchecked : Qt::Checked,
            Qt::CheckStateRole);
}

} // namespace tavrik::goods::ui
