/*
 * Shows one retail invoice read only in a modal dialog and can send it to the report preview
 * again. The constructor builds an empty frame: value labels that carry object names, and a grid
 * without rows. OpenInvoice then reads the invoice of R_Nu into m_invoice and fills the labels by
 * those names and the grid by ReviewColumn. Reprint works from m_invoice, so it does nothing until
 * a read has succeeded, and changing R_Nu alone alters neither the screen nor the reprint.
 */
#include "documents/ui/UReviewRetail.h"

#include "app/Options.h"
#include "app/UDM1.h"
#include "app/UDM2.h"
#include "app/report/ReportSupport.h"
#include "app/ui/UShareForm.h"
#include "common/Dialogs.h"
#include "common/PersianWords.h"
#include "platform/db/DbError.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

// The category starts at warning level, so the info lines below stay silent unless the logging
// rules turn them on.
Q_LOGGING_CATEGORY(lcReviewRetail, "tavrik.documents.reviewretail", QtWarningMsg)

namespace tavrik::documents::ui {

namespace {
const QString ReprintQuestion =
    QStringLiteral("آيا مطمئن هستيد که فاکتور انتخاب شده مجدداً چاپ شود؟");

// Grid column positions. The order must match the caption list given to setHorizontalHeaderLabels,
// which assigns captions by position; ReviewColCount stays last so that it equals the number of
// columns.
enum ReviewColumn
{
    ReviewColSum,
    ReviewColTax,
    ReviewColTakhfif,
    ReviewColPrice,
    ReviewColUnit,
    ReviewColQty2,
    ReviewColQty,
    ReviewColName,
    ReviewColAnbar,
    ReviewColId,
    ReviewColCount
};

// Rounds first and looks at the sign afterwards, so -0.4 becomes zero and gets no minus, while
// -49100.5 becomes -49101 and reads "-49,101". Only the absolute value is grouped; the sign is put
// back in front.
QString whole(Currency c)
{
    const Currency w = c.rounded(0, Rounding::HalfAwayFromZero);
    const QString t = GroupAmountDigits(w < Currency() ? -w : w);
    return w < Currency() ? u'-' + t : t;
}
} // namespace

QString TFReviewRetail::TotalText(Currency c)
{
    return whole(c) + QStringLiteral(" ريال");
}

TFReviewRetail::TFReviewRetail(QWidget* owner, db::Connection& year) : QDialog(owner), m_year(year)
{
    setObjectName(QStringLiteral("FReviewRetail"));
    setWindowTitle(QStringLiteral("نمايش فاكتور خرده فروشي"));
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);
    resize(900, 560);

    auto* head = new QGridLayout;
    const struct
    {
        const char* caption;
        const char* name;
    } fields[] = {{"شماره توالي :", "R_Nu"},  {"تاريخ  :", "R_FDate"},
                  {"طرف حساب :", "B_Name"},   {"كد حسابداري :", "Debit_AccCode"},
                  {"شماره سند :", "NuSanad"}, {"شماره حواله :", "Nu_Havaleh"},
                  {"شرح :", "R_Note"}};
    // Two caption and value pairs share a row: i = 3 goes to row 1, caption in column 2 and value
    // in column 3.
    int i = 0;
    for (const auto& f : fields) {
        head->addWidget(new QLabel(QString::fromUtf8(f.caption), this), i / 2, (i % 2) * 2);
        head->addWidget(value(f.name), i / 2, (i % 2) * 2 + 1);
        ++i;
    }
    head->setColumnStretch(1, 1);
    head->setColumnStretch(3, 1);

    cxGrid1 = new QTableWidget(0, ReviewColCount, this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setHorizontalHeaderLabels(
        {QStringLiteral("جمع مبلغ"), QStringLiteral("ماليات"), QStringLiteral("تخفيف"),
         QStringLiteral("قيمت"), QStringLiteral("R_Unit1_2"), QStringLiteral("تعداد در کارتن"),
         QStringLiteral("تعداد"), QStringLiteral("نام كالا"), QStringLiteral("نام انبار"),
         QStringLiteral("Id_R")});
    cxGrid1->setColumnHidden(ReviewColUnit, true);
    cxGrid1->setColumnHidden(ReviewColId, true);
    // The second quantity is filled for every line anyway; the option only decides whether its
    // column is seen.
    cxGrid1->setColumnHidden(ReviewColQty2, !app::Opt.P_WithR2);
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    // OpenInvoice fills a row cell by cell through its index; with sorting on, a row could move
    // after its first cell and the rest would land elsewhere.
    cxGrid1->setSortingEnabled(false);
    cxGrid1->horizontalHeader()->setSectionsMovable(false);
    cxGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Must follow the call for all sections, which would otherwise set this column back to Fixed.
    cxGrid1->horizontalHeader()->setSectionResizeMode(ReviewColName, QHeaderView::Stretch);

    auto* totals = new QGridLayout;
    const struct
    {
        const char* caption;
        const char* name;
    } sums[] = {{"جمع تخفيف :", "EdTakhfif"},
                {"مبلغ مـاليات :", "EdTax"},
                {"مبلغ اضافــات :", "EdAf"},
                {"مبلغ کسورات :", "EdKa"},
                {"جمع مبلغ :", "EdTotal"}};
    // Three pairs to a row here: i = 4 lands on row 1, columns 2 and 3.
    i = 0;
    for (const auto& s : sums) {
        totals->addWidget(new QLabel(QString::fromUtf8(s.caption), this), i / 3, (i % 3) * 2);
        totals->addWidget(value(s.name), i / 3, (i % 3) * 2 + 1);
        ++i;
    }

    BtnClose = new QPushButton(QStringLiteral("بازگشت  Esc"), this);
    BtnClose->setObjectName(QStringLiteral("BtnClose"));
    BtnPrint = new QPushButton(QStringLiteral("چاپ  Ctrl+P"), this);
    BtnPrint->setObjectName(QStringLiteral("BtnPrint"));
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnPrint, &QPushButton::clicked, this, &TFReviewRetail::Reprint);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BtnPrint);
    buttons->addStretch(1);
    buttons->addWidget(BtnClose);

    auto* main = new QVBoxLayout(this);
    main->addLayout(head);
    main->addWidget(cxGrid1, 1);
    main->addLayout(totals);
    main->addLayout(buttons);
    app::ApplyDefaultGridStyle(this);
}

