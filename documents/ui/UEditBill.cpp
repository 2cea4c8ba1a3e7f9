/*
 * Shows one stored goods invoice of four kinds and changes it through a working copy in the
 * database. A typed number passes acceptNumber and loadStored and ends in showIssued, which fills
 * party, totals and lines. StartEdit checks the right and the invoice, makes the copy and keeps
 * its id in m_copyId and Label4, whose text is what editing() tests. From then on the line
 * commands write to the copy first and read the changed line and the header back, so the screen
 * follows stored values. ChangeDetail carries the fact of unsaved changes to Return.
 */
#include "documents/ui/UEditBill.h"

#include "app/Access.h"
#include "app/AppGlobals.h"
#include "app/Options.h"
#include "app/SaleRules.h"
#include "app/SharedChecks.h"
#include "app/UDM1.h"
#include "app/report/ReportSupport.h"
#include "app/ui/UMainForm.h"
#include "app/ui/USearchBasket.h"
#include "common/Dialogs.h"
#include "common/PersianWords.h"
#include "common/SolarCalendar.h"
#include "common/ui/NumberEdit.h"
#include "documents/WarehouseDoc.h"
#include "documents/ui/USelectKala.h"
#include "documents/ui/USeletedKala_Detail.h"
#include "goods/ui/USearchKala.h"
#include "platform/db/Query.h"
#include "platform/station/ErrorLog.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>

Q_LOGGING_CATEGORY(lcInvoice, "tavrik.documents.invoice")

