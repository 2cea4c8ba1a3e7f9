/*
 * Shows one issued service invoice, found by its number, and lets the user correct, cancel, print
 * or re-date it. Viewing reads the stored invoice; StartEdit has the server make a working copy,
 * and from then on line, tax, invoice discount and marketer changes are written to that copy at
 * once. After such a change the lines and header are read back, so the totals on screen are the
 * server's figures and are not summed here. Saving writes the remaining header boxes to the copy
 * and then has the invoice corrected from it. The copy's id, held in TmpID_Edit_FS and as text in
 * Label4, decides between viewing and editing, so the two must change together. m_settingHeader
 * silences the box signals while stored values are being filled in.
 */
#include "documents/ui/UEditBill_S.h"

#include "accounting/ui/UReviewActionSanad.h"
#include "accounting/ui/USelectTarafHesab.h"
#include "app/Access.h"
#include "app/AppGlobals.h"
#include "app/Options.h"
#include "app/UDM1.h"
#include "app/report/ReportSupport.h"
#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/SolarCalendar.h"
#include "common/TextRoutines.h"
#include "common/ui/WidgetFactory.h"
#include "documents/ui/USearchKalaS.h"
#include "documents/ui/USelectKalaS.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/station/ErrorLog.h"
#include "platform/station/StationValues.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>