TFReviewRetail::~TFReviewRetail() = default;

// The object name is the key by which OpenInvoice finds the label again, so a name in the
// constructor's tables must equal the one in its set calls. The dialog owns the label as its
// parent.
QLabel* TFReviewRetail::value(const char* name)
{
    auto* l = new QLabel(this);
    l->setObjectName(QString::fromLatin1(name));
    l->setFrameShape(QFrame::StyledPanel);
    l->setMinimumWidth(120);
    return l;
}

// Can be called again for another R_Nu: the grid is emptied first and m_invoice is replaced or
// reset.
void TFReviewRetail::OpenInvoice()
{
    try {
        m_invoice = ReadRetailReview(m_year, R_Nu);
    } catch (const db::DbError& e) {
        app::ReportUnhandledException(e);
        // A throw leaves the assignment undone, so an invoice read earlier would still be there
        // for Reprint to print.
        m_invoice.reset();
    }
    // A name without a matching label is skipped silently, so a misspelt one shows up only as an
    // empty box.
    const auto set = [this](const char* name, const QString& t) {
        if (auto* l = findChild<QLabel*>(QString::fromLatin1(name)))
            l->setText(t);
    };
    cxGrid1->setRowCount(0);
    if (!m_invoice) {
        qCInfo(lcReviewRetail).noquote() << "no invoice" << R_Nu;
        return;
    }
    // A NuSanad or Nu_Havaleh of 0 is shown as an empty box, not as the digit 0.
    const RetailReview& r = *m_invoice;
    set("R_Nu", QString::number(r.R_Nu));
    set("R_FDate", r.R_FDate);
    set("B_Name", r.B_Name);
    set("Debit_AccCode", r.Debit_AccCode);
    set("NuSanad", r.NuSanad ? QString::number(r.NuSanad) : QString());
    set("Nu_Havaleh", r.Nu_Havaleh ? QString::number(r.Nu_Havaleh) : QString());
    set("R_Note", r.R_Note);
    for (const RetailReviewLine& l : r.lines) {
        const int row = cxGrid1->rowCount();
        cxGrid1->insertRow(row);
        const auto cell = [&](int c, const QString& t) {
            cxGrid1->setItem(row, c, new QTableWidgetItem(t));
        };
        cell(ReviewColSum, whole(l.Sum_Price));
        cell(ReviewColTax, whole(l.Tax));
        cell(ReviewColTakhfif, whole(l.Sum_Takhfif));
        cell(ReviewColPrice, whole(l.Price_Retail));
        cell(ReviewColUnit, l.R_Unit1_2);
        cell(ReviewColQty2, l.K_Qty2.toString());
        cell(ReviewColQty, l.K_Qty1.toString());
        cell(ReviewColName, l.K_Name1);
        cell(ReviewColAnbar, l.A_Name);
        // The hidden column repeats the invoice's number on every row; it does not identify the
        // line.
        cell(ReviewColId, QString::number(r.R_Nu));
    }
    set("EdTakhfif", TotalText(r.takhfif()));
    set("EdTax", TotalText(r.Sum_Tax));
    set("EdAf", TotalText(r.Tot_Af));
    set("EdKa", TotalText(r.Tot_Ka));
    set("EdTotal", TotalText(r.total()));
    if (cxGrid1->rowCount() > 0)
        cxGrid1->setCurrentCell(0, ReviewColName);
    cxGrid1->setFocus();
    qCInfo(lcReviewRetail).noquote()
        << "shown" << r.R_Nu << "lines" << r.lines.size() << "total" << r.total().toString();
}

// Needs a read invoice with at least one line and the data module that holds the reports;
// otherwise it returns without a message.
void TFReviewRetail::Reprint()
{
    if (!m_invoice || m_invoice->lines.isEmpty() || !app::FDM1)
        return;
    // Any answer other than 6 leaves without printing.
    if (ShowQuestionMessage(ReprintQuestion) != 6)
        return;
    app::TReportSupport& r = app::FDM1->Reports();
    if (!r.LoadReport(QStringLiteral("P_Fo_Pos_a5.fr3")))
        return;
    // The number comes from the invoice on screen, not from the public R_Nu, which an opener may
    // have changed since.
    r.frxReport1.setVariable(QStringLiteral("NuRetail"), m_invoice->R_Nu);
    r.frxReport1.setVariable(QStringLiteral("PrintNum"), 1);
    qCInfo(lcReviewRetail).noquote() << "reprint" << m_invoice->R_Nu;
    r.ShowMyReport(app::Opt.Co_HeaderV, false);
}

// Other keys go on to QDialog, which closes the dialog on Esc.
void TFReviewRetail::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_P && (e->modifiers() & Qt::ControlModifier)) {
        Reprint();
        return;
    }
    QDialog::keyPressEvent(e);
}

} // namespace tavrik::documents::ui