namespace tavrik::documents::ui {

using tavrik::ui::NumberEdit;

namespace {

// Grid positions, which must match the entries of billColumns() one for one, as hiding, stretching
// and selecting columns go by these values. The model, expiry and serial columns must stay the
// first three: the click handler treats every column up to BColSerial as a tracking cell.
enum BillCol
{
    BColModel,
    BColExp,
    BColSerial,
    BColCtr,
    BColQty2,
    BColUnit,
    BColQty,
    BColPrice,
    BColTakhfif,
    BColDTakhfif,
    BColTax,
    BColDuty,
    BColSum,
    BColProfit,
    BColHeight,
    BColWidth,
    BColNum,
    BColThickness,
    BColName,
    BColCode,
    BColAnbar,
    BColDesc,
    BColRowId,
    BColCount
};

// Adding or moving an entry here needs the same change in BillCol. The height field stands under
// the width caption and the width field under the length caption, which agrees with how valuesOf
// fills them.
QList<LineColumn<BillLine>> billColumns()
{
    using C = LineColumn<BillLine>;
    return {
        C::fixed(QStringLiteral("طرح"), QStringLiteral("طرح")),
        C::fixed(QStringLiteral("انقضا"), QStringLiteral("انقضا")),
        C::fixed(QStringLiteral("سريال"), QStringLiteral("سريال")),
        {QStringLiteral("CtrMojodi"),
         [](const BillLine& l) { return l.ctrMojodi ? QStringLiteral("1") : QStringLiteral("0"); }},
        C::quantity(QStringLiteral("تعداد در کارتن"), &BillLine::qty2),
        C::of(QStringLiteral("واحد"), &BillLine::unit),
        C::quantity(QStringLiteral("مقدار"), &BillLine::qty),
        C::money(QStringLiteral("قيمت واحد"), &BillLine::price),
        C::money(QStringLiteral("تخفيف"), &BillLine::takhfif),
        {QStringLiteral("درصد تخفيف"), [](const BillLine& l) { return l.dTakhfif.toString(); }},
        C::money(QStringLiteral("ماليات"), &BillLine::tax),
        C::money(QStringLiteral("عوارض"), &BillLine::duty),
        C::money(QStringLiteral("مبلغ کل"), &BillLine::sumPrice),
        C::money(QStringLiteral("سود"), &BillLine::profit),
        C::quantity(QStringLiteral("عرض"), &BillLine::height),
        C::quantity(QStringLiteral("طول"), &BillLine::width),
        C::quantity(QStringLiteral("تعداد"), &BillLine::num),
        C::quantity(QStringLiteral("ضخامت"), &BillLine::thickness),
        C::of(QStringLiteral("نام کالا"), &BillLine::K_Name),
        C::of(QStringLiteral("کد کالا"), &BillLine::K_Code),
        C::of(QStringLiteral("نام انبار"), &BillLine::A_Name),
        C::of(QStringLiteral("شرح"), &BillLine::desc),
        {QStringLiteral("K_KalaRowId"),
         [](const BillLine& l) { return QString::number(l.rowId); }}};
}

QString billMoney(Currency c)
{
    return c.toString();
}

// The return after the switch is reached only by a value outside the four kinds, which is then
// treated as a sale.
goods::ui::F_kind searchKindOf(Type_EBill k)
{
    switch (k) {
    case Type_EBill::TEB_FO:
        return goods::ui::F_kind::FK_FO;
    case Type_EBill::TEB_KH:
        return goods::ui::F_kind::FK_KH;
    case Type_EBill::TEB_BFO:
        return goods::ui::F_kind::FK_BFO;
    case Type_EBill::TEB_BKH:
        return goods::ui::F_kind::FK_BKH;
    }
    return goods::ui::F_kind::FK_FO;
}

// Used when ChangeLine falls back to GetKalaRowInfo; a value outside the enum counts as a sale
// here too.
int invoiceKindOf(Type_EBill k)
{
    switch (k) {
    case Type_EBill::TEB_FO:
        return app::IK_Sale;
    case Type_EBill::TEB_KH:
        return app::IK_Purchase;
    case Type_EBill::TEB_BFO:
        return app::IK_SaleReturn;
    case Type_EBill::TEB_BKH:
        return app::IK_PurchaseReturn;
    }
    return app::IK_Sale;
}

} // namespace

// The order matters at the end: loadWarehouses puts the empty entry into the chooser before
// clearEditor selects index 0, and clearEditor writes to nearly every box, so all of them must
// exist by then.
TFEditBill::TFEditBill(QWidget* owner, db::Connection& c, Type_EBill kind)
    : DocumentEditor(owner, c, BillDocument(kind), lcInvoice(), "FEditBill", "Edit1"),
      Ed_Bill_Kind(kind), m_info(BillKind(kind))
{
    setMinimumSize(900, 620);
    setLayoutDirection(Qt::RightToLeft);
    setWindowTitle(m_info.caption);
    auto* top = new QVBoxLayout(this);
    const auto label = [this](const char* name, const QString& text = {}) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    const auto button = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    const auto number = [this](const char* name) {
        auto* e = new NumberEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setLayoutDirection(Qt::LeftToRight);
        e->setReadOnly(true);
        return e;
    };

    // The header: number and navigation, date and numbers, note, party.
    Edit1 = m_number;
    // Nine characters keep the number inside an int: the largest, 999,999,999, is below
    // 2,147,483,647. The validator lets a leading minus and Western, Persian and Arabic-Indic
    // digits through; whether a negative number suits the kind is left to acceptNumber.
    Edit1->setMaxLength(9);
    Edit1->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("-?[0-9\\x{06F0}-\\x{06F9}\\x{0660}-\\x{0669}]*")),
        Edit1));
    auto* head = new QGridLayout;
    top->addLayout(head);
    head->addWidget(new QLabel(QStringLiteral("شماره فاکتور :"), this), 0, 0);
    head->addWidget(Edit1, 0, 1);
    auto* nav = new QHBoxLayout;
    NavFirst->setText(QStringLiteral("اولين"));
    NavPrev->setText(QStringLiteral("قبلي"));
    NavNext->setText(QStringLiteral("بعدي"));
    NavLast->setText(QStringLiteral("آخرين"));
    for (QPushButton* b : {NavFirst, NavPrev, NavNext, NavLast})
        nav->addWidget(b);
    head->addLayout(nav, 0, 2, 1, 2);
    Label4 = label("Label4");
    head->addWidget(new QLabel(QStringLiteral("سري فاکتور:"), this), 0, 4);
    head->addWidget(Label4, 0, 5);
    Label9 = label("Label9", QStringLiteral("1300/00/00"));
    Label25 = label("Label25");
    Label23 = label("Label23");
    LNumPrint = label("LNumPrint", QStringLiteral("تعداد چاپ : "));
    addCaptioned(head, 1, 0,
                 {{QStringLiteral("تاريخ :"), Label9},
                  {QStringLiteral("شماره قبض انبار :"), Label25},
                  {QStringLiteral("شماره سند :"), Label23}});
    head->addWidget(LNumPrint, 1, 6);
    cxTextEdit1 = new QLineEdit(this);
    cxTextEdit1->setObjectName(QStringLiteral("cxTextEdit1"));
    cxTextEdit1->setReadOnly(true);
    head->addWidget(new QLabel(QStringLiteral("ملاحظات :"), this), 2, 0);
    head->addWidget(cxTextEdit1, 2, 1, 1, 6);
    Label13 = label("Label13", m_info.partyCaption);
    Label11 = label("Label11");
    Label12 = label("Label12");
    Label19 = label("Label19");
    Label32 = label("Label32");
    Label14 = label("Label14");
    Label27 = label("Label27");
    head->addWidget(Label13, 3, 0);
    addCaptioned(head, 3, 1,
                 {{QStringLiteral("کد :"), Label11},
                  {QStringLiteral("نام :"), Label12},
                  {QStringLiteral("تلفن :"), Label19}});
    addCaptioned(head, 4, 1,
                 {{QStringLiteral("اعتبار :"), Label32},
                  {QStringLiteral("کد حساب :"), Label27},
                  {QStringLiteral("آدرس :"), Label14}});
    cxLookupAnbar = new QComboBox(this);
    cxLookupAnbar->setObjectName(QStringLiteral("cxLookupAnbar"));
    // The filter lets Enter in the chooser move on to the grid, and lets the basket letters work
    // while the chooser has the focus.
    cxLookupAnbar->installEventFilter(this);
    head->addWidget(new QLabel(QStringLiteral("انبار :"), this), 5, 0);
    head->addWidget(cxLookupAnbar, 5, 1, 1, 2);
    for (int col : {1, 3, 5})
        head->setColumnStretch(col, 1);

    // The pages: goods and details.
    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    auto* goodsPage = new QWidget(Pages);
    auto* goodsLay = new QVBoxLayout(goodsPage);
    auto* bar = new QHBoxLayout;
    SecAdd = button("SecAdd", QStringLiteral("F2 = اضافه کردن کالا "));
    SecEdit = button("SecEdit", QStringLiteral("F4 = اصلاح"));
    SecDelete = button("SecDelete", QStringLiteral("F3 = حذف کالا "));
    SecBasket = button("SecBasket", QStringLiteral("Shift+F2 = اضافه کردن سبد کالا"));
    SecModel = button("SecModel", QStringLiteral("Shift+F6 = طرح کالا"));
    SecExp = button("SecExp", QStringLiteral("Shift+F7 = سري ساخت "));
    SecSerial = button("SecSerial", QStringLiteral("Shift+F8 = سريال کالا"));
    for (QPushButton* b : {SecAdd, SecEdit, SecDelete, SecBasket, SecModel, SecExp, SecSerial}) {
        // Without a focus policy a click on these buttons leaves the focus in the grid, so the
        // next key still acts on the current line.
        b->setFocusPolicy(Qt::NoFocus);
        bar->addWidget(b);
    }
    goodsLay->addLayout(bar);
    m_lines = new LineTable<BillLine>(billColumns(), this);
    GvKala = new LineTableView(goodsPage, "GvKala", m_lines);
    GvKala->horizontalHeader()->setSectionResizeMode(BColName, QHeaderView::Stretch);
    GvKala->setColumnHidden(BColCtr, true);
    GvKala->setColumnHidden(BColRowId, true);
    GvKala->setColumnHidden(BColQty2, !app::Opt.P_WithR2);
    GvKala->setColumnHidden(BColProfit, kind != Type_EBill::TEB_FO);
    const bool returns = kind == Type_EBill::TEB_BFO || kind == Type_EBill::TEB_BKH;
    // UnVisibleTakhfif: the two return kinds show no discount columns.
    GvKala->setColumnHidden(BColTakhfif, returns);
    GvKala->setColumnHidden(BColDTakhfif, returns);
    const bool dims = app::Installation.BusinessKind == 4 || app::Installation.BusinessKind == 5;
    for (int col : {BColHeight, BColWidth, BColNum, BColThickness})
        GvKala->setColumnHidden(col, !dims);
    GvKala->installEventFilter(this);
    // The widths follow the first rows' texts, not every row of a long invoice.
    GvKala->verticalHeader()->setResizeContentsPrecision(100);
    GvKala->horizontalHeader()->setResizeContentsPrecision(100);
    goodsLay->addWidget(GvKala, 1);
    Pages->addTab(goodsPage, QStringLiteral("Ctrl+1 = مشاهده "));

    auto* details = new QWidget(Pages);
    auto* dl = new QGridLayout(details);
    // These boxes are created as children of the editor; adding them to the details layout moves
    // them under that page, so they show and hide with its tab.
    CxTAkhfif = number("CxTAkhfif");
    RzSpinEdit1 = number("RzSpinEdit1");
    Cx_Tax = number("Cx_Tax");
    cxHazineh = number("cxHazineh");
    cxAfzayande = number("cxAfzayande");
    cxKahande = number("cxKahande");
    Chk_AutoTax = new QCheckBox(QStringLiteral(" محاسبه خودكار ماليات   "), details);
    Chk_AutoTax->setObjectName(QStringLiteral("Chk_AutoTax"));
    cxDesc = new QPlainTextEdit(details);
    cxDesc->setObjectName(QStringLiteral("cxDesc"));
    cxDesc->setReadOnly(true);
    dl->addWidget(new QLabel(QStringLiteral("تخفيف فاکتور :"), details), 0, 0);
    dl->addWidget(CxTAkhfif, 0, 1);
    dl->addWidget(new QLabel(QStringLiteral("درصد تخفيف :"), details), 0, 2);
    dl->addWidget(RzSpinEdit1, 0, 3);
    dl->addWidget(new QLabel(QStringLiteral("ماليات :"), details), 1, 0);
    dl->addWidget(Cx_Tax, 1, 1);
    dl->addWidget(Chk_AutoTax, 1, 2, 1, 2);
    dl->addWidget(new QLabel(QStringLiteral("اضافات :"), details), 2, 0);
    dl->addWidget(cxAfzayande, 2, 1);
    dl->addWidget(new QLabel(QStringLiteral("کسورات :"), details), 2, 2);
    dl->addWidget(cxKahande, 2, 3);
    auto* costCaption = new QLabel(QStringLiteral("هزينه فاکتور :"), details);
    dl->addWidget(costCaption, 3, 0);
    dl->addWidget(cxHazineh, 3, 1);
    // UnVisibleTakhfif: the two return kinds show no invoice costs.
    costCaption->setVisible(!returns);
    cxHazineh->setVisible(!returns);
    dl->addWidget(new QLabel(QStringLiteral("شرح :"), details), 4, 0);
    dl->addWidget(cxDesc, 4, 1, 1, 3);
    Pages->addTab(details, QStringLiteral("Ctrl+2 = جزئيات"));
    top->addWidget(Pages, 1);

    // The totals and buttons.
    auto* totals = new QHBoxLayout;
    cxSumPrice = label("cxSumPrice");
    cxTotTakhfif = label("cxTotTakhfif");
    cxTotPrice = label("cxTotPrice");
    for (auto [caption, box] : {std::pair{QStringLiteral("جمع ناخالص"), cxSumPrice},
                                std::pair{QStringLiteral("جمع تخفيف"), cxTotTakhfif},
                                std::pair{QStringLiteral("قابل پرداخت"), cxTotPrice}}) {
        totals->addWidget(new QLabel(caption + QStringLiteral(" :"), this));
        box->setMinimumWidth(140);
        box->setFrameShape(QFrame::StyledPanel);
        totals->addWidget(box);
    }
    top->addLayout(totals);
    auto* buttons = new QHBoxLayout;
    dxButton3 = button("dxButton3", QStringLiteral("اصلاح   Insert"));
    BtnPrint = button("BtnPrint", QStringLiteral("چاپ  Ctrl+P"));
    BtnReturn = button("BtnReturn", QStringLiteral("بازگشت   Esc"));
    for (QPushButton* b : {dxButton3, BtnPrint, BtnReturn})
        buttons->addWidget(b);
    top->addLayout(buttons);

    // textChanged also fires for setText, hence the flag while the header is being filled. With no
    // copy open, a changed number turns off Edit and Print, which would otherwise act on an
    // invoice that the box no longer names. With a copy open the handler must do nothing, or it
    // would switch off the line commands.
    connect(Edit1, &QLineEdit::textChanged, this, [this] {
        if (!m_settingHeader && m_copyId == 0)
            Edit1Change();
    });
    connect(dxButton3, &QPushButton::clicked, this, &TFEditBill::StartEdit);
    connect(BtnPrint, &QPushButton::clicked, this, &TFEditBill::PrintBill);
    connect(BtnReturn, &QPushButton::clicked, this, &TFEditBill::Return);
    connect(SecAdd, &QPushButton::clicked, this, &TFEditBill::AddGoods);
    connect(SecEdit, &QPushButton::clicked, this, &TFEditBill::ChangeLine);
    connect(SecDelete, &QPushButton::clicked, this, &TFEditBill::DeleteLine);
    connect(SecBasket, &QPushButton::clicked, this, &TFEditBill::AddBasketFromPicker);
    // The argument chooses the kind of tracking: 0 model, 1 expiry, 2 serial.
    connect(SecModel, &QPushButton::clicked, this, [this] { ShowLineDetail(0); });
    connect(SecExp, &QPushButton::clicked, this, [this] { ShowLineDetail(1); });
    connect(SecSerial, &QPushButton::clicked, this, [this] { ShowLineDetail(2); });
    // Only the column is taken from the click; ShowLineDetail works on the current row, which the
    // click has to have set. A click on column 1, for example, asks for expiry details.
    connect(GvKala, &LineTableView::cellClicked, this, [this](int, int col) {
        if (col <= BColSerial)
            ShowLineDetail(col == BColModel ? 0 : col == BColExp ? 1 : 2);
    });

    // The keys.
    mapKey(Qt::Key_F4, kAnyModifiers, SecEdit);
    mapKey(Qt::Key_F3, kAnyModifiers, SecDelete);
    mapKey(Qt::Key_F2, Qt::ControlModifier, [this] {
        if (cxLookupAnbar->isEnabled()) {
            cxLookupAnbar->setFocus();
            cxLookupAnbar->showPopup();
        }
    });
    mapKey(Qt::Key_F2, Qt::ShiftModifier, SecBasket);
    // F2 needs the copy (the add-basket section clickable) as Shift+F2 does.
    mapKey(Qt::Key_F2, kAnyModifiers, [this] {
        if (SecBasket->isEnabled())
            AddGoods();
    });
    mapKey(Qt::Key_F6, Qt::ShiftModifier, SecModel);
    mapKey(Qt::Key_F7, Qt::ShiftModifier, SecExp);
    mapKey(Qt::Key_F8, Qt::ShiftModifier, SecSerial);
    mapKey(Qt::Key_P, Qt::ControlModifier, BtnPrint);
    mapKey(Qt::Key_Insert, kAnyModifiers, dxButton3);
    mapKey(Qt::Key_Escape, kAnyModifiers, BtnReturn);
    mapKey(Qt::Key_1, Qt::ControlModifier, [this] { Pages->setCurrentIndex(0); });
    mapKey(Qt::Key_2, Qt::ControlModifier, [this] { Pages->setCurrentIndex(1); });
    // Digits of the numeric keypad arrive with KeypadModifier added to Ctrl, so an exact match
    // needs entries of its own for them.
    mapKey(Qt::Key_1, Qt::ControlModifier | Qt::KeypadModifier,
           [this] { Pages->setCurrentIndex(0); });
    mapKey(Qt::Key_2, Qt::ControlModifier | Qt::KeypadModifier,
           [this] { Pages->setCurrentIndex(1); });

    loadWarehouses();
    // The line and basket commands reach their modal windows only through these three functions.
    // An empty goods code, false and nullopt each stand for a cancelled choice.
    pickGoods = [this](const QString& A_Code) {
        goods::ui::TFSearchKala s(this, m_c);
        s.Factor_Kind = searchKindOf(Ed_Bill_Kind);
        s.SetLookup(goods::KalaLookup::MsKalaExistsForEdit, A_Code);
        return s.exec() == QDialog::Accepted ? s.SelectedK_Code : QString();
    };
    runLineDialog = [](TFSelectKala& d) { return d.exec() == QDialog::Accepted; };
    pickBasket = [this]() -> std::optional<std::pair<qint64, Quantity>> {
        app::TFSearchBasket b(this, &m_c);
        // The picker lives on the stack and its result is read after exec(), so it must not delete
        // itself on closing.
        b.ReleaseOnClose = false;
        // A basket id of 0 means that nothing was selected, even when the picker was accepted.
        if (b.exec() != QDialog::Accepted || b.SelectedBasket == 0)
            return std::nullopt;
        return std::pair{b.SelectedBasket, Quantity::fromWhole(b.DefaultQty())};
    };
    clearEditor();
    qCInfo(lcInvoice).noquote() << "editor kind" << m_info.name;
}