namespace tavrik::documents::ui {

using app::LogFormError;

namespace {
Q_LOGGING_CATEGORY(lcService, "tavrik.documents.service", QtWarningMsg)

EditBillSKind g_nextKind = EditBillSKind::EBS_FO;

QString rials(Currency v)
{
    return RialsText(v);
}

// The column order is relied on elsewhere: loadServiceBill and applyTax hide duty and tax by their
// positions 2 and 3, and the constructor stretches column 0. A column inserted before them needs
// those numbers changed as well.
QList<LineColumn<ServiceLine>> serviceColumns()
{
    using C = LineColumn<ServiceLine>;
    return {C::of(QStringLiteral("شرح خدمات"), &ServiceLine::desc),
            C::money(QStringLiteral("جمع"), &ServiceLine::sumPrice),
            C::money(QStringLiteral("عوارض"), &ServiceLine::duty),
            C::money(QStringLiteral("ماليات"), &ServiceLine::tax),
            C::money(QStringLiteral("تخفيف"), &ServiceLine::takhfif),
            C::money(QStringLiteral("مبلغ"), &ServiceLine::price),
            C::of(QStringLiteral("واحد"), &ServiceLine::unit),
            C::quantity(QStringLiteral("تعداد"), &ServiceLine::qty),
            C::of(QStringLiteral("شرح"), &ServiceLine::note)};
}

// Reads an amount back from a box or a shown figure. Commas are taken out first, so "1,250,000"
// gives 1250000, and text that does not parse counts as zero. Callers therefore cannot tell an
// unreadable box from a real 0; discountPercentChanged needs that difference and parses for
// itself.
Currency parseMoney(const QString& t)
{
    return ParseCurrencyText(QString(t).remove(u',')).value_or(Currency());
}

// A figure the user can neither type in nor reach with Tab. Its text is also where the amount is
// kept: payableShown and the discount checks parse it back, so it must hold nothing but a number.
QLineEdit* figure(QWidget* p, const char* name)
{
    auto* e = new QLineEdit(p);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    e->setLayoutDirection(Qt::LeftToRight);
    e->setAlignment(Qt::AlignRight);
    return e;
}

QLabel* valueLabel(QWidget* p, const char* name)
{
    auto* l = new QLabel(p);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

} // namespace

// Leaves the kind for the next editor in a variable of this unit, to be picked up by
// TakeNextServiceEditorKind. A second call before the pick-up replaces the first.
void SetNextServiceEditorKind(EditBillSKind k)
{
    g_nextKind = k;
}

// Hands out the kind once and puts EBS_FO back, so a kind set for one window does not leak into
// the next. An opener that sets nothing gets EBS_FO.
EditBillSKind TakeNextServiceEditorKind()
{
    const EditBillSKind k = g_nextKind;
    g_nextKind = EditBillSKind::EBS_FO;
    return k;
}

// The kind is settled here for the window's whole life: it selects the document store passed to
// the base and the captions, texts and codes in m_info. The widgets are built first, then the
// lists are filled, then the signals and keys are connected, so filling the lists cannot set off a
// handler.
TFEditBill_S::TFEditBill_S(QWidget* owner, db::Connection& c, EditBillSKind kind)
    : DocumentEditor(owner, c, ServiceDocument(kind), lcService(), "FEditBill_S", "Edit1"),
      m_kind(kind), m_info(ServiceKind(kind))
{
    setWindowTitle(m_info.caption);
    auto* outer = new QVBoxLayout(this);

    // Header: number, navigation, date, voucher, note.
    auto* header = new QGridLayout();
    // Edit1 is the base's number box under this window's own name, not a second box. What the base
    // does to its number shows here, and number() reads the same text.
    Edit1 = m_number;
    Edit1->setMaximumWidth(160);
    auto* nav = new QHBoxLayout();
    for (QPushButton* b : {NavFirst, NavPrev, NavNext, NavLast})
        nav->addWidget(b);
    header->addLayout(nav, 0, 1);
    header->addWidget(new QLabel(QStringLiteral("شماره فاکتور :"), this), 1, 0);
    header->addWidget(Edit1, 1, 1);
    Label9 = valueLabel(this, "Label9");
    BtnChangeDate = tavrik::ui::MakeButton(this, "BtnChangeDate", QStringLiteral("..."), {},
                                           QStringLiteral("تعيير تاريخ فاکتور"),
                                           tavrik::ui::ButtonKeys::NoFocus);
    // There is no date to change before an invoice is loaded; loadServiceBill makes the button
    // visible.
    BtnChangeDate->setVisible(false);
    header->addWidget(new QLabel(QStringLiteral("تاريخ فاکتور :"), this), 1, 2);
    auto* dateRow = new QHBoxLayout();
    dateRow->addWidget(Label9);
    dateRow->addWidget(BtnChangeDate);
    header->addLayout(dateRow, 1, 3);
    Label23 = valueLabel(this, "Label23");
    BtnVoucherPrint = tavrik::ui::MakeButton(this, "BtnVoucherPrint", QStringLiteral("چاپ سند"), {},
                                             {}, tavrik::ui::ButtonKeys::NoFocus);
    header->addWidget(new QLabel(QStringLiteral("شماره سند :"), this), 1, 4);
    auto* voucherRow = new QHBoxLayout();
    voucherRow->addWidget(Label23);
    voucherRow->addWidget(BtnVoucherPrint);
    header->addLayout(voucherRow, 1, 5);
    cxTextEdit1 = new QLineEdit(this);
    cxTextEdit1->setObjectName(QStringLiteral("cxTextEdit1"));
    cxTextEdit1->setMaxLength(256);
    // The enabled state of this box is the memory of BtnNote's two steps: disabled means the next
    // press opens the note, enabled means it writes it.
    cxTextEdit1->setEnabled(false);
    BtnNote = tavrik::ui::MakeButton(this, "BtnNote", QStringLiteral("ثبت شرح"), {}, {},
                                     tavrik::ui::ButtonKeys::NoFocus);
    header->addWidget(new QLabel(QStringLiteral("شرح فاکتور :"), this), 2, 0);
    auto* noteRow = new QHBoxLayout();
    noteRow->addWidget(cxTextEdit1, 1);
    noteRow->addWidget(BtnNote);
    header->addLayout(noteRow, 2, 1, 1, 5);
    outer->addLayout(header);

    // Party and totals.
    auto* middle = new QHBoxLayout();
    auto* party = new QGroupBox(this);
    auto* pf = new QGridLayout(party);
    Label13 = valueLabel(this, "Label13");
    Label13->setText(m_info.partyCaption);
    Label12 = valueLabel(this, "Label12");
    Label11 = valueLabel(this, "Label11");
    Label27 = valueLabel(this, "Label27");
    Label19 = valueLabel(this, "Label19");
    Label32 = valueLabel(this, "Label32");
    Label14 = valueLabel(this, "Label14");
    Label14->setWordWrap(true);
    pf->addWidget(Label13, 0, 0, 1, 4);
    addCaptioned(pf, 1, 0,
                 {{QStringLiteral("نــــام :"), Label12}, {QStringLiteral("کد شرکت :"), Label11}});
    addCaptioned(pf, 2, 0,
                 {{QStringLiteral("کد حسابداري :"), Label27}, {QStringLiteral("تلفن :"), Label19}});
    addCaptioned(
        pf, 3, 0,
        {{QStringLiteral("مقدار اعتبار :"), Label32}, {QStringLiteral("آدرس :"), Label14}});
    middle->addWidget(party, 3);
    auto* totals = new QFormLayout();
    cxSumPrice = figure(this, "cxSumPrice");
    cxSumTakhfif = figure(this, "cxSumTakhfif");
    cxTotPrice = figure(this, "cxTotPrice");
    totals->addRow(QStringLiteral("جمع ناخالص"), cxSumPrice);
    totals->addRow(QStringLiteral("جمع تخفيف"), cxSumTakhfif);
    totals->addRow(QStringLiteral("قابل پرداخت"), cxTotPrice);
    middle->addLayout(totals, 2);
    outer->addLayout(middle);

    // Line commands.
    auto* lineCmds = new QHBoxLayout();
    BtnAdd = tavrik::ui::MakeButton(this, "BtnAdd", QStringLiteral("F2 =  اضافه کردن کالا"), {}, {},
                                    tavrik::ui::ButtonKeys::NoFocus);
    BtnDelLine = tavrik::ui::MakeButton(this, "BtnDelLine", QStringLiteral(" F3 = حذف کالا "), {},
                                        {}, tavrik::ui::ButtonKeys::NoFocus);
    BtnEditLine = tavrik::ui::MakeButton(this, "BtnEditLine", QStringLiteral("F4 = اصلاح کالا"), {},
                                         {}, tavrik::ui::ButtonKeys::NoFocus);
    for (QPushButton* b : {BtnAdd, BtnDelLine, BtnEditLine})
        lineCmds->addWidget(b);
    lineCmds->addStretch();
    outer->addLayout(lineCmds);

    // Pages.
    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    Pages->setFocusPolicy(Qt::NoFocus);
    m_lines = new LineTable<ServiceLine>(serviceColumns(), this);
    Tv_S = new LineTableView(this, "Tv_S", m_lines);
    Tv_S->setSortingEnabled(false);
    Tv_S->horizontalHeader()->setSectionsMovable(false);
    Tv_S->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    Tv_S->verticalHeader()->hide();
    Tv_S->setMinimumHeight(120);
    Pages->addTab(Tv_S, QStringLiteral("Ctrl+1 = مشاهده"));

    auto* details = new QWidget(this);
    auto* dl = new QGridLayout(details);
    GrpTakhfif = new QGroupBox(QStringLiteral("تخفيفات کلي فاكتور  (Shift+4)"), details);
    auto* tf = new QFormLayout(GrpTakhfif);
    // The percent takes decimals, while the amount box beside it is of the default number kind.
    // The percent itself is not stored; it serves to work out the amount.
    CxPersentTakhfif = tavrik::ui::MakeNumberBox(GrpTakhfif, "CxPersentTakhfif", false,
                                                 tavrik::ui::NumberValidator::Kind::Decimal);
    cxFactorTakhfif = tavrik::ui::MakeNumberBox(GrpTakhfif, "cxFactorTakhfif");
    tf->addRow(QStringLiteral("درصد :"), CxPersentTakhfif);
    tf->addRow(QStringLiteral("مبلغ :"), cxFactorTakhfif);
    GrpTax = new QGroupBox(QStringLiteral(" ماليات (Shift+6)"), details);
    auto* xf = new QFormLayout(GrpTax);
    Cx_Tax = figure(GrpTax, "Cx_Tax");
    Chk_AutoCalcTax = new QCheckBox(QStringLiteral(":اعمال ماليات بر ارزش افزوده"), GrpTax);
    Chk_AutoCalcTax->setObjectName(QStringLiteral("Chk_AutoCalcTax"));
    xf->addRow(QStringLiteral("مبلغ ماليات :"), Cx_Tax);
    xf->addRow(Chk_AutoCalcTax);
    GrpRef = new QGroupBox(QStringLiteral(" مشخصات فاکتور مرجع  (Shift+3)"), details);
    auto* rf = new QFormLayout(GrpRef);
    cx_RefNu = new QLineEdit(GrpRef);
    cx_RefNu->setObjectName(QStringLiteral("cx_RefNu"));
    cx_RefNu->setMaxLength(30);
    Cx_RefDate = new QLineEdit(GrpRef);
    Cx_RefDate->setObjectName(QStringLiteral("Cx_RefDate"));
    Cx_RefDate->setInputMask(QStringLiteral("9999/99/00;0"));
    Cx_RefDate->setLayoutDirection(Qt::LeftToRight);
    cx_RefNote = new QLineEdit(GrpRef);
    cx_RefNote->setObjectName(QStringLiteral("cx_RefNote"));
    cx_RefNote->setMaxLength(200);
    BtnRef = tavrik::ui::MakeButton(GrpRef, "BtnRef", QStringLiteral("ثبت مرجع"), {}, {},
                                    tavrik::ui::ButtonKeys::NoFocus);
    rf->addRow(QStringLiteral("شماره :"), cx_RefNu);
    rf->addRow(QStringLiteral("تاريخ :"), Cx_RefDate);
    rf->addRow(QStringLiteral("شرح :"), cx_RefNote);
    rf->addRow(BtnRef);
    GrpMarket = new QGroupBox(QStringLiteral("درصد پورسانت پرسنل(Shift+5)"), details);
    auto* mf = new QFormLayout(GrpMarket);
    Co_MarketMan = new QComboBox(GrpMarket);
    Co_MarketMan->setObjectName(QStringLiteral("Co_MarketMan"));
    RzSpinEdit2 = tavrik::ui::MakeNumberBox(GrpMarket, "RzSpinEdit2", false,
                                            tavrik::ui::NumberValidator::Kind::Decimal);
    BtnCalcPorsant = tavrik::ui::MakeButton(GrpMarket, "BtnCalcPorsant",
                                            QStringLiteral("محاسبه مبلغ از روي درصد"));
    Cx_PorsantPrice = tavrik::ui::MakeNumberBox(GrpMarket, "Cx_PorsantPrice");
    Cx_MarketManDesc = new QLineEdit(GrpMarket);
    Cx_MarketManDesc->setObjectName(QStringLiteral("Cx_MarketManDesc"));
    Cx_MarketManDesc->setMaxLength(260);
    mf->addRow(QStringLiteral("نام پرسنل :"), Co_MarketMan);
    mf->addRow(QStringLiteral("درصد :"), RzSpinEdit2);
    mf->addRow(BtnCalcPorsant);
    mf->addRow(QStringLiteral("مبلغ پورسانت :"), Cx_PorsantPrice);
    mf->addRow(QStringLiteral("شرح :"), Cx_MarketManDesc);
    cxDesc = new QPlainTextEdit(details);
    cxDesc->setObjectName(QStringLiteral("cxDesc"));
    cxDesc->setTabChangesFocus(true);
    // Room for three lines of text plus 12 pixels for the frame and margins: with a line spacing
    // of 16 the box is 3 * 16 + 12 = 60 pixels high.
    cxDesc->setFixedHeight(3 * cxDesc->fontMetrics().lineSpacing() + 12);
    dl->addWidget(GrpTakhfif, 0, 0);
    dl->addWidget(GrpTax, 0, 1);
    dl->addWidget(GrpRef, 1, 0);
    dl->addWidget(GrpMarket, 1, 1);
    dl->addWidget(new QLabel(QStringLiteral("توضيحات :"), details), 2, 0);
    dl->addWidget(cxDesc, 3, 0, 1, 2);
    // The details scroll, so that the window fits the frame of a small screen.
    auto* detailsScroll = new QScrollArea(this);
    detailsScroll->setObjectName(QStringLiteral("DetailsScroll"));
    detailsScroll->setWidgetResizable(true);
    detailsScroll->setFrameShape(QFrame::NoFrame);
    detailsScroll->setWidget(details);
    Pages->addTab(detailsScroll, QStringLiteral("Ctrl+2 = جزئيات"));
    outer->addWidget(Pages, 1);

    // Lower panel.
    LowerPanel = new QStackedWidget(this);
    auto* lower = new QWidget(LowerPanel);
    auto* ll = new QHBoxLayout(lower);
    cxTextEdit2 = new QLineEdit(lower);
    cxTextEdit2->setObjectName(QStringLiteral("cxTextEdit2"));
    Label16 = valueLabel(lower, "Label16");
    Label4 = valueLabel(lower, "Label4");
    LookupMH = new QComboBox(lower);
    LookupMH->setObjectName(QStringLiteral("LookupMH"));
    // The cost centre can be chosen during an edit; setEditingControls enables it. The value goes
    // to the server with the final correction, not when it is picked.
    LookupMH->setEnabled(false);
    ll->addWidget(new QLabel(QStringLiteral("جستجوي کالا :"), lower));
    ll->addWidget(cxTextEdit2, 2);
    ll->addWidget(new QLabel(QStringLiteral("تعداد اقلام :"), lower));
    ll->addWidget(Label16);
    ll->addWidget(new QLabel(QStringLiteral("سري فاکتور :"), lower));
    ll->addWidget(Label4);
    ll->addWidget(new QLabel(QStringLiteral("انتخاب مرکز هزینه : "), lower));
    ll->addWidget(LookupMH, 1);
    LowerPanel->addWidget(lower);
    LowerPanel->addWidget(new QWidget(LowerPanel));
    outer->addWidget(LowerPanel);

    // Commands.
    auto* cmds = new QHBoxLayout();
    dxButton3 = tavrik::ui::MakeButton(this, "dxButton3", QStringLiteral("اصلاح   Insert"), {}, {},
                                       tavrik::ui::ButtonKeys::NoFocus);
    BtnCancel = tavrik::ui::MakeButton(this, "BtnCancel", QStringLiteral("ابطال    Del"), {}, {},
                                       tavrik::ui::ButtonKeys::NoFocus);
    BtnSave = tavrik::ui::MakeButton(this, "BtnSave", QStringLiteral("ذخيره  Ctrl+S"), {}, {},
                                     tavrik::ui::ButtonKeys::NoFocus);
    BtnPrint = tavrik::ui::MakeButton(this, "BtnPrint", QStringLiteral("چاپ  Ctrl+P"), {}, {},
                                      tavrik::ui::ButtonKeys::NoFocus);
    BtnReturn = tavrik::ui::MakeButton(this, "BtnReturn", QStringLiteral("بازگشت   Esc"), {}, {},
                                       tavrik::ui::ButtonKeys::NoFocus);
    for (QPushButton* b : {dxButton3, BtnCancel, BtnSave, BtnPrint, BtnReturn})
        cmds->addWidget(b);
    cmds->addStretch();
    outer->addLayout(cmds);

    // The two dialogs are run through replaceable functions that answer whether the user accepted.
    // A caller that puts in its own function can fill the dialog without a modal loop.
    runPicker = [](TFSearchKalaS& p) { return p.exec() == QDialog::Accepted; };
    runLineDialog = [](TFSelectKalaS& d) { return d.exec() == QDialog::Accepted; };

    // The marketers and the cost centres.
    Co_MarketMan->addItem(QString(), QString());
    // The blank first row stands for no choice. findData gives -1 for a code that is not in the
    // list, for instance a marketer who is no longer active, and the max(0, ...) at the places of
    // use turns that into this row.
    LookupMH->addItem(QString(), QString());
    // A failed read is logged and the window still opens, with whatever rows were read before the
    // error. An invoice can then be viewed, but its marketer or cost centre may show as blank.
    try {
        db::Query m(c,
                    QStringLiteral("SELECT P_Code, P_Name FROM Personnel WHERE P_IsActice = 1 AND "
                                   "P_IsMarketMan = 1 ORDER BY P_Name"));
        m.exec();
        // The name is what the user sees and the trimmed code is the item's data. Loading finds
        // the row by that code, and writeMarketer sends it back, so both sides depend on it having
        // no padding.
        while (m.next())
            Co_MarketMan->addItem(m.at(1).toString(), m.at(0).toString().trimmed());
        db::Query e(
            c, QStringLiteral("SELECT ExC_Code, ExC_Name FROM ExpenseCenter ORDER BY ExC_Code"));
        e.exec();
        while (e.next())
            LookupMH->addItem(e.at(1).toString(), e.at(0).toString().trimmed());
    } catch (const db::DbError& e) {
        LogFormError(objectName(), e);
    }

    // textEdited comes from typing and not from setText, so a number written by code does not pass
    // through this connection.
    connect(Edit1, &QLineEdit::textEdited, this, [this] { Edit1Change(); });
    connect(BtnChangeDate, &QPushButton::clicked, this, &TFEditBill_S::ChangeDate);
    connect(BtnVoucherPrint, &QPushButton::clicked, this, &TFEditBill_S::PrintVoucher);
    connect(BtnNote, &QPushButton::clicked, this, &TFEditBill_S::UpdateServiceBillNote);
    connect(BtnRef, &QPushButton::clicked, this, &TFEditBill_S::UpdateServiceBillReference);
    connect(BtnAdd, &QPushButton::clicked, this, &TFEditBill_S::AddLine);
    connect(BtnDelLine, &QPushButton::clicked, this, &TFEditBill_S::DeleteLine);
    connect(BtnEditLine, &QPushButton::clicked, this, &TFEditBill_S::ChangeLine);
    connect(dxButton3, &QPushButton::clicked, this, &TFEditBill_S::StartEdit);
    connect(BtnCancel, &QPushButton::clicked, this, &TFEditBill_S::CancelInvoice);
    connect(BtnSave, &QPushButton::clicked, this, [this] { SaveEditedServiceBill(false); });
    // The same button has two meanings: with a copy open it saves and then prints, otherwise it
    // prints the stored invoice. StartEdit changes its caption to match.
    connect(BtnPrint, &QPushButton::clicked, this, [this] {
        if (editing())
            SaveEditedServiceBill(true);
        else
            PrintServiceBill();
    });
    connect(BtnReturn, &QPushButton::clicked, this, &TFEditBill_S::Return);
    // The flag keeps a tick set by clearEditor from reaching applyTax. StartEdit sets the tick
    // without the flag, because there the call is wanted.
    connect(Chk_AutoCalcTax, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_settingHeader)
            applyTax(on);
    });
    // textChanged also fires for setText, and that is needed: the amount worked out from the
    // percent reaches the server through this connection. The price is that code filling the box
    // with stored values must raise m_settingHeader first.
    connect(cxFactorTakhfif, &QLineEdit::textChanged, this, [this] { discountAmountChanged(); });
    connect(CxPersentTakhfif, &QLineEdit::textChanged, this, [this] { discountPercentChanged(); });
    connect(BtnCalcPorsant, &QPushButton::clicked, this, &TFEditBill_S::calcCommission);
    // Here textEdited is used, so filling the box from the invoice writes nothing back. Code that
    // sets the commission and wants it stored has to call writeMarketer itself, as calcCommission
    // does.
    connect(Cx_PorsantPrice, &QLineEdit::textEdited, this, [this] { writeMarketer(); });
    // A marketer chosen before there is a commission is not written yet. It goes along when the
    // amount is entered, since writeMarketer sends name, amount and description together. The
    // description box below follows the same rule.
    connect(Co_MarketMan, &QComboBox::activated, this, [this] {
        if (parseMoney(Cx_PorsantPrice->text()).scaled() > 0)
            writeMarketer();
    });
    connect(Cx_MarketManDesc, &QLineEdit::textEdited, this, [this] {
        if (parseMoney(Cx_PorsantPrice->text()).scaled() > 0)
            writeMarketer();
    });
    // The line commands depend on the page, so they are worked out again at each switch. On the
    // details page they are off, and F2, F3 and F4 stop with them because their methods test the
    // buttons.
    connect(Pages, &QTabWidget::currentChanged, this, [this](int page) {
        LowerPanel->setCurrentIndex(page == 0 ? 0 : 1);
        setLineCommands();
    });
    connect(Tv_S, &LineTableView::cellDoubleClicked, this, [this] {
        if (editing())
            ChangeLine();
    });
    for (QWidget* w :
         {static_cast<QWidget*>(cxTextEdit2), static_cast<QWidget*>(Tv_S),
          static_cast<QWidget*>(CxPersentTakhfif), static_cast<QWidget*>(cxFactorTakhfif),
          static_cast<QWidget*>(Cx_RefDate), static_cast<QWidget*>(Cx_PorsantPrice),
          static_cast<QWidget*>(RzSpinEdit2), static_cast<QWidget*>(Cx_MarketManDesc),
          static_cast<QWidget*>(Label12), static_cast<QWidget*>(Label23)})
        w->installEventFilter(this);
    Label12->setAttribute(Qt::WA_Hover);
    // The voucher number reads as a link under the mouse; a double click (or F7) opens the
    // articles the invoice posted.
    Label23->setAttribute(Qt::WA_Hover);
    Label23->setStyleSheet(QStringLiteral(
        "QLabel:hover { color: blue; font-weight: bold; text-decoration: underline; }"));
    Label23->setToolTip(QStringLiteral("F7"));
    // The keys, from the window and from every box (see eventFilter).
    mapKey(Qt::Key_F2, kAnyModifiers, [this] { AddLine(); });
    mapKey(Qt::Key_F3, kAnyModifiers, [this] { DeleteLine(); });
    mapKey(Qt::Key_F4, kAnyModifiers, [this] { ChangeLine(); });
    mapKey(Qt::Key_Insert, kAnyModifiers, [this] { StartEdit(); });
    // The keyboard's way to what a double click on the party's name does, and on the voucher
    // number.
    mapKey(Qt::Key_F6, kAnyModifiers, [this] { ChangeParty(); });
    mapKey(Qt::Key_F7, kAnyModifiers, [this] { ShowVoucherArticles(); });
    mapKey(Qt::Key_Delete, kAnyModifiers, [this] { CancelInvoice(); });
    mapKey(Qt::Key_Escape, kAnyModifiers, [this] { Return(); });
    mapKey(Qt::Key_S, Qt::ControlModifier, [this] { SaveEditedServiceBill(false); });
    mapKey(Qt::Key_P, Qt::ControlModifier, BtnPrint);
    mapKey(Qt::Key_1, Qt::ControlModifier, [this] {
        Pages->setCurrentIndex(0);
        Tv_S->setFocus();
    });
    mapKey(Qt::Key_2, Qt::ControlModifier, [this] { Pages->setCurrentIndex(1); });
    // The first call locks the commands, the second writes the starting values. The sum box is
    // still empty at this point, so clearEditor finds no earlier totals and leaves Print locked.
    Edit1Change();
    clearEditor();
    qCInfo(lcService).noquote() << "editor kind" << m_info.fsKind;
}

