/*
 * Asks for the quantity of one picked colour or batch on a two-page stack and accepts it once the
 * checks of that page pass. The caller fills the labels and the selected codes and picks the page
 * with showPage before showing the dialog. The labels are input as well as display: the validators
 * parse the stock limits back out of their texts. The OK buttons and the Enter key run the same
 * validators, and the tracking context decides whether the stock limits apply. After an accept the
 * typed figure is read through colourQuantity or batchQuantity.
 */
#include "documents/ui/USelectColor_Exp.h"

#include "common/Dialogs.h"
#include "common/ui/NumberEdit.h"
#include "documents/ui/TrackingDialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <functional>

namespace tavrik::documents::ui {

namespace {

QLabel* colourValueLabel(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// Both pages get such a row with the same object names, so a button has to be looked up from its
// page and not from the dialog. The dialog is the context of the connection, which therefore ends
// with it. Cancel goes straight to reject, without a check.
QWidget* buttons(QDialog* d, QWidget* parent, const std::function<void()>& ok)
{
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    auto* b = new QPushButton(QStringLiteral("تاييد"), row);
    auto* c = new QPushButton(QStringLiteral("انصراف"), row);
    b->setObjectName(QStringLiteral("BtnOk"));
    c->setObjectName(QStringLiteral("BtnCancel"));
    h->addWidget(b);
    h->addWidget(c);
    QObject::connect(b, &QPushButton::clicked, d, ok);
    QObject::connect(c, &QPushButton::clicked, d, &QDialog::reject);
    return row;
}

} // namespace

TFSelectColor_Exp::TFSelectColor_Exp(QWidget* owner, db::Connection& year, TrackingContext ctx)
    : QDialog(owner), m_year(year), m_ctx(ctx)
{
    setObjectName(QStringLiteral("TFSelectColor_Exp"));
    setLayoutDirection(Qt::RightToLeft);
    PageControl = new QStackedWidget(this);
    // The order of these two calls fixes the stack indexes: showPage counts on 0 for the colour
    // page and 1 for the batch page.
    PageControl->addWidget(colourPage());
    PageControl->addWidget(batchPage());
    auto* v = new QVBoxLayout(this);
    v->addWidget(PageControl);
    resize(420, 300);
}

QWidget* TFSelectColor_Exp::colourPage()
{
    auto* p = new QWidget(this);
    p->setObjectName(QStringLiteral("TAB_COLOR"));
    auto* f = new QFormLayout(p);
    Label4 = colourValueLabel(p, "Label4");
    Label2 = colourValueLabel(p, "Label2");
    Label12 = colourValueLabel(p, "Label12");
    Label6 = colourValueLabel(p, "Label6");
    CxQuantity = new tavrik::ui::NumberEdit(p);
    CxQuantity->setObjectName(QStringLiteral("CxQuantity"));
    // The filter sees Enter here before the dialog can hand it to a default button.
    CxQuantity->installEventFilter(this);
    f->addRow(QStringLiteral("کد رنگ :"), Label4);
    f->addRow(QStringLiteral("نام رنگ :"), Label2);
    f->addRow(QStringLiteral("موجودي رنگ : "), Label12);
    f->addRow(QStringLiteral("تعداد قابل انتخاب :"), Label6);
    f->addRow(QStringLiteral("تعداد يا مقدار :"), CxQuantity);
    f->addRow(buttons(this, p, [this] {
        if (ValidateColorQuantity())
            accept();
    }));
    return p;
}

QWidget* TFSelectColor_Exp::batchPage()
{
    auto* p = new QWidget(this);
    p->setObjectName(QStringLiteral("TAB_DATE"));
    auto* f = new QFormLayout(p);
    L_CODE_A = colourValueLabel(p, "L_CODE_A");
    L_CODE_K = colourValueLabel(p, "L_CODE_K");
    L_MOJODY = colourValueLabel(p, "L_MOJODY");
    L_BatchNo = colourValueLabel(p, "L_BatchNo");
    L_Manu_Date = colourValueLabel(p, "L_Manu_Date");
    L_Manu_ShDate = colourValueLabel(p, "L_Manu_ShDate");
    L_Exp_Date = colourValueLabel(p, "L_Exp_Date");
    L_Exp_ShDate = colourValueLabel(p, "L_Exp_ShDate");
    cxCurrencyEdit1 = new tavrik::ui::NumberEdit(p);
    cxCurrencyEdit1->setObjectName(QStringLiteral("cxCurrencyEdit1"));
    cxCurrencyEdit1->installEventFilter(this);
    cxTextEdit3 = new QLineEdit(p);
    cxTextEdit3->setObjectName(QStringLiteral("cxTextEdit3"));
    cxTextEdit3->installEventFilter(this);
    f->addRow(QStringLiteral("کد انبار :"), L_CODE_A);
    f->addRow(QStringLiteral("کد کالا :"), L_CODE_K);
    f->addRow(QStringLiteral("موجودي:"), L_MOJODY);
    f->addRow(QStringLiteral("شماره بچ توليد:"), L_BatchNo);
    f->addRow(QStringLiteral("تاريخ توليـد:"), L_Manu_Date);
    f->addRow(QStringLiteral("تاريخ توليد شمسي :"), L_Manu_ShDate);
    f->addRow(QStringLiteral("تاريخ انقضا:"), L_Exp_Date);
    f->addRow(QStringLiteral("تاريخ انقضا شمسي:"), L_Exp_ShDate);
    f->addRow(QStringLiteral("تعداد يا مقدار انتخابي:"), cxCurrencyEdit1);
    f->addRow(QStringLiteral("توضيــــح کالا :"), cxTextEdit3);
    f->addRow(buttons(this, p, [this] {
        if (ValidateBatchQuantity())
            accept();
    }));
    return p;
}

// Keeps the page in m_page besides the stack index, because showEvent picks the box to focus from
// it. Call it before the dialog is shown.
void TFSelectColor_Exp::showPage(Page p)
{
    m_page = p;
    PageControl->setCurrentIndex(p == TAB_COLOR ? 0 : 1);
}

Quantity TFSelectColor_Exp::colourQuantity() const
{
    return TypedQuantity(CxQuantity->text());
}

Quantity TFSelectColor_Exp::batchQuantity() const
{
    return TypedQuantity(cxCurrencyEdit1->text());
}

// Runs up to three tests in order. With 10 in stock, 4 selectable and 6 typed, the stock test
// passes and the last one refuses.
bool TFSelectColor_Exp::ValidateColorQuantity()
{
    const Quantity q = colourQuantity();
    // Returns false itself, so a failing test can report, refocus and leave in one statement.
    const auto fail = [this](const QString& m) {
        ShowInfoMessage(m);
        CxQuantity->setFocus();
        return false;
    };
    if (q <= Quantity())
        return fail(QStringLiteral("لطفا\" تعداد يا مقدار رنگ مورد نظر را وارد نماييد\rاين مقدار "
                                   "نمي تواند کوچکتر يا مساوي با صفر باشد"));
    // Quantities are exact to the thousandth, the precision the labels show.
    if (m_ctx.leavesStock() && q > TypedQuantity(Label12->text()) &&
        IsStockControlled(m_year, SelectedA_Code, SelectedK_Code))
        return fail(QStringLiteral("مقدار مورد درخواست بيشتر از موجودي رنگ کالا است"));
    // This limit holds for goods outside stock control too, unlike the one above it.
    if (m_ctx.leavesStock() && q > TypedQuantity(Label6->text()))
        return fail(QStringLiteral("مقدار مورد درخواست بيشتر از مقدار قابل انتخاب است"));
    return true;
}

// Takes the warehouse and goods codes from the labels of the page, where the colour check uses
// SelectedA_Code and SelectedK_Code.
bool TFSelectColor_Exp::ValidateBatchQuantity()
{
    const Quantity q = batchQuantity();
    const auto fail = [this](const QString& m) {
        ShowInfoMessage(m);
        cxCurrencyEdit1->setFocus();
        return false;
    };
    if (q <= Quantity())
        return fail(QStringLiteral("لطفا\" تعداد يا مقدار مورد نظر را وارد نماييد\rاين مقدار نمي "
                                   "تواند کوچکتر يا مساوي با صفر باشد"));
    // Exactly the stock is allowed: 5 of 5 passes. IsStockControlled stands last, so it is asked
    // only once the quantity is above the stock.
    if (m_ctx.leavesStock() && q > TypedQuantity(L_MOJODY->text()) &&
        IsStockControlled(m_year, L_CODE_A->text(), L_CODE_K->text()))
        return fail(QStringLiteral("مقدار مورد درخواست بيشتر از موجودي کالا است"));
    return true;
}

// Selecting the text lets the first typed digit replace a quantity that was filled in beforehand.
void TFSelectColor_Exp::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    QLineEdit* q = m_page == TAB_COLOR ? CxQuantity : cxCurrencyEdit1;
    q->setFocus();
    q->selectAll();
}

// Enter in a quantity box of the colour page finishes the dialog; on the batch page it first moves
// to the description, where a second Enter finishes. The key is consumed even when the check
// fails, otherwise it would travel on to the dialog and could press a button.
bool TFSelectColor_Exp::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(o, e);
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return QDialog::eventFilter(o, e);
    if (o == CxQuantity) {
        if (ValidateColorQuantity())
            accept();
        return true;
    }
    if (o == cxCurrencyEdit1) {
        cxTextEdit3->setFocus();
        return true;
    }
    if (o == cxTextEdit3) {
        if (ValidateBatchQuantity())
            accept();
        return true;
    }
    return QDialog::eventFilter(o, e);
}

} // namespace tavrik::documents::ui