// The state is read from Label4's text, not from m_copyId. createCopy sets both, while clearEditor
// empties only the label, so code that drops a copy and stays open must set m_copyId to 0 as well.
bool TFEditBill::editing() const
{
    return !Label4->text().isEmpty();
}

QList<BillLine> TFEditBill::lines() const
{
    return m_lines->lines();
}

// The first entry is blank and carries an empty code, which warehouse() reports as no choice; real
// warehouses therefore start at index 1. Codes are trimmed so that findData can match trimmed
// codes elsewhere. An error is only logged and the editor still opens, with whatever entries were
// read before it; without a chosen entry requireWarehouse stops the adding of goods.
void TFEditBill::loadWarehouses()
{
    // The warehouses of the chooser (control flag, name, code); the codes from 900 are left out.
    try {
        db::Query q(m_c, QStringLiteral("SELECT A_Code, A_Name FROM AnbarId WHERE A_Code < '900' "
                                        "ORDER BY A_Code"));
        q.exec();
        cxLookupAnbar->addItem(QString(), QString());
        while (q.next())
            cxLookupAnbar->addItem(q[u"A_Name"].toString(), q[u"A_Code"].toString().trimmed());
    } catch (const std::exception& e) {
        app::LogFormError(objectName(), e);
    }
}

// After a load showIssued has already given the focus to the grid; the number box gets it only
// when there is nothing to look at yet.
void TFEditBill::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (!m_hasLoaded && !editing())
        Edit1->setFocus();
}

void TFEditBill::closeEvent(QCloseEvent* e)
{
    // The copy's header goes (DocumentEditor drops it by m_copyId).
    DocumentEditor::closeEvent(e);
    Label4->clear();
}

// Returns the editor to the state before a look-up. The typed number and m_copyId are left alone,
// so notFound can offer the number for correction. Label4 has to be emptied before the closing
// setViewing(false), because that call enables the navigation buttons by asking editing().
void TFEditBill::clearEditor()
{
    m_settingHeader = true;
    m_hasLoaded = false;
    Label4->clear();
    Label11->clear();
    cxTextEdit1->clear();
    m_lines->clear();
    Label9->setText(QStringLiteral("1300/00/00"));
    for (QLabel* l : {Label25, Label23, Label12, Label19, Label14, Label27, Label32})
        l->clear();
    cxAfzayande->setText(QStringLiteral("0"));
    cxKahande->setText(QStringLiteral("0"));
    setTotals({}, {}, {});
    cxLookupAnbar->setCurrentIndex(0);
    cxLookupAnbar->setEnabled(false);
    RzSpinEdit1->setText(QStringLiteral("0"));
    Chk_AutoTax->setChecked(app::Opt.TaxIsActive);
    dxButton3->setEnabled(false);
    ChangeDetail = false;
    m_settingHeader = false;
    setViewing(false);
}

void TFEditBill::setTotals(Currency gross, Currency discounts, Currency payable)
{
    cxSumPrice->setText(RialsText(gross));
    cxTotTakhfif->setText(RialsText(discounts));
    cxTotPrice->setText(RialsText(payable));
}

// `on` means that a stored invoice is shown. Editing also needs a number other than -1, an
// editable year and an application name other than the excluded one. The commands that change
// lines are off in both cases, as enterEditMode is what turns them on; the three tracking buttons
// follow `on`, since details can be viewed without a copy.
void TFEditBill::setViewing(bool on)
{
    const bool canEdit =
        on && FID != -1 && app::ActiveYearEditable && app::AppName.toUpper() != u"OSTRANE";
    dxButton3->setEnabled(canEdit);
    BtnPrint->setEnabled(on);
    for (QPushButton* b : {SecAdd, SecEdit, SecDelete, SecBasket})
        b->setEnabled(false);
    for (QPushButton* b : {SecModel, SecExp, SecSerial})
        b->setEnabled(on);
    for (QPushButton* b : {NavFirst, NavPrev, NavNext, NavLast})
        b->setEnabled(!editing());
    Chk_AutoTax->setEnabled(false);
    cxLookupAnbar->setEnabled(false);
}