// True from the moment StartEdit shows the copy's id until clearEditor or a successful save
// empties the label. Handlers that write to the copy ask this first, so the label must not be
// filled for any other purpose.
bool TFEditBill_S::editing() const
{
    return !Label4->text().isEmpty();
}

// Gives 0 when the box holds no readable number, which acceptNumber then refuses as not positive.
// During an edit the box is read-only, so this stays the number of the invoice being corrected.
int TFEditBill_S::number() const
{
    return int(ParseIntegerText(Edit1->text().trimmed()).value_or(0));
}

// The payable as last received from the server, parsed from the figure on screen. Reading it
// before and after a refresh is how the editor notices that a change altered the invoice.
Currency TFEditBill_S::payableShown() const
{
    return parseMoney(cxTotPrice->text());
}

// Rights are applied at each showing and not in the constructor, so the groups follow the rights
// in force at that time. The number box takes the focus only when no copy is open, as it is
// read-only during an edit.
void TFEditBill_S::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (!editing())
        Edit1->setFocus();
    SetFactorAccess();
}

// Hides the parts of the details page this user may not see, with separate rights for sale and for
// the other kind. The commission group follows the installation instead of a right, and appears
// for sales alone. keyPressEvent tests the same visibility, so a hidden group cannot be reached by
// its key either.
void TFEditBill_S::SetFactorAccess()
{
    const app::TAccess& a = app::UserAccess;
    const bool sale = m_kind == EditBillSKind::EBS_FO;
    GrpMarket->setVisible(sale && app::Installation.BusinessKind >= 1);
    GrpTakhfif->setVisible(sale ? a.User_CanSeeTakhfifKolli_InFoS
                                : a.User_CanSeeTakhfifKolli_InKhS);
    GrpTax->setVisible(sale ? a.User_CanSeeTax_InFoS : a.User_CanSeeTax_InKhS);
    GrpRef->setVisible(sale ? a.User_CanSeeSource_InFoS : a.User_CanSeeSource_InKhS);
}

