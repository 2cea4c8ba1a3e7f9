/*
 * Lists the voucher articles that carry one operation's link id, with their debit and credit sums.
 * Show_ReViewActionSanad calls load and then runs the dialog modally; load takes its rows from
 * ReadActionArticles and its title from ActionKindName, then fills the grid and the total labels.
 * The connection is held by reference, so it must outlive the window.
 */
#include "app/ui/UReviewActionSanad.h"

#include "app/UDM2.h"
#include "common/MoneyText.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTableWidget>

Q_LOGGING_CATEGORY(lcActionSanad, "tavrik.app.actionsanad")

namespace tavrik::app::ui {

QList<ActionArticle> ReadActionArticles(db::Connection& c, qint64 linkId)
{
    // Both joins are outer, so an article without a voucher header or account row is still listed.
    // COALESCE then shows S.Num where M_Num is missing. The order follows S.Num, which can differ
    // from the number shown.
    db::Query q(c, QStringLiteral("SELECT COALESCE(H.M_Num, S.Num), S.Acc_Code, A.Acc_Name, "
                                  "S.NOTE, S.BEDEH, S.BESTAN FROM Sanad S LEFT JOIN HeadS H ON "
                                  "H.A_Num = S.Num LEFT JOIN Accounting_Code A ON A.Acc_Code = "
                                  "S.Acc_Code WHERE S.Act_Code = :L ORDER BY S.Num, S.ID"));
    q.bind(QStringLiteral("L"), qlonglong(linkId));
    q.exec();
    QList<ActionArticle> out;
    // Reading stops at 10000 articles, which also bounds the grid and the totals.
    while (q.next() && out.size() < 10000)
        out << ActionArticle{
            q.at(0).toInt(),    q.at(1).toString().trimmed(), q.at(2).toString().trimmed(),
            q.at(3).toString(), q.at(4).toCurrency(),         q.at(5).toCurrency()};
    return out;
}

QString ActionKindName(int kind)
{
    switch (kind) {
    case 9:
        return QStringLiteral("فاکتور فروش خدمات");
    case 10:
        return QStringLiteral("فاکتور خرید خدمات");
    // Kinds other than 9 and 10 share one general word, so the title is never left without a name.
    default:
        return QStringLiteral("عملیات");
    }
}

TFReviewActionSanad::TFReviewActionSanad(QWidget* owner, db::Connection& c)
    : QDialog(owner), m_conn(c)
{
    setObjectName(QStringLiteral("FReviewActionSanad"));
    setWindowTitle(QStringLiteral("مشاهده آرتیکل های سند"));
    setLayoutDirection(Qt::RightToLeft);
    auto* lay = new QVBoxLayout(this);
    LblTitle = new QLabel(this);
    LblTitle->setObjectName(QStringLiteral("LblTitle"));
    lay->addWidget(LblTitle);
    Grid = new QTableWidget(0, 6, this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setHorizontalHeaderLabels({QStringLiteral("شماره سند"), QStringLiteral("کد حساب"),
                                     QStringLiteral("نام حساب"), QStringLiteral("شرح"),
                                     QStringLiteral("بدهکار"), QStringLiteral("بستانکار")});
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->verticalHeader()->hide();
    Grid->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    Grid->setColumnWidth(0, 70);
    Grid->setColumnWidth(1, 100);
    Grid->setColumnWidth(2, 160);
    Grid->setColumnWidth(4, 110);
    Grid->setColumnWidth(5, 110);
    lay->addWidget(Grid, 1);
    auto* bottom = new QHBoxLayout;
    LblBedeh = new QLabel(this);
    LblBedeh->setObjectName(QStringLiteral("LblBedeh"));
    LblBestan = new QLabel(this);
    LblBestan->setObjectName(QStringLiteral("LblBestan"));
    auto* back = new QPushButton(QStringLiteral("بازگشت  Esc"), this);
    back->setObjectName(QStringLiteral("BtnBack"));
    bottom->addWidget(new QLabel(QStringLiteral("جمع بدهکار :"), this));
    bottom->addWidget(LblBedeh);
    bottom->addSpacing(24);
    bottom->addWidget(new QLabel(QStringLiteral("جمع بستانکار :"), this));
    bottom->addWidget(LblBestan);
    bottom->addStretch(1);
    bottom->addWidget(back);
    lay->addLayout(bottom);
    resize(820, 420);
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
}

int TFReviewActionSanad::load(qint64 LinkId, int ActionKind, int ActionNu)
{
    QList<ActionArticle> rows;
    // If the report of a database error returns, rows is still empty and the window shows no
    // articles and zero totals.
    try {
        rows = ReadActionArticles(m_conn, LinkId);
    } catch (const db::DbError& e) {
        app::ReportUnhandledException(e);
    }
    LblTitle->setText(
        QStringLiteral("آرتیکل های سند %1 شماره %2").arg(ActionKindName(ActionKind)).arg(ActionNu));
    // The row count must be set first, because QTableWidget ignores items for rows it doesn't
    // have. A second load resizes the grid in the same way, and setItem replaces and deletes the
    // earlier items.
    Grid->setRowCount(int(rows.size()));
    Currency debit, credit;
    for (int r = 0; r < rows.size(); ++r) {
        const ActionArticle& a = rows[r];
        // The order must match the header labels set in the constructor.
        const QString cells[] = {QString::number(a.voucher), a.accCode,          a.accName, a.note,
                                 MoneyText(a.debit),         MoneyText(a.credit)};
        for (int col = 0; col < 6; ++col) {
            auto* item = new QTableWidgetItem(cells[col]);
            // Covers columns 0, 1, 4 and 5, the numbers and codes; the account name and note keep
            // the default alignment.
            if (col >= 4 || col < 2)
                item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            Grid->setItem(r, col, item);
        }
        // Summed as Currency values rather than from the formatted cells: debits of 1500 and 500
        // give 2000 whatever MoneyText adds.
        debit += a.debit;
        credit += a.credit;
    }
    LblBedeh->setText(MoneyText(debit));
    LblBestan->setText(MoneyText(credit));
    // An empty grid has no cell to select. Otherwise the first row becomes current at its account
    // name.
    if (!rows.isEmpty())
        Grid->setCurrentCell(0, 2);
    qCInfo(lcActionSanad).noquote()
        << "shown link" << LinkId << "kind" << ActionKind << "number" << ActionNu << "articles"
        << rows.size() << "debit" << debit.toFixed(0) << "credit" << credit.toFixed(0);
    return int(rows.size());
}

void TFReviewActionSanad::Show_ReViewActionSanad(qint64 LinkId, int ActionKind, int ActionNu)
{
    load(LinkId, ActionKind, ActionNu);
    // Focus goes to the grid before exec, so the arrow keys move through the articles at once.
    Grid->setFocus();
    exec();
}

} // namespace tavrik::app::ui