void TFEditBill::Edit1Change()
{
    // The number-typed state: nothing of the shown invoice may be acted on.
    ChangeDetail = false;
    for (QPushButton* b : {SecEdit, SecDelete, SecBasket})
        b->setEnabled(false);
    dxButton3->setEnabled(false);
    BtnPrint->setEnabled(false);
    Chk_AutoTax->setEnabled(false);
    cxLookupAnbar->setEnabled(false);
}

// The goods page comes forward first, so that the focus showIssued gives the grid lands on a
// visible page.
void TFEditBill::LoadByNumber()
{
    Pages->setCurrentIndex(0);
    lookUpTypedNumber();
}

void TFEditBill::SetFactorAccess()
{
    // The per-kind panel rights are not built yet: the goods and details pages show.
    Pages->setTabVisible(1, true);
}

bool TFEditBill::acceptNumber(int number)
{
    if (BillNumberAccepted(Ed_Bill_Kind, number))
        return true;
    ShowInfoMessage(BillTexts::NotPositive);
    return false;
}

// The requested invoice is read before the one on screen is touched, so a number that does not
// exist costs nothing of an open copy. True means that the request was dealt with, which includes
// the user choosing to keep the copy; false sends the look-up to notFound.
bool TFEditBill::loadStored(int number)
{
    NuVajhFactoe = 0;
    const std::optional<IssuedBill> b = LoadIssuedBill(m_c, Ed_Bill_Kind, number);
    if (!b)
        return false;
    if (editing()) {
        if (ShowQuestionMessage(BillTexts::CopyExists, mtWarning) != mrYes) {
            GvKala->setFocus();
            dxButton3->setEnabled(false);
            BtnPrint->setEnabled(true);
            return true;
        }
        // The copy is dropped while m_copyId still names it, and the id is zeroed afterwards.
        // clearEditor then empties Label4, without which showIssued would leave the navigation
        // buttons disabled.
        m_store.dropCopy(m_copyId);
        qCInfo(lcInvoice).noquote() << "copy dropped" << m_copyId;
        m_copyId = 0;
        clearEditor();
    }
    // Set before showIssued, whose setViewing tests this number when it decides on the edit
    // button.
    FID = number;
    showIssued(*b);
    if (!app::ActiveYearEditable)
        dxButton3->setEnabled(false);
    return true;
}

void TFEditBill::notFound(int)
{
    ShowInfoMessage(m_info.word + BillTexts::NotFoundTail);
    clearEditor();
    // clearEditor keeps the text of the number box, so selecting it lets the next typed digit
    // replace it.
    Edit1->setFocus();
    Edit1->selectAll();
}

// Fills the screen from the stored invoice and keeps it in m_loaded, from which later steps take
// the warehouse slip number. Buttons are enabled only after the lines have been read, so an
// invoice whose lines fail to load does not reach the viewing state. Database errors pass on to
// the caller.
void TFEditBill::showIssued(const IssuedBill& b)
{
    m_settingHeader = true;
    m_loaded = b;
    m_hasLoaded = true;
    FactorID = b.id;
    SelectedFactorLinkID = b.linkId;
    NuVajhFactoe = b.money;
    showParty(b);
    const BillTotals t = b.totals();
    setTotals(t.gross, t.discounts, t.payable);
    CxTAkhfif->setText(billMoney(b.unTakhfif));
    RzSpinEdit1->setText(billMoney(t.discountPercent));
    cxTextEdit1->setText(b.note);
    Cx_Tax->setText(billMoney(b.sumTax));
    // The invoice's tax total decides for both columns: at zero neither tax nor duty is shown.
    GvKala->setColumnHidden(BColTax, !(b.sumTax > Currency()));
    GvKala->setColumnHidden(BColDuty, !(b.sumTax > Currency()));
    Label25->setText(b.ghabzNumber);
    Label9->setText(DateTimeToSolarText(b.date));
    // Additions and deductions are shown as whole numbers, with halves going away from zero:
    // 1250.5 becomes 1251 and -1250.5 becomes -1251 before the digits are grouped.
    cxAfzayande->setText(GroupDigits(b.totAf.rounded(0, Rounding::HalfAwayFromZero).toFixed(0)));
    cxKahande->setText(GroupDigits(b.totKa.rounded(0, Rounding::HalfAwayFromZero).toFixed(0)));
    cxDesc->setPlainText(b.desc);
    cxHazineh->setText(billMoney(b.costs));
    LNumPrint->setText(QStringLiteral("تعداد چاپ : ") + QString::number(b.printCount));
    try {
        // Voucher 0 stands for no voucher and shows blank. Otherwise the label shows the M_Num
        // found for that A_Num, not the stored key itself.
        Label23->setText(
            b.voucher == 0
                ? QString()
                : db::Query::scalar(m_c, QStringLiteral("SELECT M_Num FROM HeadS WHERE A_Num = :A"),
                                    {{QStringLiteral("A"), db::Value(b.voucher)}})
                      .toString());
        showLines(IssuedBillLines(m_c, Ed_Bill_Kind, b.number));
    } catch (const std::exception& e) {
        // If the flag stayed on, the number box's handler would ignore later typing and leave Edit
        // and Print enabled, so it is cleared before the error goes on.
        m_settingHeader = false;
        throw;
    }
    m_settingHeader = false;
    setViewing(true);
    GvKala->setFocus();
    qCInfo(lcInvoice).noquote() << "loaded" << m_info.name << b.number << "lines"
                                << m_lines->lines().size();
}

// Besides the labels this fills the fields that the line commands depend on: account, code and
// group go to the line dialog, and the code is what customer prices are looked up by. A group of 0
// switches those customer prices off in AddGoodsCode and AddBasketToBill.
void TFEditBill::showParty(const IssuedBill& b)
{
    m_party = ReadBillParty(m_c, b);
    AccCode = m_party.account;
    PCode_Tarafe_Hesab = QString::fromLatin1(m_info.parentOption);
    TarafCode = m_party.code;
    GroupId = m_party.group;
    RegionId = m_party.region;
    GuyMobile = m_party.mobile;
    GuyPrintTitle = m_party.printTitle;
    Label27->setText(AccCode);
    Label11->setText(m_party.code);
    Label12->setText(m_party.name);
    Label19->setText(m_party.tel);
    Label14->setText(m_party.addr);
    Label32->setText(m_party.credit);
}

// keepRow is a line's row id, not a grid index. The line with that id becomes current; if it is
// gone, the last line does, so five lines and an unknown id select index 4. An empty list leaves
// no current line, and the line commands then return at their lineAt check.
void TFEditBill::showLines(const QList<BillLine>& lines, qint64 keepRow)
{
    m_lines->setLines(lines);
    GvKala->resizeColumnsToContents();
    if (lines.isEmpty())
        return;
    const int keep = m_lines->rowOf(keepRow);
    GvKala->setCurrentCell(keep >= 0 ? keep : int(lines.size()) - 1, BColQty);
}

// Reads all lines and the header of the copy again. It catches its own errors, so the catch blocks
// of the line commands can call it after a failed write to bring the screen back to what is
// stored.
void TFEditBill::refreshCopy(qint64 keepRow)
{
    try {
        showLines(CopyBillLines(m_c, m_copyId), keepRow);
        showTempHeader();
    } catch (const std::exception& e) {
        showDbError(e);
    }
}

// Reads back one line instead of the whole invoice. `added` must be true only for a new row,
// because it appends without looking for the id in the grid. A line no longer found in the copy
// leads to a full refresh. Errors are not caught here: callers need a try block around it.
void TFEditBill::showCopyLine(qint64 rowId, bool added)
{
    const std::optional<BillLine> l = CopyBillLine(m_c, m_copyId, rowId);
    if (!l) {
        refreshCopy(rowId);
        return;
    }
    int row = m_lines->rowOf(rowId);
    if (added || row < 0) {
        m_lines->appendLine(*l);
        row = GvKala->rowCount() - 1;
    } else {
        // An unchanged grid position keeps the user's place in a long invoice.
        m_lines->replaceLine(row, *l);
    }
    GvKala->setCurrentCell(row, BColQty);
    showTempHeader();
}