// Puts the window in the state for a number that is typed but not loaded: first page, commands
// off, reference closed. Without this, Edit or Cancel could act on the new number while the old
// invoice is still on screen. StartEdit uses it too, as a common starting point before it opens
// what editing needs.
void TFEditBill_S::Edit1Change()
{
    Pages->setCurrentIndex(0);
    CxPersentTakhfif->setEnabled(false);
    cxFactorTakhfif->setEnabled(false);
    Chk_AutoCalcTax->setEnabled(false);
    for (QPushButton* b :
         {BtnAdd, BtnDelLine, BtnEditLine, BtnPrint, BtnCancel, dxButton3, BtnSave})
        b->setEnabled(false);
    for (QLineEdit* e : {cx_RefNu, Cx_RefDate, cx_RefNote})
        e->setReadOnly(true);
    BtnRef->setEnabled(false);
    BtnRef->setText(QStringLiteral("ثبت مرجع"));
    BtnNote->setText(QStringLiteral("ثبت شرح"));
}

// Empties the window. Label4 goes first, so editing() is already false when the boxes below change
// and their handlers have no copy to write to.
void TFEditBill_S::clearEditor()
{
    Label4->clear();
    TmpID_Edit_FS = 0;
    m_lines->clear();
    for (QLabel* l :
         {Label9, Label23, Label16, Label12, Label19, Label14, Label27, Label32, Label11})
        l->clear();
    // Setting the discount and the tax tick fires their signals; the flag keeps those from being
    // taken for the user's changes. It must come down again before the method ends, or later
    // typing would be ignored.
    m_settingHeader = true;
    cxFactorTakhfif->setText(QStringLiteral("0"));
    CxPersentTakhfif->setText(QStringLiteral("0"));
    Chk_AutoCalcTax->setChecked(app::Opt.TaxIsActive);
    m_settingHeader = false;
    const bool hadTotals = !parseMoney(cxSumPrice->text()).isZero();
    setTotals({}, {}, {}, {});
    BtnSave->setEnabled(false);
    if (hadTotals)
        BtnPrint->setEnabled(true);
    BtnRef->setEnabled(!Label12->text().isEmpty());
    m_hasLoaded = false;
}

// Writes the four figures together so that they belong to one reading. The payable is passed in
// and not derived here; each caller supplies what its header says.
void TFEditBill_S::setTotals(Currency gross, Currency discounts, Currency tax, Currency payable)
{
    cxSumPrice->setText(rials(gross));
    cxSumTakhfif->setText(rials(discounts));
    Cx_Tax->setText(rials(tax));
    cxTotPrice->setText(rials(payable));
}

// A read-only number box means a copy is open, and loading another invoice over it would leave the
// screen and the copy telling of different invoices. So the key does nothing then.
void TFEditBill_S::LoadByNumber()
{
    if (Edit1->isReadOnly())
        return;
    Pages->setCurrentIndex(0);
    lookUpTypedNumber();
}

bool TFEditBill_S::acceptNumber(int number)
{
    if (number <= 0)
        ShowInfoMessage(ServiceTexts::NotPositive);
    return number > 0;
}

// Answers whether the header was found. Errors in reading the party or the lines are shown further
// down and still count as found, so they do not bring up the not-found message.
bool TFEditBill_S::loadStored(int number)
{
    const std::optional<ServiceInvoiceHeader> h = LoadServiceInvoice(m_c, number, m_kind);
    if (h)
        loadServiceBill(*h);
    return h.has_value();
}

// The whole number is selected after the window is emptied, so the next digit typed replaces the
// wrong number.
void TFEditBill_S::notFound(int number)
{
    qCInfo(lcService).noquote() << "not found" << number << "kind" << m_info.fsKind;
    ShowInfoMessage(m_info.notFoundWord + ServiceTexts::NotFoundTail);
    clearEditor();
    Edit1->setFocus();
    Edit1->selectAll();
}

// Fills the window from a stored header and opens the viewing commands. showParty has to come
// before the end, because the note and reference buttons are enabled by whether it put a name in
// Label12.
void TFEditBill_S::loadServiceBill(const ServiceInvoiceHeader& h)
{
    m_loaded = h;
    m_hasLoaded = true;
    showParty(h.account);
    // The header.
    m_settingHeader = true;
    // The values are compared, not the texts, so "1,000" and "1000" count as equal and the box is
    // left alone.
    if (parseMoney(cxFactorTakhfif->text()) != h.takhfif)
        cxFactorTakhfif->setText(h.takhfif.toFixed(0));
    m_settingHeader = false;
    // The discount shown is the lines' discounts and the invoice's own together: lines with 30,000
    // and an invoice discount of 20,000 show 50,000, while the discount box shows just the 20,000.
    setTotals(h.sumPrice, h.kTakhfif + h.takhfif, h.sumTax, h.payable());
    // The two columns are hidden on an invoice without tax. The test looks at the invoice's total,
    // so one taxed line is enough to show them for all lines.
    const bool taxed = h.sumTax.scaled() > 0;
    Tv_S->setColumnHidden(2, !taxed);
    Tv_S->setColumnHidden(3, !taxed);
    cxTextEdit1->setText(h.note);
    cxDesc->setPlainText(h.desc);
    Label23->setText(QString::number(h.voucherNumber));
    Label9->setText(DateTimeToSolarText(h.date));
    LookupMH->setCurrentIndex(std::max(0, LookupMH->findData(h.expenseCenter)));
    // The link id, not the invoice number, leads to the voucher articles and to the reference
    // fields, and the voucher print needs it too. It must therefore be renewed with each load.
    SelectedFactorSLinkID = h.linkId;
    cx_RefNu->setText(h.refNu);
    Cx_RefDate->setText(h.refDate);
    cx_RefNote->setText(h.refNote);
    if (m_kind == EditBillSKind::EBS_FO) {
        Co_MarketMan->setCurrentIndex(std::max(0, Co_MarketMan->findData(h.marketCode)));
        Cx_PorsantPrice->setText(h.marketPrice.toFixed(0));
        Cx_MarketManDesc->setText(h.marketDesc);
    }
    // If the lines cannot be read the error is shown and the header stays. The commands below are
    // still enabled, and the grid keeps what it had.
    try {
        showLines(IssuedServiceLines(m_c, h.number, m_kind));
    } catch (const std::exception& e) {
        showDbError(e);
    }
    Tv_S->setFocus();
    BtnPrint->setEnabled(true);
    BtnCancel->setEnabled(true);
    dxButton3->setEnabled(true);
    BtnSave->setEnabled(false);
    BtnChangeDate->setVisible(true);
    BtnNote->setEnabled(!Label12->text().isEmpty());
    BtnRef->setEnabled(!Label12->text().isEmpty());
    qCInfo(lcService).noquote() << "loaded" << h.number << "kind" << m_info.fsKind << "lines"
                                << m_lines->lines().size() << "payable" << h.payable().toFixed(0);
}

// Shows the party behind an account code and remembers both codes. Label27 keeps the account that
// saving sends, so it is filled even when the party cannot be read; the name and the rest then
// become empty instead of staying those of the previous party.
void TFEditBill_S::showParty(const QString& account)
{
    Label11->clear();
    Label27->setText(account);
    AccCode = account;
    ServiceParty p;
    try {
        p = ServicePartyOf(m_c, account);
    } catch (const std::exception& e) {
        showDbError(e);
    }
    m_personCode = p.personCode;
    Label11->setText(p.personCode);
    Label12->setText(p.name);
    Label19->setText(p.tel);
    Label14->setText(p.addr);
    Label32->setText(p.credit);
}

void TFEditBill_S::showLines(const QList<ServiceLine>& lines)
{
    // The current row stays where it was while the table has it.
    const int was = Tv_S->currentRow();
    // The row position is taken before the list is replaced. With row 4 current and three lines
    // coming back, 4 is out of range and row 0 becomes current; the same happens when nothing was
    // current. An empty list leaves no current row and a count of 0.
    m_lines->setLines(lines);
    if (!lines.isEmpty())
        Tv_S->setCurrentCell(was >= 0 && was < lines.size() ? was : 0, 0);
    Label16->setText(QString::number(lines.size()));
}

// Reads the copy's lines again and puts the cursor on the line with the given row id, wherever it
// now stands. If that id is gone, showLines' choice by position remains. On a read error the old
// lines stay on screen.
void TFEditBill_S::refreshLines(qint64 keepRow)
{
    try {
        showLines(CopyServiceLines(m_c, TmpID_Edit_FS, m_kind));
    } catch (const std::exception& e) {
        showDbError(e);
        return;
    }
    if (const int r = m_lines->rowOf(keepRow); r >= 0)
        Tv_S->setCurrentCell(r, 0);
}

qint64 TFEditBill_S::currentRowId() const
{
    return m_lines->rowIdAt(Tv_S->currentRow());
}

