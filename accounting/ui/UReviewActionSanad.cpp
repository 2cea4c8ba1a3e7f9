#include "accounting/ui/UReviewActionSanad.h"

#include "app/UDM2.h"
#include "common/Dialogs.h"
#include "common/MoneyText.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTableWidget>

Q_LOGGING_CATEGORY(lcActionSanad, "tavrik.app.actionsanad")

namespace tavrik::app::ui {

namespace {
RetailInvoiceViewer& retailViewer()
{
    static RetailInvoiceViewer v;
    return v;
}
} // namespace

void SetRetailInvoiceViewer(RetailInvoiceViewer viewer)
{
    retailViewer() = std::move(viewer);
}

QList<ActionArticle> ReadActionArticles(db::Connection& c, qint64 linkId)
{
    // An article's operation link is its LinkNumber row, unless the link id is a person's
    // opening item of the same voucher (LinkNewItem), which names no document.
    db::Query q(c, QStringLiteral("SELECT COALESCE(H.M_Num, S.Num), S.Acc_Code, A.Acc_Name, "
                                  "S.NOTE, S.BEDEH, S.BESTAN, L.NuRetail FROM Sanad S LEFT JOIN "
                                  "HeadS H ON H.A_Num = S.Num LEFT JOIN Accounting_Code A ON "
                                  "A.Acc_Code = S.Acc_Code LEFT JOIN LinkNumber L ON L.LinkId = "
                                  "S.Act_Code AND NOT EXISTS (SELECT 1 FROM LinkNewItem N WHERE "
                                  "N.Row_Id = S.Act_Code AND N.A_Num = S.Num) WHERE S.Act_Code = "
                                  ":L ORDER BY S.Num, S.ID"));
    q.bind(QStringLiteral("L"), qlonglong(linkId));
    q.exec();
    QList<ActionArticle> out;
    while (q.next() && out.size() < 10000)
        out << ActionArticle{q.at(0).toInt(),
                             q.at(1).toString().trimmed(),
                             q.at(2).toString().trimmed(),
                             q.at(3).toString(),
                             q.at(4).toCurrency(),
                             q.at(5).toCurrency(),
                             q.at(6).isNull() ? 0 : q.at(6).toInt()};
    return out;
}

QString ActionKindName(int kind)
{
    switch (kind) {
    case 9:
        return QStringLiteral("فاکتور فروش خدمات");
    case 10:
        return QStringLiteral("فاکتور خرید خدمات");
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
    connect(Grid, &QTableWidget::cellDoubleClicked, this, [this] { ViewDocument(); });
    Grid->installEventFilter(this);
}

bool TFReviewActionSanad::eventFilter(QObject* o, QEvent* e)
{
    if (o == Grid && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        const bool plus = k->key() == Qt::Key_Plus && (k->modifiers() & Qt::KeypadModifier);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || plus) {
            ViewDocument();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

bool TFReviewActionSanad::ViewDocument()
{
    const int row = Grid->currentRow();
    if (row < 0 || row >= m_rows.size() || m_rows[row].retailNu <= 0)
        return false;
    const int number = m_rows[row].retailNu;
    if (!retailViewer()) {
        ShowInfoMessage(QStringLiteral("پنجره اين سند هنوز در برنامه ساخته نشده است"));
        return false;
    }
    qCInfo(lcActionSanad).noquote() << "opened TFReviewRetail" << number;
    retailViewer()(this, m_conn, number);
    return true;
}

int TFReviewActionSanad::load(qint64 LinkId, int ActionKind, int ActionNu)
{
    QList<ActionArticle>& rows = m_rows;
    rows.clear();
    try {
        rows = ReadActionArticles(m_conn, LinkId);
    } catch (const db::DbError& e) {
        app::ReportUnhandledException(e);
    }
    LblTitle->setText(
        QStringLiteral("آرتیکل های سند %1 شماره %2").arg(ActionKindName(ActionKind)).arg(ActionNu));
    Grid->setRowCount(int(rows.size()));
    Currency debit, credit;
    for (int r = 0; r < rows.size(); ++r) {
        const ActionArticle& a = rows[r];
        const QString cells[] = {QString::number(a.voucher), a.accCode,          a.accName, a.note,
                                 MoneyText(a.debit),         MoneyText(a.credit)};
        for (int col = 0; col < 6; ++col) {
            auto* item = new QTableWidgetItem(cells[col]);
            if (col >= 4 || col < 2)
                item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            Grid->setItem(r, col, item);
        }
        debit += a.debit;
        credit += a.credit;
    }
    LblBedeh->setText(MoneyText(debit));
    LblBestan->setText(MoneyText(credit));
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
    Grid->setFocus();
    exec();
}

} // namespace tavrik::app::ui