// The line that moves up into the gap becomes current; after the last one is removed, the new last
// does. Removing index 4 of five lines gives min(4, 3) = 3, while removing index 1 stays at 1.
// Call it only after the delete succeeded in the database.
void TFEditBill::dropCopyLine(int row)
{
    m_lines->removeLine(row);
    if (GvKala->rowCount() > 0)
        GvKala->setCurrentCell(qMin(row, GvKala->rowCount() - 1), BColQty);
    showTempHeader();
}

// The totals are those stored in the copy's header, not a sum over the grid, so this must follow
// each write to the lines. If the header cannot be found, the boxes keep their last values.
void TFEditBill::showTempHeader()
{
    const std::optional<CopyBill> h = ReadCopyBill(m_c, m_copyId);
    if (!h)
        return;
    cxAfzayande->setText(billMoney(h->afzayandeh));
    cxKahande->setText(billMoney(h->kahandeh));
    setTotals(h->sumPrice, h->totTakhfif, h->totPrice);
    Label9->setText(DateTimeToSolarText(h->date));
    cxTextEdit1->setText(h->note);
    cxDesc->setPlainText(h->desc);
    Label25->setText(h->ghabz == 0 ? QString() : QString::number(h->ghabz));
    Cx_Tax->setText(billMoney(h->sumTax));
    cxHazineh->setText(billMoney(h->costs));
    CxTAkhfif->setText(billMoney(h->unTakhfif));
    RzSpinEdit1->setText(
        billMoney(InvoiceDiscountPercent(h->unTakhfif, h->sumPrice, h->sumTakhfif)));
}

// The date is read back from its label, which showIssued and showTempHeader fill. Line profit and
// the retail discount rule both depend on it, so the label has to keep a form that
// SolarTextToDateTime can read.
QDate TFEditBill::invoiceDate() const
{
    return SolarTextToDateTime(Label9->text());
}

QString TFEditBill::warehouse() const
{
    return cxLookupAnbar->currentData().toString();
}

// The blank first entry counts as no warehouse. Besides refusing, this opens the list so that the
// user can choose at once and repeat the command.
bool TFEditBill::requireWarehouse()
{
    if (!warehouse().isEmpty())
        return true;
    ShowInfoMessage(BillTexts::NoWarehouse);
    cxLookupAnbar->setFocus();
    cxLookupAnbar->showPopup();
    return false;
}

// ---- edit mode ----------------------------------------------------------------------------------

bool TFEditBill::checkEditable()
{
    // A refusal is logged with its code, since some codes may have no message and then nothing is
    // shown on screen.
    const Editable e = CanEditBill(m_c, Ed_Bill_Kind, FID);
    if (e.can)
        return true;
    qCInfo(lcInvoice).noquote() << "refused" << m_info.name << FID << "code" << e.code;
    const QString m = CanEditRefusal(e.code);
    if (!m.isEmpty())
        ShowInfoMessage(m);
    return false;
}

// The store answers a single number that is either the new copy's id or a refusal code. copyAnswer
// tells them apart, so the number must not be used as an id before its success is checked. An
// empty result means that attempt() has already shown a database error or the call gave up.
bool TFEditBill::createCopy()
{
    const std::optional<int> copied = attempt([this] { return m_store.copy(FID); });
    if (!copied)
        return false;
    const DocumentAnswer a = m_store.copyAnswer(*copied);
    if (!a.success) {
        qCInfo(lcInvoice).noquote() << "copy refused" << FID << "answer" << *copied;
        ShowInfoMessage(a.message);
        Edit1->setFocus();
        return false;
    }
    m_copyId = *copied;
    CanSelectGuy = true;
    QFont f = Label12->font();
    f.setBold(true);
    Label12->setFont(f);
    Label12->setCursor(Qt::PointingHandCursor);
    // This text is what makes editing() true, so it is written only after m_copyId holds the valid
    // id.
    Label4->setText(QString::number(m_copyId));
    return true;
}

// The tests run from cheap to costly: something loaded, no copy yet, the user's right, then the
// invoice's own state in the database. The right comes third because refuses() shows a message,
// which would be out of place with no invoice on screen. A refused or failed copy empties the
// editor, so the number has to be looked up again.
void TFEditBill::StartEdit()
{
    if (!m_hasLoaded || editing() || refuses(app::FA_Edit))
        return;
    try {
        if (!checkEditable())
            return;
    } catch (const std::exception& e) {
        showDbError(e);
        return;
    }
    if (!createCopy()) {
        clearEditor();
        return;
    }
    qCInfo(lcInvoice).noquote() << "copy" << m_copyId << "of" << m_info.name << FID;
    BtnPrint->setText(QStringLiteral("ذخيره و چاپ"));
    // This has to come before enterEditMode, which sets the automatic tax box from the tax amount
    // that showTempHeader writes here.
    refreshCopy();
    // Used here to reset ChangeDetail, so a new copy starts without unsaved work. It also switches
    // the commands off, which is why enterEditMode follows it and not the other way round.
    Edit1Change();
    enterEditMode();
}

void TFEditBill::enterEditMode()
{
    ShowInfoMessage(BillTexts::EditStarted);
    const QString def = app::Opt.Def_A_Code.trimmed();
    // The test for more than 0 rules out both a code that is not in the list (-1) and the blank
    // entry (0).
    if (!def.isEmpty() && cxLookupAnbar->findData(def) > 0)
        cxLookupAnbar->setCurrentIndex(cxLookupAnbar->findData(def));
    // A single warehouse wins over the default.
    if (cxLookupAnbar->count() == 2)
        cxLookupAnbar->setCurrentIndex(1);
    // A count of 2 in the test above means the blank entry and one warehouse.
    cxLookupAnbar->setEnabled(true);
    for (QPushButton* b : {NavFirst, NavPrev, NavNext, NavLast})
        b->setEnabled(false);
    // A read-only number box makes readTypedNumber refuse, so Enter cannot load another invoice
    // over the copy.
    Edit1->setReadOnly(true);
    for (QPushButton* b : {SecAdd, SecEdit, SecDelete, SecBasket, SecModel, SecExp, SecSerial})
        b->setEnabled(true);
    dxButton3->setEnabled(false);
    BtnPrint->setEnabled(false);
    Chk_AutoTax->setEnabled(true);
    // The invoice decides here, not the option that clearEditor applied: with tax above zero the
    // box is ticked, and a blank or unreadable amount counts as zero. valuesOf asks this box
    // whether to calculate tax for a line.
    Chk_AutoTax->setChecked(Cx_Tax->currency().value_or(Currency()) > Currency());
    GvKala->setFocus();
}

void TFEditBill::markChanged()
{
    ChangeDetail = true;
}

// ---- line editing -------------------------------------------------------------------------------

void TFEditBill::prepareDialog(TFSelectKala& d)
{
    // The party fields come from showParty, so an invoice must have been shown before a line
    // dialog is prepared.
    d.TarafeFactorAccCode = AccCode;
    d.TarafeFactorCode = TarafCode;
    d.GroupID = GroupId;
    // The edited invoice's state, from this document, for this dialog and its tracking windows.
    d.context.S_F_K = m_info.sfKind;
    // toInt() turns a blank or non-numeric slip number into 0.
    d.context.EditedBill = {true, m_info.billState, m_loaded.ghabzNumber.toInt(), m_copyId};
    // The kind is also written to the shared module when that exists, and it stays there after the
    // dialog closes.
    if (app::FDM1)
        app::FDM1->S_F_K = static_cast<app::SF_kind>(int(m_info.sfKind));
    d.cxHeader1[0]->setText(QStringLiteral("F3   ") + m_info.historyAll);
    d.cxHeader1[1]->setText(QStringLiteral("F2  ") + m_info.historyParty + Label12->text());
    const bool hideDiscount = Ed_Bill_Kind == Type_EBill::TEB_BFO ||
                              Ed_Bill_Kind == Type_EBill::TEB_BKH ||
                              (Ed_Bill_Kind == Type_EBill::TEB_FO &&
                               app::AppName.compare(u"Morvane", Qt::CaseInsensitive) == 0);
    // Only the controls are hidden. valuesOf still reads d.discount(), so what setLine put there
    // remains part of the line.
    if (hideDiscount) {
        d.P_Takhfif->setVisible(false);
        d.cxTakhfif->setVisible(false);
    }
}