// The report receives the number and kind, both as variables and as parameters of its H_Draft
// data, and none of the lines on screen. It therefore prints what is stored, which is why the
// print button saves first during an edit.
void TFEditBill_S::PrintServiceBill()
{
    auto* r = openReport(QStringLiteral("Factor_S"));
    if (!r)
        return;
    const QString kindValue = QString::fromLatin1(m_info.fsKind);
    r->setVariable(QStringLiteral("FS_Kind"), kindValue);
    r->setVariable(QStringLiteral("Nu_Fs"), number());
    r->setParamValue(QStringLiteral("H_Draft"), QStringLiteral("FS_Kind"), kindValue);
    r->setParamValue(QStringLiteral("H_Draft"), QStringLiteral("Nu_Fs"), number());
    r->setVariable(QStringLiteral("azghablvisible"), QStringLiteral("False"));
    qCInfo(lcService).noquote() << "print Factor_S" << number() << "kind" << kindValue;
    showReport();
}

// Does nothing during an edit or when no voucher number is shown. The link id and the action kind
// identify the posting; the two numbers are passed as they are displayed.
void TFEditBill_S::PrintVoucher()
{
    if (editing() || Label23->text().trimmed().isEmpty())
        return;
    auto* r = openReport(QStringLiteral("FactorSanad"));
    if (!r)
        return;
    r->setVariable(QStringLiteral("LinkId"), qlonglong(SelectedFactorSLinkID));
    r->setVariable(QStringLiteral("ActionNu"), Edit1->text().trimmed());
    r->setVariable(QStringLiteral("ActionKind"), m_info.voucherActionKind);
    r->setVariable(QStringLiteral("Num"), Label23->text());
    qCInfo(lcService).noquote() << "print FactorSanad" << Label23->text();
    showReport();
}

// One button, two steps: the first press opens the box, the second writes the note to the issued
// invoice by its number, without needing a working copy. When the write is refused or fails the
// box stays open, so the typed text is not lost and can be sent again.
void TFEditBill_S::UpdateServiceBillNote()
{
    if (!cxTextEdit1->isEnabled()) {
        cxTextEdit1->setEnabled(true);
        cxTextEdit1->setFocus();
        BtnNote->setText(QStringLiteral("ذخيره شرح"));
        return;
    }
    try {
        const QString refused = UpdateIssuedNote(m_c, app::UserAccess, app::ActiveYearEditable,
                                                 number(), m_kind, cxTextEdit1->text());
        if (!refused.isEmpty()) {
            ShowInfoMessage(refused);
            return;
        }
    } catch (const std::exception& e) {
        showDbError(e);
        return;
    }
    cxTextEdit1->setEnabled(false);
    BtnNote->setText(QStringLiteral("ثبت شرح"));
    qCInfo(lcService).noquote() << "note written" << number();
}

// Works in two steps like the note, but with the read-only state as its memory: read-only means
// open the boxes, otherwise write. The invoice is addressed by its link id. A refusal leaves the
// three boxes open with what was typed.
void TFEditBill_S::UpdateServiceBillReference()
{
    if (Edit1->text().trimmed().isEmpty())
        return;
    if (cx_RefNu->isReadOnly()) {
        for (QLineEdit* e : {cx_RefNu, Cx_RefDate, cx_RefNote})
            e->setReadOnly(false);
        BtnRef->setText(QStringLiteral("ذخيره مرجع"));
        return;
    }
    try {
        const QString refused = UpdateIssuedReference(
            m_c, app::UserAccess, app::ActiveYearEditable, SelectedFactorSLinkID, m_kind,
            cx_RefNu->text(), Cx_RefDate->text(), cx_RefNote->text());
        if (!refused.isEmpty()) {
            ShowInfoMessage(refused);
            return;
        }
    } catch (const std::exception& e) {
        showDbError(e);
        return;
    }
    for (QLineEdit* e : {cx_RefNu, Cx_RefDate, cx_RefNote})
        e->setReadOnly(true);
    BtnRef->setText(QStringLiteral("ثبت مرجع"));
}

// The checks run from cheap to costly, and the server is asked last. The label is changed only
// after the write succeeded, so a refusal or an error leaves the old date showing. Leaving the
// date box or typing an invalid solar date ends the method without a message.
void TFEditBill_S::ChangeDate()
{
    if (!MayChangeServiceDate(app::UserAccess, m_kind)) {
        ShowInfoMessage(ServiceTexts::NoRight);
        return;
    }
    if (ShowQuestionMessage(ServiceTexts::DateAsk, mtWarning) != 6)
        return;
    QString text;
    if (!InputDateBox({}, QStringLiteral("ورود تاريخ"),
                      QStringLiteral("تاريخ فاکتور را وارد نماييد"), text))
        return;
    if (!IsValidSolarDateText(text))
        return;
    const QDate d = SolarTextToDateTime(text);
    // Both ends of the year are allowed: the first and the last day pass, the day before and the
    // day after do not. A limit that is not set is not checked.
    if (app::YearBeginDate.isValid() && d < app::YearBeginDate.date()) {
        ShowInfoMessage(ServiceTexts::DateBeforeYear);
        return;
    }
    if (app::YearEndDate.isValid() && d > app::YearEndDate.date()) {
        ShowInfoMessage(ServiceTexts::DateAfterYear);
        return;
    }
    // The new date counts from its midnight against the present moment plus two days. At 10:00 on
    // the 5th the limit is 10:00 on the 7th, so the 7th passes unasked and the 8th brings the
    // question. Answer 6 here gives up the change, the reverse of the first question, where 6 goes
    // on.
    if (d.startOfDay() > Clock::now().addDays(2) &&
        ShowQuestionMessage(ServiceTexts::DateAhead, mtWarning) == 6)
        return;
    try {
        const QString refused = UpdateIssuedDate(m_c, app::UserAccess, app::ActiveYearEditable,
                                                 number(), m_kind, d.startOfDay());
        if (!refused.isEmpty()) {
            ShowInfoMessage(refused);
            return;
        }
    } catch (const std::exception& e) {
        showDbError(e);
        return;
    }
    Label9->setText(DateTimeToSolarText(d));
    ShowInfoMessage(ServiceTexts::DateChanged);
}

// Whether the issued invoice may be changed with `right`: the year is editable and the user
// holds the right on this kind of invoice; when not, the message says which.
bool TFEditBill_S::mayChangeIssued(app::TypeAmaliat right)
{
    return !refuses(right);
}

// Whether the invoice's voucher is fixed, said to the user when it is; throws what the read
// throws.
bool TFEditBill_S::voucherFixedShown()
{
    if (!ServiceVoucherFixed(m_c, number(), m_kind))
        return false;
    ShowInfoMessage(ServiceTexts::VoucherFixed);
    return true;
}

// Checks the voucher and makes the call inside one attempt, so a failing check is handled like a
// failing call. An empty result means the call gave no answer; the callers then simply stop, as a
// fixed voucher has already been reported.
std::optional<int> TFEditBill_S::unlessVoucherFixed(const std::function<int()>& call)
{
    return attempt([&]() -> std::optional<int> {
        if (voucherFixedShown())
            return std::nullopt;
        return call();
    });
}

// Turns viewing into editing. The button's state is tested because Insert arrives here without a
// click, and it is off both before a load and during an edit, so a second copy cannot be started
// over the first.
void TFEditBill_S::StartEdit()
{
    if (!dxButton3->isEnabled() || !mayChangeIssued(app::FA_Edit))
        return;
    const std::optional<int> copied = unlessVoucherFixed([this] { return m_store.copy(number()); });
    if (!copied)
        return;
    const int rv = *copied;
    // The same return value carries two things: copyAnswer judges whether it is a success, and if
    // so it is the id of the new copy. After a refusal the window is emptied, and the invoice must
    // be loaded again.
    const Answer a = m_store.copyAnswer(rv);
    if (!a.success) {
        qCInfo(lcService).noquote() << "copy refused" << rv;
        ShowInfoMessage(a.message);
        Edit1->setFocus();
        clearEditor();
        return;
    }
    TmpID_Edit_FS = rv;
    Label4->setText(QString::number(rv));
    QFont f = Label12->font();
    f.setBold(true);
    Label12->setFont(f);
    Label12->setCursor(Qt::PointingHandCursor);
    Label12->setToolTip(QStringLiteral("F6"));
    CanSelectGuy = true;
    // Lets the next showTempHeader fill the marketer boxes from the new copy, once.
    m_marketSeeded = false;
    showTempHeader();
    refreshLines();
    // This locks everything, so it has to stand before the lines that enable Cancel, the discount
    // and tax boxes and the line commands. Moved to the end, it would leave an edit in which
    // nothing can be changed.
    Edit1Change();
    // With the note box closed, this call just opens it and changes the button's caption; nothing
    // is written.
    UpdateServiceBillNote();
    BtnCancel->setEnabled(true);
    qCInfo(lcService).noquote() << "editing" << number() << "temp" << rv;
    ShowInfoMessage(ServiceTexts::EditStarted);
    // Print means save and print from here on, so like Save it waits for a change: payableChanged
    // or ChangeParty turns both on.
    BtnPrint->setEnabled(false);
    BtnPrint->setText(QStringLiteral("ذخيره و چاپ  Ctrl+P"));
    setEditingControls(true);
    const bool taxed = parseMoney(Cx_Tax->text()).scaled() > 0;
    // setChecked fires toggled only if the tick really changes, and toggled is what runs applyTax.
    // With 90,000 of tax and the box already ticked no signal would come, so applyTax is called
    // directly; with the box unticked, setChecked brings the call about. Either way it runs once.
    if (Chk_AutoCalcTax->isChecked() == taxed)
        applyTax(taxed);
    else
        Chk_AutoCalcTax->setChecked(taxed);
    BtnRef->setEnabled(true);
    dxButton3->setEnabled(false);
    setLineCommands();
    Tv_S->setFocus();
}