// stockShown is separate from g.stock because an edited line may count its own quantity as
// available. The database is read when a unit cost is needed, so callers keep this inside their
// try block.
void TFEditBill::fillFromGoods(TFSelectKala& d, const BillGoods& g, Quantity stockShown)
{
    d.Label16->setText(g.A_Code);
    const int i = cxLookupAnbar->findData(g.A_Code);
    // A warehouse that is not in the chooser is shown by its code instead of its name.
    d.Label17->setText(i > 0 ? cxLookupAnbar->itemText(i) : g.A_Code);
    d.Label6->setText(g.K_Code);
    d.Label4->setText(g.K_Name);
    d.cxMojodi->setText(stockShown.toString());
    d.SKala_InBox = g.nuInBox;
    d.SKala_Packing = Packing::SP_Kala;
    // With the option set to LI, in whatever case or spacing, the two last-price boxes show list
    // prices. Cx_FOPrice below shows the list sale price either way.
    const bool list = app::Opt.Fo_DefPriceList.trimmed().toUpper() == u"LI";
    d.PLastKharid->setText(billMoney(list ? g.listKh : g.lastKharid));
    d.PLastForosh->setText(billMoney(list ? g.listFo : g.lastForosh));
    // The unit cost is worked out only for a sale with profit calculation turned on; otherwise the
    // box shows zero.
    d.Ed_BahayeTamamShode->setText(
        billMoney(Ed_Bill_Kind == Type_EBill::TEB_FO && app::Opt.CalcProfitOnFO
                      ? app::KalaUnitCost(m_c, g.K_Code, Quantity::fromWhole(1))
                      : Currency()));
    d.Cx_RePrice->setText(billMoney(g.listRe));
    d.Cx_Fo2Price->setText(billMoney(g.fo2));
    d.Cx_FOPrice->setText(billMoney(g.listFo));
    d.modelBar = g.model;
    d.expBar = g.exp;
    d.serialBar = g.serial;
    d.KalaHasDimension = g.dimension;
    d.thickness = g.thickness;
    d.pointFlag = g.point;
    d.Correct_Selected_Model = d.Correct_Selected_Exp = d.Correct_Selected_Serial = true;
}

// Turns the dialog's input into the values to be written. `ok` stays false until everything has
// been worked out, and a caller must not write the result while it is false. A failed packing
// conversion has shown its message by then; a database error is thrown.
BillLineValues TFEditBill::valuesOf(const TFSelectKala& d, bool& ok)
{
    BillLineValues v;
    ok = false;
    // The typed quantity is converted according to packing and box size. qty1 and qty2 are stored
    // in the line, while calc is the quantity that profit and tax are based on.
    const std::optional<PackedQuantity> q =
        PackedQuantities(d.SKala_Packing, d.quantity(), d.SKala_InBox);
    if (!q) {
        ShowInfoMessage(BillTexts::PackingError);
        return v;
    }
    v.A_Code = d.Label16->text();
    v.K_Code = d.Label6->text();
    v.desc = d.KalaDesc->text();
    v.qty1 = q->qty1;
    v.qty2 = q->qty2;
    v.price = d.unitPrice();
    v.takhfif = d.discount();
    // The names cross over on purpose of storage: a line's width holds the dialog's length and its
    // height holds the dialog's width. Swapping them here would put the values under the wrong
    // captions in the grid.
    v.width = d.length();
    v.height = d.width();
    v.num = d.count();
    v.tracked = d.modelBar || d.expBar || d.serialBar;
    v.profit = RowProfit(m_c, Ed_Bill_Kind, v.K_Code, v.takhfif, invoiceDate(), v.price, q->calc);
    // With the box unticked, tax and duty keep the initial values of a new BillLineValues.
    if (Chk_AutoTax->isChecked())
        app::KalaTaxAmounts(m_c, v.K_Code, q->calc, v.price, v.takhfif, v.tax, v.duty);
    ok = true;
    return v;
}

void TFEditBill::AddGoods()
{
    if (!editing() || !requireWarehouse())
        return;
    const QString code = pickGoods(warehouse());
    if (!code.isEmpty())
        AddGoodsCode(code);
    GvKala->setFocus();
}

// Adds one goods item from the chosen warehouse, or changes the line that already has it when the
// repeat policy leads there. Database reads come first, then the dialog, then at most one write,
// so cancelling the dialog leaves the copy as it was. A code that is not found in the warehouse
// ends the command without a message.
void TFEditBill::AddGoodsCode(const QString& K_Code)
{
    if (!editing() || !requireWarehouse())
        return;
    std::optional<BillGoods> g;
    std::optional<ExistingLine> existing;
    const RepeatPolicy policy = RepeatPolicyOf(app::Opt.SysActionOnRepeatKala);
    try {
        g = FindBillGoods(m_c, warehouse(), K_Code);
        if (!g)
            return;
        // An existing line is searched for only when the policy cares about repeats; under Allow
        // `existing` stays empty and the later choice sees no repeat.
        if (policy != RepeatPolicy::Allow)
            existing = FindCopyLine(m_c, m_copyId, g->A_Code, g->K_Code);
    } catch (const std::exception& e) {
        showDbError(e);
        return;
    }
    TFSelectKala d(this, m_c);
    prepareDialog(d);
    RepeatKala = true;
    ValueOfFormul = Currency();
    Currency price;
    try {
        // The customer price applies to a sale with a business kind above 0 and a party that
        // belongs to a group. Otherwise ValueOfFormul stays zero when it is handed to
        // DefaultLinePrice.
        if (Ed_Bill_Kind == Type_EBill::TEB_FO && app::Installation.BusinessKind > 0 &&
            GroupId != 0)
            ValueOfFormul = app::PriceForCustomer(m_c, TarafCode, g->K_Code);
        fillFromGoods(d, *g, g->stock);
        price = DefaultLinePrice(m_c, Ed_Bill_Kind, *g, AccCode, ValueOfFormul);
    } catch (const std::exception& e) {
        showDbError(e);
        return;
    }
    d.TmpFactorId = m_copyId;
    d.RecordId = 0;
    // The question is passed as a function, so RepeatChoiceOf decides whether the user is asked at
    // all.
    const RepeatChoice choice = RepeatChoiceOf(policy, existing.has_value(), [] {
        return ShowQuestionMessage(BillTexts::RepeatAsk, mtWarning) == mrYes;
    });
    if (choice.showRefusal)
        ShowInfoMessage(BillTexts::RepeatRefused);
    RepeatKala = choice.repeat;
    // With an existing line the dialog opens on that line's numbers and row id; otherwise it opens
    // blank with the default price and a record id of 0.
    if (choice.loadExisting && existing) {
        d.RecordId = existing->rowId;
        d.setLine(existing->qty, existing->price, existing->takhfif, existing->width,
                  existing->height, existing->num, QString());
    } else {
        d.setLine({}, price, {}, {}, {}, {}, QString());
    }
    if (!runLineDialog(d))
        return;
    bool ok = false;
    BillLineValues v;
    try {
        v = valuesOf(d, ok);
        if (!ok)
            return;
        // The policy and the user's choice together decide between a new row, a change of the
        // existing one and no write. The last returns before markChanged, so it does not count as
        // unsaved work.
        switch (LineWriteOf(app::Opt.SysActionOnRepeatKala, RepeatKala)) {
        case LineWrite::Insert: {
            qint64 row = 0;
            // An answer of -1 is a failed insert, and 1 is the success that brings the row into
            // the grid. A row id above kMaxLinkedRowId brings a warning only; the row itself
            // remains in the copy.
            const int rv = InsertBillLine(m_c, m_copyId, v, row);
            if (rv == -1)
                ShowInfoMessage(BillTexts::InsertFailed);
            else if (row > kMaxLinkedRowId)
                ShowInfoMessage(BillTexts::RowIdTooLarge);
            qCInfo(lcInvoice).noquote()
                << "line added" << v.K_Code << "qty" << v.qty1.toString() << "price"
                << v.price.toString() << "discount" << v.takhfif.toString() << "row" << row;
            if (rv == 1)
                showCopyLine(row, true);
            break;
        }
        case LineWrite::Update: {
            const qint64 row = existing ? existing->rowId : d.RecordId;
            UpdateBillLine(m_c, m_copyId, row, v, true, false);
            qCInfo(lcInvoice).noquote() << "line changed" << v.K_Code << "qty" << v.qty1.toString();
            showCopyLine(row, false);
            break;
        }
        case LineWrite::Nothing:
            return;
        }
    } catch (const std::exception& e) {
        showDbError(e);
        // After an error the screen cannot know how far the write got, so the whole copy is read
        // again.
        refreshCopy();
        return;
    }
    markChanged();
}

// Edits the current line in the dialog. FindBillGoods is tried first; when it finds nothing, the
// dialog is filled from GetKalaRowInfo instead, with the dimensions left at zero. The empty `g`
// carries that distinction through to the update.
void TFEditBill::ChangeLine()
{
    const int r = GvKala->currentRow();
    if (!editing() || !m_lines->lineAt(r))
        return;
    // Taken by value because the grid's line may be replaced while this method still needs the old
    // values.
    const BillLine line = *m_lines->lineAt(r);
    if (warehouse() != line.A_Code) {
        const int i = cxLookupAnbar->findData(line.A_Code);
        // The chooser follows the line's warehouse and stays there afterwards, so the next added
        // goods item goes to that warehouse too.
        if (i >= 0)
            cxLookupAnbar->setCurrentIndex(i);
    }
    TFSelectKala d(this, m_c);
    prepareDialog(d);
    // Sales and purchase returns take goods out of stock; the other two kinds bring them in.
    const bool leaves = Ed_Bill_Kind == Type_EBill::TEB_FO || Ed_Bill_Kind == Type_EBill::TEB_BKH;
    std::optional<BillGoods> g;
    try {
        g = FindBillGoods(m_c, line.A_Code, line.K_Code);
        if (g) {
            // The stored invoice has already lowered the stock by its own quantity, which is
            // available again for this edit. With 3 left in stock and 5 issued by the invoice, the
            // dialog shows 8. Kinds that bring goods in add nothing. FID is used because the issue
            // belongs to the stored invoice, not to the copy.
            const Quantity own =
                leaves ? OwnIssuedQuantity(m_c, Ed_Bill_Kind, FID, line.A_Code, line.K_Code)
                       : Quantity();
            fillFromGoods(d, *g, g->stock + own);
            // Goods tracked by model, expiry or serial cannot be moved to another warehouse in
            // this dialog.
            if (g->model || g->exp || g->serial)
                d.Co_Anbar->setEnabled(false);
        } else {
            app::TKalaRowInfo info;
            if (!app::GetKalaRowInfo(m_c, line.A_Code, line.K_Code, QString(),
                                     invoiceKindOf(Ed_Bill_Kind), info))
                return;
            BillGoods fromInfo;
            fromInfo.A_Code = line.A_Code;
            fromInfo.K_Code = line.K_Code;
            fromInfo.K_Name = info.Name;
            fromInfo.nuInBox = info.NuInBox;
            fromInfo.lastKharid = fromInfo.listKh = info.LastPurchasePrice;
            fromInfo.lastForosh = fromInfo.listFo = info.LastSalePrice;
            fromInfo.thickness = info.Thickness;
            fromInfo.point = info.PointFlag;
            fromInfo.serial = info.SerialFlag;
            fromInfo.exp = info.ExpFlag;
            fromInfo.model = info.ModelFlag;
            fromInfo.dimension = info.HasDimension;
            // In the fallback the line's own quantity takes the place of the issued one: a stock
            // of 3 and a line of 5 show 8 for a kind that takes goods out.
            fillFromGoods(d, fromInfo, info.Stock + (leaves ? line.qty : Quantity()));
        }
    } catch (const std::exception& e) {
        showDbError(e);
        return;
    }
    // The line's own row: its tracking rows and dispatch notes are read by it.
    d.TmpFactorId = m_copyId;
    d.RecordId = line.rowId;
    d.setLine(line.qty, line.price, line.takhfif, g ? line.width : Quantity(),
              g ? line.height : Quantity(), g ? line.num : Quantity(), line.desc);
    if (!runLineDialog(d))
        return;
    // Marked before the write, so that a write which fails partway still leads to the question on
    // leaving.
    markChanged();
    try {
        bool ok = false;
        BillLineValues v = valuesOf(d, ok);
        if (!ok)
            return;
        if (!g)
            v.A_Code = line.A_Code;
        UpdateBillLine(m_c, m_copyId, line.rowId, v, g.has_value(), !g.has_value());
        qCInfo(lcInvoice).noquote() << "line changed" << v.K_Code << "row" << line.rowId << "qty"
                                    << v.qty1.toString() << "price" << v.price.toString();
        showCopyLine(line.rowId, false);
    } catch (const std::exception& e) {
        showDbError(e);
        // The row id is passed so that the user stays on the line that failed.
        refreshCopy(line.rowId);
    }
}

// The database uses the row id and the grid uses the index, so both are taken before the question
// is shown. The grid line is removed only after the delete went through; on an error the copy is
// read again and the line reappears if it is still stored.
void TFEditBill::DeleteLine()
{
    const int r = GvKala->currentRow();
    if (!editing() || !m_lines->lineAt(r))
        return;
    const qint64 row = m_lines->rowIdAt(r);
    if (ShowQuestionMessage(BillTexts::DeleteLineAsk, mtWarning) != mrYes)
        return;
    GvKala->setFocus();
    try {
        DeleteBillLine(m_c, m_copyId, row);
        qCInfo(lcInvoice).noquote() << "line deleted row" << row;
        dropCopyLine(r);
    } catch (const std::exception& e) {
        showDbError(e);
        refreshCopy();
    }
    markChanged();
}

// Works with and without a copy, so it checks for a line but not for edit mode. `which` is 0 for
// model, 1 for expiry and 2 for serial.
void TFEditBill::ShowLineDetail(int which)
{
    const int r = GvKala->currentRow();
    if (!m_lines->lineAt(r))
        return;
    const BillLine l = *m_lines->lineAt(r);
    try {
        const bool flag = which == 0   ? app::CheckModelFlag(m_c, l.K_Code, true)
                          : which == 1 ? app::CheckExpiryFlag(m_c, l.K_Code, true)
                                       : app::CheckSerialFlag(m_c, l.K_Code, true);
        // Goods without the requested kind of tracking have no details to show.
        if (!flag)
            return;
        TFSeletedKala_Detail d(app::MainForm ? static_cast<QWidget*>(app::MainForm) : this, m_c);
        d.LbKalaName->setText(l.K_Name);
        d.LbAnbarName->setText(l.A_Name);
        d.LbKalaQty->setText(l.qty.toString());
        // While editing, the tracking rows are those of the working copy and are found by its id.
        // For a stored invoice they hang on the warehouse slip instead.
        if (editing()) {
            d.SKD_FormKind = which == 0 ? SKD_TmpModel : which == 1 ? SKD_TmpExp : SKD_TmpSerial;
            d.ShowKalaDetail(l.rowId, m_copyId);
        } else {
            const bool leaves = m_info.goodsLeave;
            // goodsLeave chooses between dispatch and receipt, and `which` the kind of tracking:
            // true with 1 gives SKD_PerExp_Havaleh, false with 2 gives SKD_PerSerial_Resid.
            d.SKD_FormKind = leaves ? (which == 0   ? SKD_PerModel_Havaleh
                                       : which == 1 ? SKD_PerExp_Havaleh
                                                    : SKD_PerSerial_Havaleh)
                                    : (which == 0   ? SKD_PerModel_Resid
                                       : which == 1 ? SKD_PerExp_Resid
                                                    : SKD_PerSerial_Resid);
            // The slip is looked up by its number in the direction that fits the invoice, because
            // the viewer needs the slip's id. When none is found, 0 is passed.
            const std::optional<SlipHeader> slip =
                LoadSlip(m_c, leaves ? app::ED_Havaleh_Kala : app::ED_Resid_Kala,
                         m_loaded.ghabzNumber.toInt());
            d.ShowKalaDetail(l.rowId, slip ? slip->id : 0);
        }
        d.exec();
    } catch (const std::exception& e) {
        showDbError(e);
    }
}

// ---- baskets ------------------------------------------------------------------------------------

void TFEditBill::AddBasketFromPicker()
{
    // The warehouse is required before the picker opens, so the user does not choose a basket that
    // could not be placed. AddBasketToBill tests again because the letter keys call it directly.
    if (!editing() || !requireWarehouse())
        return;
    const std::optional<std::pair<qint64, Quantity>> picked = pickBasket();
    if (picked)
        AddBasketToBill(std::nullopt, picked->first, picked->second);
    GvKala->setFocus();
}