void TFEditBill_S::setEditingControls(bool on)
{
    for (QPushButton* b : {NavFirst, NavPrev, NavNext, NavLast})
        b->setEnabled(!on);
    LookupMH->setEnabled(on);
    Edit1->setReadOnly(on);
    CxPersentTakhfif->setEnabled(on);
    cxFactorTakhfif->setEnabled(on);
    Chk_AutoCalcTax->setEnabled(on);
    BtnVoucherPrint->setEnabled(!on);
}

// The single rule for the three buttons: a copy is open and the lines are in view. It has to be
// run again whenever either changes, which StartEdit and the page switch do.
void TFEditBill_S::setLineCommands()
{
    const bool on = editing() && Pages->currentIndex() == 0;
    for (QPushButton* b : {BtnAdd, BtnDelLine, BtnEditLine})
        b->setEnabled(on);
}

// Reads the copy's header after a change and shows its count, totals and texts. If it cannot be
// read, the figures on screen stay and Save keeps its state.
void TFEditBill_S::showTempHeader()
{
    std::optional<CopyHeader> h;
    try {
        h = ReadCopyHeader(m_c, TmpID_Edit_FS);
    } catch (const std::exception& e) {
        showDbError(e);
        return;
    }
    if (!h)
        return;
    // Must be taken before setTotals overwrites the figure, as payableChanged compares the two.
    const Currency before = payableShown();
    Label16->setText(QString::number(h->items));
    m_settingHeader = true;
    // This runs while the user is still typing the discount. After "5" is sent the header returns
    // 5, the values agree and the box is not rewritten, so the cursor stays where it is.
    if (parseMoney(cxFactorTakhfif->text()) != h->takhfif)
        cxFactorTakhfif->setText(h->takhfif.toFixed(0));
    m_settingHeader = false;
    setTotals(h->sumPrice, h->kTakhfif + h->takhfif, h->sumTax, h->totPrice);
    cxDesc->setPlainText(h->desc);
    cxTextEdit1->setText(h->note);
    // The marketer boxes are filled on the first reading of a copy only. writeMarketer comes back
    // here after each keystroke, and filling them again would rewrite the commission under the
    // user's hands.
    if (!m_marketSeeded) {
        m_marketSeeded = true;
        Co_MarketMan->setCurrentIndex(std::max(0, Co_MarketMan->findData(h->marketCode)));
        Cx_MarketManDesc->setText(h->marketDesc);
        Cx_PorsantPrice->setText(h->marketPrice.toFixed(0));
    }
    payableChanged(before);
}

// Turns on Save and Print once the payable differs from its earlier value. It does not turn them
// off again, so a change that is later undone still counts as work to save.
void TFEditBill_S::payableChanged(Currency before)
{
    if (editing() && before != payableShown()) {
        BtnSave->setEnabled(true);
        BtnPrint->setEnabled(true);
    }
}

// Shows or hides the duty and tax columns in any case, but has the server recalculate only for an
// open copy with lines. The lines are read again because their duty and tax have changed, and the
// header because the payable has.
void TFEditBill_S::applyTax(bool on)
{
    Tv_S->setColumnHidden(2, !on);
    Tv_S->setColumnHidden(3, !on);
    if (!editing() || m_lines->lines().isEmpty())
        return;
    try {
        ApplyServiceTax(m_c, TmpID_Edit_FS, on);
    } catch (const std::exception& e) {
        showDbError(e);
        return;
    }
    // The row id is noted before the refresh, so the same line is current afterwards.
    const qint64 keep = currentRowId();
    refreshLines(keep);
    showTempHeader();
    qCInfo(lcService).noquote() << "tax" << (on ? "on" : "off") << "payable"
                                << payableShown().toFixed(0);
}

// Asks for quantity, price and discount of a chosen service and adds it to the copy. The list
// search, the code box and the letter search all end here, so a new line is handled the same way
// whichever route was used. Cancelling the dialog leaves the copy untouched.
void TFEditBill_S::lineFromItem(const ServiceItem& s)
{
    TFSelectKalaS dlg(this, m_c, m_info.selectedKind);
    dlg.setWindowTitle(m_info.lineDialogCaption);
    dlg.TmpFactorSId = TmpID_Edit_FS;
    // 0 marks a line that does not exist yet; ChangeLine puts the line's row id here.
    dlg.RecordSId = 0;
    dlg.Ks_Code->setText(s.code);
    dlg.Ks_Name->setText(s.name);
    dlg.Ks_Unit->setText(s.unit);
    dlg.Ks_PrKh->setText(s.prKh.toFixed(0));
    dlg.Ks_PrFo->setText(s.prFo.toFixed(0));
    // The suggested price is prFo for a sale and prKh for the other kind. The description falls
    // back to the name: a service called "Repair" without a description starts with "Repair".
    dlg.SetValues({}, m_kind == EditBillSKind::EBS_FO ? s.prFo : s.prKh, {},
                  s.desc.isEmpty() ? s.name : s.desc, QString());
    if (!runLineDialog(dlg))
        return;
    LineValues v{s.code, dlg.qty(), dlg.price(), dlg.discount(), dlg.note(), dlg.desc()};
    qint64 row = 0;
    int rv = 0;
    try {
        rv = AddServiceLine(m_c, TmpID_Edit_FS, v, Chk_AutoCalcTax->isChecked(), row);
    } catch (const std::exception& e) {
        showDbError(e);
        return;
    }
    // -1 is a refusal: it is reported, and the last line becomes current. On 1 the new row id from
    // AddServiceLine is used to put the cursor on the added line. With any other answer only the
    // header is read again.
    if (rv == -1) {
        ShowInfoMessage(ServiceTexts::LineAddFailed);
        refreshLines();
        if (Tv_S->rowCount() > 0)
            Tv_S->setCurrentCell(Tv_S->rowCount() - 1, 0);
    } else if (rv == 1) {
        refreshLines(row);
    }
    showTempHeader();
    qCInfo(lcService).noquote() << "line added" << s.code << "answer" << rv;
}

void TFEditBill_S::AddLine()
{
    // F2 comes here directly, not through the button, so the button's state has to be tested for
    // the key to obey the page and the edit state.
    if (!BtnAdd->isEnabled())
        return;
    TFSearchKalaS picker(this, m_c, m_kind);
    if (runPicker(picker))
        if (const auto s = picker.Selected())
            lineFromItem(*s);
    Tv_S->setFocus();
}

// Adds by a typed code, without the picker. An unknown code stays in the box, selected, ready to
// be overtyped. A known one leaves the box empty and focused for the next code, even if the line
// dialog was cancelled.
void TFEditBill_S::AddLineFromSearch(const QString& code)
{
    if (!editing())
        return;
    std::optional<ServiceItem> s;
    try {
        s = ServiceItemFor(m_c, m_kind, code);
    } catch (const std::exception& e) {
        showDbError(e);
        return;
    }
    if (!s) {
        ShowInfoMessage(ServiceTexts::ServiceNotFound);
        cxTextEdit2->selectAll();
        cxTextEdit2->setFocus();
        return;
    }
    lineFromItem(*s);
    cxTextEdit2->clear();
    cxTextEdit2->setFocus();
}

void TFEditBill_S::ChangeLine()
{
    if (!BtnEditLine->isEnabled())
        return;
    const int r = Tv_S->currentRow();
    if (!m_lines->lineAt(r))
        return;
    // A copy by value, because refreshLines replaces the table's list while the row id and code
    // are still needed.
    const ServiceLine line = *m_lines->lineAt(r);
    std::optional<ServiceItem> s;
    try {
        s = ServiceItemFor(m_c, m_kind, line.code);
    } catch (const std::exception& e) {
        showDbError(e);
        return;
    }
    // The service is looked up again for its present name, unit and prices. If it can no longer be
    // found the line is not opened for change, as the dialog would have nothing to show for it.
    if (!s) {
        ShowInfoMessage(ServiceTexts::LineGone);
        Tv_S->setFocus();
        return;
    }
    TFSelectKalaS dlg(this, m_c, m_info.selectedKind);
    dlg.setWindowTitle(m_info.lineDialogCaption);
    dlg.TmpFactorSId = TmpID_Edit_FS;
    // The dialog's field is a double, which holds whole numbers exactly up to
    // 9,007,199,254,740,992. The update itself uses line.rowId and not this value.
    dlg.RecordSId = double(line.rowId);
    dlg.Ks_Code->setText(s->code);
    dlg.Ks_Name->setText(s->name);
    dlg.Ks_Unit->setText(s->unit);
    dlg.Ks_PrKh->setText(s->prKh.toFixed(0));
    dlg.Ks_PrFo->setText(s->prFo.toFixed(0));
    // The dialog starts with the line's own price and discount; the price list figures beside them
    // are for comparison. Opening and accepting unchanged keeps an agreed price.
    dlg.SetValues(line.qty, line.price, line.takhfif, line.note, line.desc);
    if (runLineDialog(dlg)) {
        const LineValues v{line.code,      dlg.qty(),  dlg.price(),
                           dlg.discount(), dlg.note(), dlg.desc()};
        try {
            UpdateServiceLine(m_c, line.rowId, v, Chk_AutoCalcTax->isChecked());
        } catch (const db::DbError& e) {
            LogFormError(objectName(), e);
            ShowInfoMessage(QStringLiteral("ايجاد خطا\n") + e.nativeCode());
            // After a failed update the lines are read again, so the grid shows what the copy
            // holds and not what was typed.
            refreshLines(line.rowId);
            Tv_S->setFocus();
            return;
        }
        qCInfo(lcService).noquote() << "line changed" << line.rowId << "qty" << v.qty.toString();
        ShowInfoMessage(ServiceTexts::LineChanged);
        refreshLines(line.rowId);
        showTempHeader();
    }
    Tv_S->setFocus();
}