void TFEditBill::AddBasketToBill(std::optional<QChar> letter, std::optional<qint64> basketId,
                                 Quantity count)
{
    // Adds each row of a basket to the copy as a line of its own. A basket is named by its letter,
    // from Ctrl+Shift and a key, or by its id, from the picker; `count` is how many of the basket
    // are wanted. The rows are not one transaction here: an error ends the loop, and lines added
    // before it stay in the copy.
    if (!editing() || !requireWarehouse())
        return;
    bool missing = false;
    int added = 0;
    try {
        const QList<BasketRow> rows =
            BasketRows(m_c, letter || !basketId ? letter : std::nullopt, basketId);
        if (rows.isEmpty())
            return;
        // The flag of the first row speaks for the whole basket.
        const bool takhfifable = rows.first().takhfifable;
        // The rule depends on the invoice date alone, so one read before the loop serves all rows.
        const std::optional<RetailRule> rule = FindRetailDiscount(m_c, invoiceDate());
        for (const BasketRow& row : rows) {
            const std::optional<BillGoods> g =
                FindBasketGoods(m_c, warehouse(), row.K_Code.trimmed());
            // Goods not found for this warehouse are passed over, and one message after the loop
            // covers them all.
            if (!g) {
                missing = true;
                continue;
            }
            const Currency formula = app::Installation.BusinessKind > 0 && GroupId != 0
                                         ? app::PriceForCustomer(m_c, TarafCode, g->K_Code)
                                         : Currency();
            // A customer price above zero goes before the basket's price: 11,500 against 12,000
            // gives 11,500, while 0 against 12,000 gives 12,000.
            const Currency price = formula > Currency() ? formula : row.price;
            // All four conditions must hold for a discount: a rule for the date, its kind L, a
            // free kind other than 0, and a basket that allows discounts.
            const bool discounted = rule && rule->kindOfKala.trimmed().toUpper() == u"L" &&
                                    rule->freeKind != 0 && takhfifable;
            // Discount and tax are handed over as functions because both need a quantity that
            // BasketLine works out from the row, the count and the box size. The discount is
            // rounded to four decimals with ties to even, so 1.00005 becomes 1.0000 and 1.00015
            // becomes 1.0002.
            const BasketLineValues b = BasketLine(
                price, row.qty, count, g->nuInBox,
                [&](Quantity q) {
                    return discounted ? app::RetailDiscountOf(m_c, g->K_Code, price, q)
                                            .rounded(4, Rounding::HalfToEven)
                                      : Currency();
                },
                [&](Currency discount, Quantity q) {
                    app::TaxDuty t;
                    if (app::Opt.TaxIsActive)
                        app::KalaTaxAmounts(m_c, g->K_Code, q, price, discount, t.tax, t.duty);
                    return t;
                });
            BillLineValues v;
            v.A_Code = g->A_Code;
            v.K_Code = g->K_Code;
            v.qty1 = b.qty;
            v.qty2 = b.qty2;
            v.price = b.price;
            v.tax = b.tax;
            v.duty = b.duty;
            v.linkTracking = false;
            qint64 rowId = 0;
            const int rv = InsertBillLine(m_c, m_copyId, v, rowId);
            if (rv == -1)
                ShowInfoMessage(BillTexts::InsertFailed);
            else if (rowId > kMaxLinkedRowId)
                ShowInfoMessage(BillTexts::RowIdTooLarge);
            // Only rows that were really inserted are counted, so a basket with nothing placed
            // does not mark the invoice as changed.
            if (rv == 1) {
                ++added;
                showCopyLine(rowId, true);
            }
        }
    } catch (const std::exception& e) {
        showDbError(e);
    }
    qCInfo(lcInvoice).noquote() << "basket" << (letter ? QString(*letter) : QString())
                                << (basketId ? *basketId : 0) << "count" << count.toString()
                                << "rows" << added << "missing" << missing;
    // Outside the try block on purpose of the count: rows placed before an error still make the
    // copy unsaved work.
    if (added > 0)
        markChanged();
    if (missing)
        ShowInfoMessage(BillTexts::BasketMissing);
}

// ---- printing and leaving -----------------------------------------------------------------------

void TFEditBill::PrintBill()
{
    // In the editing state the print saves first; only the stored invoice prints here.
    if (editing() || !m_hasLoaded)
        return;
    // FID is the invoice on screen, not whatever the number box holds; typing another number has
    // already disabled the button. A null report ends the command.
    auto* r = openReport(m_info.reportBase);
    if (!r)
        return;
    r->setParamValue(QStringLiteral("Header"), QStringLiteral("NuFactor"), QString::number(FID));
    r->setVariable(QStringLiteral("azghablvisible"), QStringLiteral("False"));
    qCInfo(lcInvoice).noquote() << "print" << m_info.reportBase << FID;
    showReport();
}

void TFEditBill::Return()
{
    // Saving the copy goes through the correction, not built yet: Yes keeps the editor open on
    // the copy.
    leave(ChangeDetail, [this] { GvKala->setFocus(); });
}

// ---- keys ---------------------------------------------------------------------------------------

bool TFEditBill::eventFilter(QObject* watched, QEvent* e)
{
    // Sees the keys of the warehouse chooser and the grid through installed filters, and the
    // editor's own keys through keyPressEvent. What it does not use goes on to the base filter.
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        // Without a chosen warehouse Enter keeps its normal meaning in the chooser.
        if (watched == cxLookupAnbar && enter && !warehouse().isEmpty()) {
            GvKala->setFocus();
            return true;
        }
        // The mask removes the keypad and other flags, so the comparison below means exactly Ctrl
        // and Shift without Alt.
        const Qt::KeyboardModifiers m =
            k->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
        if (m == (Qt::ControlModifier | Qt::ShiftModifier) && editing()) {
            // Ctrl+Shift and a basket's letter: the key's letter, Latin or Persian.
            QChar ch = k->text().isEmpty() ? QChar() : k->text().at(0);
            // With Ctrl held, a key often gives no text or a control character, so the letter
            // comes from the key code instead. Ctrl+Shift+A may give 0x01, which is below 0x20;
            // its code 0x41 then yields A. Codes from 0x80 up to 0xfffe are taken as the character
            // itself, which covers Persian letters, while function and modifier keys lie above
            // that range and give no letter.
            if (ch.isNull() || ch.unicode() < 0x20) {
                const int key = k->key();
                ch = (key >= Qt::Key_A && key <= Qt::Key_Z) || (key > 0x7f && key < 0xffff)
                         ? QChar(key)
                         : QChar();
            }
            // A character that names no basket is not taken and can still reach the key map.
            if (const std::optional<QChar> letter = BasketLetterOf(ch)) {
                AddBasketToBill(letter, std::nullopt, Quantity::fromWhole(1));
                return true;
            }
        }
    }
    return DocumentEditor::eventFilter(watched, e);
}

// No filter is installed on the editor itself, so keys that arrive here are passed through the
// same method by hand; otherwise the basket letters would work only from the grid and the chooser.
void TFEditBill::keyPressEvent(QKeyEvent* e)
{
    if (eventFilter(this, e))
        return;
    DocumentEditor::keyPressEvent(e);
}

// ---- opening ------------------------------------------------------------------------------------

TFEditBill* OpenBillEditor(Type_EBill kind, int number, bool freeOpen)
{
    // Checks run before anything is built: the right to view, then the single-editor rule, then an
    // open company-year module. A failure in any of them answers nullptr, and the last one does so
    // without a message.
    if (!BillRights(app::UserAccess, kind).contains(app::FA_View)) {
        ShowInfoMessage(BillTexts::NoRight);
        return nullptr;
    }
    if (!MayOpenDocumentEditor(
            QStringLiteral("FEditBill"), freeOpen,
            [](QWidget* open) {
                auto* e = qobject_cast<TFEditBill*>(open);
                return e && e->unsaved();
            },
            BillTexts::EditorBusy))
        return nullptr;
    db::Connection* year = app::FDM1 ? &app::FDM1->MSConnection1 : nullptr;
    if (!year)
        return nullptr;
    auto* e =
        new TFEditBill(app::MainForm ? static_cast<QWidget*>(app::MainForm) : nullptr, *year, kind);
    // The editor deletes itself on closing, so the returned pointer must not be used after that.
    e->setAttribute(Qt::WA_DeleteOnClose);
    e->setWindowFlag(Qt::Window);
    if (app::MainForm)
        app::MainForm->ManageTheDisplayOfForms(e);
    // The number must be in the box before LoadByNumber reads it. Edit1Change is called outright
    // because textChanged does not fire when the text stays the same. Loading before show() lets
    // showEvent see a loaded invoice and leave the focus on the grid.
    e->Edit1->setText(QString::number(number));
    e->Edit1Change();
    e->LoadByNumber();
    e->SetFactorAccess();
    e->show();
    e->raise();
    e->activateWindow();
    return e;
}

} // namespace tavrik::documents::ui