void TFEditBill_S::DeleteLine()
{
    if (!BtnDelLine->isEnabled() || currentRowId() == 0)
        return;
    if (ShowQuestionMessage(ServiceTexts::DeleteLineAsk) != 6)
        return;
    try {
        DeleteServiceLine(m_c, currentRowId());
        refreshLines();
        // With the last line gone the gross is zero, and a discount left on the copy would exceed
        // it. It is set to zero on the server and then in the box, under the flag so that the box
        // does not send it a second time.
        if (m_lines->lines().isEmpty() && !parseMoney(cxFactorTakhfif->text()).isZero()) {
            SetCopyDiscount(m_c, TmpID_Edit_FS, {});
            m_settingHeader = true;
            cxFactorTakhfif->setText(QStringLiteral("0"));
            m_settingHeader = false;
        }
    } catch (const std::exception& e) {
        showDbError(e);
    }
    showTempHeader();
    Tv_S->setFocus();
}

// Works out the discount amount from a percent. 0 and 100 are within the limits, -1 and 100.5 are
// not. Text that does not parse, or 0, leaves the amount as it is, so clearing the percent does
// not remove a discount already given.
void TFEditBill_S::discountPercentChanged()
{
    if (t_darsad || m_settingHeader || !CxPersentTakhfif->isEnabled())
        return;
    const auto pct = ParseCurrencyText(CxPersentTakhfif->text());
    if (pct && (pct->scaled() < 0 || *pct > Currency::fromRials(100))) {
        ShowInfoMessage(ServiceTexts::PercentLimit);
        // This setText enters the handler again; the 0 it reads passes the limits and ends at the
        // test for zero below.
        CxPersentTakhfif->setText(QStringLiteral("0"));
        return;
    }
    const Currency gross = parseMoney(cxSumPrice->text());
    if (!pct || pct->isZero() || gross.isZero())
        return;
    t_darsad = true;
    // Nothing is written here: the changed text fires discountAmountChanged, which sends the
    // amount to the copy and refreshes the totals. t_darsad keeps this handler from running again
    // until that is done.
    cxFactorTakhfif->setText(InvoiceDiscountFromPercent(gross, *pct).toFixed(0));
    t_darsad = false;
}

// Sends the amount at each change, so typing 500 writes 5, then 50, then 500, and the payable
// follows. A negative amount is refused before anything is written. The upper limit is left to
// validateForSave, because an amount half typed or lines still to be added could fail it too
// early.
void TFEditBill_S::discountAmountChanged()
{
    if (m_settingHeader || !cxFactorTakhfif->isEnabled() || !editing())
        return;
    const Currency amount = parseMoney(cxFactorTakhfif->text());
    if (amount.scaled() < 0) {
        ShowInfoMessage(ServiceTexts::DiscountNegative);
        cxFactorTakhfif->setFocus();
        return;
    }
    try {
        SetCopyDiscount(m_c, TmpID_Edit_FS, amount);
    } catch (const std::exception& e) {
        showDbError(e);
        return;
    }
    showTempHeader();
}

// Sends marketer, commission and description as one set, so a change in one box carries the other
// two as they stand. While viewing it does nothing.
void TFEditBill_S::writeMarketer()
{
    if (!editing())
        return;
    try {
        SetCopyMarketer(m_c, TmpID_Edit_FS, Co_MarketMan->currentData().toString(),
                        parseMoney(Cx_PorsantPrice->text()), Cx_MarketManDesc->text());
    } catch (const std::exception& e) {
        showDbError(e);
        return;
    }
    showTempHeader();
}

// Takes the percent from the payable on screen, so discounts and tax are already in the base. The
// setText below does not fire textEdited, hence the explicit call to store the result.
void TFEditBill_S::calcCommission()
{
    const Currency pct = parseMoney(RzSpinEdit2->text());
    Cx_PorsantPrice->setText(CommissionFromPercent(payableShown(), pct).toFixed(0));
    writeMarketer();
    if (Pages->currentIndex() == 1)
        Cx_PorsantPrice->setFocus();
}

// Needs both a shown voucher number and a link id other than 0, since the articles are looked up
// by the link.
void TFEditBill_S::ShowVoucherArticles()
{
    if (Label23->text().trimmed().isEmpty() || SelectedFactorSLinkID == 0)
        return;
    app::ui::TFReviewActionSanad w(this, m_c);
    w.Show_ReViewActionSanad(SelectedFactorSLinkID, m_info.voucherActionKind, number());
}

// Replaces the other party of the invoice. CanSelectGuy is granted by StartEdit and taken back
// when a save is refused or the credit question is declined. The new account is not written to the
// copy here; it stays in Label27 until saving sends it.
void TFEditBill_S::ChangeParty()
{
    if (!CanSelectGuy) {
        ShowInfoMessage(ServiceTexts::NoPartyChangeRight);
        return;
    }
    if (ShowQuestionMessage(QStringLiteral("آيا ميخواهيد طرف مقابل فاكتور  را تغيير دهيد؟")) != 6)
        return;
    app::ui::TFSelectTarafHesab picker(this, m_c);
    picker.TH_ViewKind = app::ui::THVK_Guys;
    try {
        app::ReadOptionsRow(m_c);
        picker.Demand_Code_On = ServicePartyHeading(m_c, m_info);
    } catch (const std::exception& e) {
        showDbError(e);
        return;
    }
    picker.setPartyFilter(m_info.partyPreset);
    if (picker.exec() != QDialog::Accepted)
        return;
    const app::ui::TTarafHesabValue th = picker.Selected_TH;
    if (th.TH_SelectedKind == app::ui::SK_NonSelected) {
        ShowInfoMessage(QStringLiteral("لطفا\" ابتدا اشخاص و يا شرکتهاي مناسب را براي سيستم ايجاد "
                                       "نماييد"));
        return;
    }
    // This kind of pick is dropped without a message, and the party stays as it was.
    if (th.TH_SelectedKind == app::ui::Sk_Sahamdaran)
        return;
    if (th.TH_SelectedKind == app::ui::SK_GuyCode) {
        try {
            db::StoredProc sp(m_c, QStringLiteral("usp_Guy_ReView;1"));
            sp.param(QStringLiteral("Guy_Code")) = th.TH_Code;
            sp.param(QStringLiteral("_SumBedeh")).setOutput();
            sp.param(QStringLiteral("_SumBestan")).setOutput();
            sp.execProc();
            if (sp.returnValue() == -1)
                ShowInfoMessage(QStringLiteral("کد شخص يا شرکت مورد نظر صحيح نمي باشد"));
        } catch (const db::DbError& e) {
            showDbError(e);
            return;
        }
    }
    const QString account = th.TH_Dem_AccCode.trimmed();
    const Currency before = payableShown();
    // Compared before showParty, which overwrites AccCode; afterwards the two would always be
    // equal.
    const bool changed = account != AccCode;
    showParty(account);
    // What the picker chose stands over what the account's row says.
    Label12->setText(th.TH_Name);
    // A bare account has no person behind it, so the contact data and the credit are cleared along
    // with the person code that creditOk passes on.
    if (th.TH_SelectedKind == app::ui::SK_AccCode) {
        m_personCode.clear();
        Label11->clear();
        Label19->clear();
        Label14->clear();
        Label32->clear();
    } else {
        m_personCode = th.TH_Code;
        Label11->setText(th.TH_Code);
        Label19->setText(th.TH_Tell);
        Label14->setText(th.TH_Addr);
        if (th.TH_SelectedKind == app::ui::SK_GuyCode)
            Label32->setText(th.TH_Credit);
    }
    // A new party does not alter the payable, so payableChanged would not notice it. Save and
    // Print are therefore enabled here. Choosing the same account again does not count as a
    // change.
    if (changed) {
        BtnSave->setEnabled(true);
        BtnPrint->setEnabled(true);
    }
    payableChanged(before);
    qCInfo(lcService).noquote() << "party" << account;
}

// The lines are read again first, so the check for an empty invoice looks at what the copy holds
// now. The conditions stand in the order in which they are reported, each with its message and the
// widget that goes with it.
bool TFEditBill_S::validateForSave()
{
    refreshLines(currentRowId());
    const Currency discount = parseMoney(cxFactorTakhfif->text());
    // A negative result means that nothing was refused. A discount must stay below the gross: with
    // 500,000 gross, 499,999 passes and 500,000 does not. A discount of zero passes even when the
    // gross is zero as well.
    return firstRefused({
               {m_lines->lines().isEmpty(), ServiceTexts::NoLines, Tv_S},
               {Label27->text().trimmed().isEmpty(), ServiceTexts::NoParty, nullptr},
               {Edit1->text().trimmed().isEmpty(), ServiceTexts::NoNumber, Edit1},
               {discount >= parseMoney(cxSumPrice->text()) && !discount.isZero(),
                ServiceTexts::DiscountTooBig, cxFactorTakhfif},
           }) < 0;
}

// Answers whether saving may go on. 0 means the credit is not enough, and the user decides. 2 is a
// failed check, whether reported by the server or caused by an exception: the user is told, but
// saving continues. Other answers let it pass in silence.
bool TFEditBill_S::creditOk()
{
    if (!CreditCheckNeeded(m_kind, Label32->text(), m_personCode))
        return true;
    int rv = 1;
    try {
        rv = PartyHasCredit(m_c, m_personCode, payableShown());
    } catch (const std::exception& e) {
        LogFormError(objectName(), e);
        rv = 2;
    }
    if (rv == 2) {
        ShowInfoMessage(ServiceTexts::CreditError);
        return true;
    }
    if (rv == 0)
        return ShowQuestionMessage(ServiceTexts::CreditAsk, mtWarning) == 6;
    return true;
}

// Saves in a fixed order: check, write the boxes to the copy, ask about credit, correct the
// invoice. Each step that fails leaves the copy open for another try, except when the answer
// itself asks for the window to close.
void TFEditBill_S::SaveEditedServiceBill(bool print)
{
    if (!editing() || !BtnSave->isEnabled())
        return;
    if (!validateForSave())
        return;
    try {
        // The notes, the description and the reference boxes are not sent to the copy while they
        // are typed, so they go now. This has to come before the correction, which is given just
        // the copy's id and a few codes.
        WriteCopyForSave(m_c, TmpID_Edit_FS,
                         {parseMoney(cxFactorTakhfif->text()), cxTextEdit1->text(),
                          cxDesc->toPlainText(), cx_RefNu->text(), cx_RefNote->text(),
                          Cx_RefDate->text()});
    } catch (const std::exception& e) {
        showDbError(e);
        return;
    }
    // The user declined, so the copy stays open with its header already written, but the party can
    // no longer be changed.
    if (!creditOk()) {
        CanSelectGuy = false;
        return;
    }
    const std::optional<int> saved = attempt([this] {
        return CorrectServiceInvoice(m_c, TmpID_Edit_FS, number(), m_kind, Label23->text(),
                                     Label27->text().trimmed(), LookupMH->currentData().toString());
    });
    if (!saved)
        return;
    const int rv = *saved;
    const Answer a = m_store.saveAnswer(rv);
    qCInfo(lcService).noquote() << "saved" << number() << "answer" << rv;
    ShowInfoMessage(a.message);
    if (!a.success) {
        CanSelectGuy = false;
        if (a.closeWindow) {
            close();
            return;
        }
        (a.focusLines ? static_cast<QWidget*>(Tv_S) : Edit1)->setFocus();
        return;
    }
    recordActivity(2, m_info.activityDesc, Edit1->text().trimmed());
    // The server now owns the copy: closing must not delete it.
    Label4->clear();
    TmpID_Edit_FS = 0;
    // Printing comes after the edit state is cleared and before the window closes; it needs the
    // number still standing in Edit1.
    if (print)
        PrintServiceBill();
    close();
}

// Cancels the issued invoice itself, not the working copy. The button is also on during an edit,
// so Delete works there too. The right and a fixed voucher are checked as for editing, and the
// activity is recorded only on success.
void TFEditBill_S::CancelInvoice()
{
    if (!BtnCancel->isEnabled() || !mayChangeIssued(app::FA_Del))
        return;
    if (ShowQuestionMessage(ServiceTexts::CancelAsk) != 6)
        return;
    const std::optional<int> cancelled =
        unlessVoucherFixed([this] { return m_store.cancel(number()); });
    if (!cancelled)
        return;
    const int rv = *cancelled;
    const Answer a = m_store.cancelAnswer(rv);
    qCInfo(lcService).noquote() << "cancelled" << number() << "answer" << rv;
    if (!a.message.isEmpty())
        ShowInfoMessage(a.message);
    if (a.success)
        recordActivity(3, m_info.activityDesc, Edit1->text().trimmed());
    if (a.closeWindow)
        close();
    else if (!a.message.isEmpty())
        Edit1->setFocus();
}

// An enabled Save button stands for unsaved work, so whatever switches that button also decides
// how leaving is handled.
void TFEditBill_S::Return()
{
    leave(BtnSave->isEnabled(), [this] { SaveEditedServiceBill(false); });
}

// Mapped commands go first. On the details page, Shift or the keypad with a digit then jumps to a
// group. Both forms of the key are tested because layouts differ: Shift+3 arrives as the number
// sign on some keyboards, while the keypad sends the digit. A hidden group lets the key pass to
// the base.
void TFEditBill_S::keyPressEvent(QKeyEvent* e)
{
    if (runKey(e))
        return;
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    const bool keypad = e->modifiers() & Qt::KeypadModifier;
    const bool details = Pages->currentIndex() == 1;
    if (details && (shift || keypad)) {
        if ((e->key() == Qt::Key_NumberSign || e->key() == Qt::Key_3) && GrpRef->isVisible()) {
            cx_RefNu->setFocus();
            return;
        }
        if ((e->key() == Qt::Key_Dollar || e->key() == Qt::Key_4) && GrpTax->isVisible()) {
            Chk_AutoCalcTax->setFocus();
            return;
        }
        if ((e->key() == Qt::Key_Percent || e->key() == Qt::Key_5) && GrpMarket->isVisible()) {
            (editing() ? static_cast<QWidget*>(Co_MarketMan) : RzSpinEdit2)->setFocus();
            return;
        }
        if ((e->key() == Qt::Key_AsciiCircum || e->key() == Qt::Key_6) && GrpTakhfif->isVisible()) {
            CxPersentTakhfif->setFocus();
            return;
        }
    }
    QWidget::keyPressEvent(e);
}

bool TFEditBill_S::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == Label12 && e->type() == QEvent::MouseButtonDblClick) {
        ChangeParty();
        return true;
    }
    if (watched == Label23 && e->type() == QEvent::MouseButtonDblClick) {
        ShowVoucherArticles();
        return true;
    }
    // An invalid reference date brings the focus back to its box. An untouched box, read as zeros
    // or as bare slashes, counts as no date and passes, and a closed box is not checked. The event
    // is passed on, since the box still has to handle losing the focus.
    if (watched == Cx_RefDate && e->type() == QEvent::FocusOut) {
        const QString t = Cx_RefDate->text();
        if (t != u"0000/00/00" && t != u"//" && !t.trimmed().isEmpty() &&
            !Cx_RefDate->isReadOnly() && !IsValidSolarDateText(t)) {
            ShowInfoMessage(ServiceTexts::RefDateInvalid);
            Cx_RefDate->setFocus();
        }
        return false;
    }
    if (e->type() != QEvent::KeyPress)
        return DocumentEditor::eventFilter(watched, e);
    auto* k = static_cast<QKeyEvent*>(e);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    // The window's commands reach it from every box; Insert, Delete and the document steps from
    // the lines only, and while viewing (Delete while editing too).
    const int key = k->key();
    // Insert and Delete are left out of the general rule so that Delete in a text box removes a
    // character and does not cancel the invoice. From the lines, Insert and the navigation keys
    // are held back during an edit, as they would start or load another document.
    if ((isMappedKey(k) && key != Qt::Key_Insert && key != Qt::Key_Delete) ||
        (watched == Tv_S &&
         (key == Qt::Key_Insert || key == Qt::Key_Delete || key == Qt::Key_Home ||
          key == Qt::Key_End || key == Qt::Key_PageUp || key == Qt::Key_PageDown) &&
         !(editing() && key != Qt::Key_Delete))) {
        keyPressEvent(k);
        return true;
    }
    if (watched == Edit1 && k->key() == Qt::Key_Insert) {
        StartEdit();
        return true;
    }
    if (watched == Tv_S && enter && editing()) {
        ChangeLine();
        return true;
    }
    if (watched == cxTextEdit2) {
        if (enter) {
            AddLineFromSearch(cxTextEdit2->text().trimmed());
            return true;
        }
        if (k->key() == Qt::Key_Up) {
            Tv_S->setFocus();
            return true;
        }
        const QString t = k->text();
        // These signs are swallowed, so they can neither get into the code nor open the search.
        // Digits fall through to the box and build up the code that Enter looks up.
        if (t.size() == 1 && QStringLiteral("!#$%()*+/\\^|~@").contains(t))
            return true;
        // A letter means a search by name, so it goes to the picker and not into the box. Option 1
        // starts the picker with the letter as a name, 3 with it as a filter, and other values
        // open it without the letter. While viewing, letters are simply typed.
        if (t.size() == 1 && t[0].isLetter() && editing()) {
            TFSearchKalaS picker(this, m_c, m_kind);
            if (app::Opt.KindOfSearchKala == 1)
                picker.StartWithName(t);
            else if (app::Opt.KindOfSearchKala == 3)
                picker.StartWithFilter(t);
            if (runPicker(picker))
                if (const auto s = picker.Selected())
                    lineFromItem(*s);
            cxTextEdit2->clear();
            cxTextEdit2->setFocus();
            return true;
        }
    }
    // Enter leads through the boxes: from the discount percent to the amount and on to Print if
    // that is enabled; from the commission percent to its amount, then to the description and back
    // to the percent.
    if (watched == CxPersentTakhfif && enter) {
        cxFactorTakhfif->setFocus();
        return true;
    }
    if (watched == cxFactorTakhfif && enter) {
        discountAmountChanged();
        if (BtnPrint->isEnabled())
            BtnPrint->setFocus();
        return true;
    }
    if (watched == RzSpinEdit2 && enter) {
        calcCommission();
        return true;
    }
    // Writes a ready-made description from the marketer's name and the invoice number, replacing
    // what was there. setText does not fire textEdited, so the result is stored by the call below.
    if (watched == Cx_PorsantPrice && enter) {
        Cx_MarketManDesc->setText(QStringLiteral("حق العمل ") + Co_MarketMan->currentText() +
                                  QStringLiteral(" بابت بازاريابي فاکتور ") +
                                  Edit1->text().trimmed());
        writeMarketer();
        Cx_MarketManDesc->setFocus();
        return true;
    }
    if (watched == Cx_MarketManDesc && enter) {
        RzSpinEdit2->setFocus();
        return true;
    }
    return DocumentEditor::eventFilter(watched, e);
}

} // namespace tavrik::documents::ui
