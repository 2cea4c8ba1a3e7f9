/*
 * Edits one goods line of an invoice or proforma, from its quantity, unit, price and discount to
 * its serial, batch and model tracking. The caller sets the public fields and calls setLine before
 * showing; showEvent then keeps the real stock and prices aside, masks them by the user's rights
 * and loads the lists. Later edits meet in recomputeSum, with m_discount as the one discount that
 * counts, while eventFilter leads Enter from box to box. AcceptLine gathers the line for
 * CheckKalaLine and acts on the verdict; reject first asks CancelTrackedLine, which may keep the
 * dialog open.
 */
#include "documents/ui/USelectKala.h"

#include "app/Access.h"
#include "app/AppGlobals.h"
#include "app/Options.h"
#include "app/SaleRules.h"
#include "app/ui/UMainForm.h"
#include "app/ui/WindowArgs.h"
#include "common/Dialogs.h"
#include "common/ui/NumberEdit.h"
#include "documents/LineTableModel.h"
#include "documents/WarehouseDoc.h"
#include "documents/ui/TrackingDialog.h"
#include "documents/ui/UFactorExp.h"
#include "documents/ui/UFactorModel.h"
#include "documents/ui/UFactorSerial.h"
#include "documents/ui/UHavaleErsalKala.h"
#include "documents/ui/ULessMojodi.h"
#include "goods/prices/Prices.h"
#include "goods/ui/prices/UEditPrice.h"
#include "platform/db/Query.h"
#include "platform/station/ErrorLog.h"
#include "platform/station/StationValues.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcLineDialog, "tavrik.documents.invoiceline")

namespace tavrik::documents::ui {

using db::Query;
using tavrik::ui::NumberEdit;

namespace {

// A box that yields no amount counts as zero, so callers cannot tell an empty box from a typed 0.
Currency typedMoney(const NumberEdit* e)
{
    return e->currency().value_or(Currency());
}

// Whole amounts lose their decimals, so 1500 is written as 1500; an amount with a fraction keeps
// it.
QString moneyText(Currency c)
{
    return c.isWhole() ? c.toFixed(0) : c.toString();
}

} // namespace

// Gives at least six signs, so a short figure does not show its length: "12" becomes six signs, a
// text of nine characters becomes nine. Masking a masked text gives the same text, which lets
// applyMasks run again.
QString TFSelectKala::Masked(const QString& text)
{
    return QString(qMax<qsizetype>(text.size(), 6), u'#');
}

TFSelectKala::TFSelectKala(QWidget* owner, db::Connection& year) : QDialog(owner), m_year(year)
{
    setObjectName(QStringLiteral("FSelectKala"));
    setWindowTitle(QStringLiteral("مشخصات کالا"));
    setLayoutDirection(Qt::RightToLeft);
    setMinimumWidth(620);
    auto* top = new QVBoxLayout(this);
    const auto label = [this](const char* name, const QString& text = {}) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    // Installs the event filter on each number box it makes; the Enter and arrow key handling
    // depends on that.
    const auto number = [this](const char* name, bool readOnly = false) {
        auto* e = new NumberEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setLayoutDirection(Qt::LeftToRight);
        e->setReadOnly(readOnly);
        e->installEventFilter(this);
        return e;
    };
    const auto button = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        // Push buttons in a QDialog are auto-default, and Enter in a box would then click one of
        // them instead of moving on to the next box.
        b->setAutoDefault(false);
        return b;
    };
    // The history sections.
    auto* history = new QHBoxLayout;
    for (int i = 0; i < 2; ++i) {
        cxHeader1[i] = button(i == 0 ? "cxHeader1_0" : "cxHeader1_1",
                              i == 0 ? QStringLiteral("F3   مشاهده چند عمليات آخر")
                                     : QStringLiteral("F2  مشاهده چند عمليات آخر از اين شخص"));
        // Without focus of its own a click on the header leaves the cursor in the box being
        // edited.
        cxHeader1[i]->setFocusPolicy(Qt::NoFocus);
        history->addWidget(cxHeader1[i]);
        connect(cxHeader1[i], &QPushButton::clicked, this, [this, i] { OpenHistory(i); });
    }
    top->addLayout(history);

    auto* head = new QGridLayout;
    Label16 = label("Label16");
    Label17 = label("Label17");
    Label6 = label("Label6");
    Label4 = label("Label4");
    QFont under = Label4->font();
    under.setUnderline(true);
    Label4->setFont(under);
    Label4->setCursor(Qt::PointingHandCursor);
    // QLabel has no click signal, so the double click that opens the kardex is caught in
    // eventFilter.
    Label4->installEventFilter(this);
    head->addWidget(new QLabel(QStringLiteral("کد انبار :"), this), 0, 0);
    head->addWidget(Label16, 0, 1);
    head->addWidget(new QLabel(QStringLiteral("نام انبار :"), this), 0, 2);
    head->addWidget(Label17, 0, 3);
    head->addWidget(new QLabel(QStringLiteral("کد کالا :"), this), 1, 0);
    head->addWidget(Label6, 1, 1);
    head->addWidget(new QLabel(QStringLiteral("نام کالا :"), this), 1, 2);
    head->addWidget(Label4, 1, 3);
    cxMojodi = number("cxMojodi", true);
    PLastKharid = number("PLastKharid", true);
    PLastForosh = number("PLastForosh", true);
    PLastKharid->installEventFilter(this);
    Ed_BahayeTamamShode = number("Ed_BahayeTamamShode", true);
    // Stays hidden and serves as storage: its value property carries the unit cost into the checks
    // of AcceptLine.
    Ed_BahayeTamamShode->hide();
    head->addWidget(new QLabel(QStringLiteral("موجودي کــــــــالا : "), this), 2, 0);
    head->addWidget(cxMojodi, 2, 1);
    head->addWidget(new QLabel(QStringLiteral("قيمت خريد كـــــالا : "), this), 2, 2);
    head->addWidget(PLastKharid, 2, 3);
    head->addWidget(new QLabel(QStringLiteral("قيمت فروش كــــــالا : "), this), 3, 2);
    head->addWidget(PLastForosh, 3, 3);
    Co_Anbar = new QComboBox(this);
    Co_Anbar->setObjectName(QStringLiteral("Co_Anbar"));
    Co_Anbar->installEventFilter(this);
    head->addWidget(new QLabel(QStringLiteral("تعیین انبار:"), this), 3, 0);
    head->addWidget(Co_Anbar, 3, 1);
    LBakhsh = label("LBakhsh");
    LGHafase = label("LGHafase");
    Btn_HavaleErsal = button("Btn_HavaleErsal", QStringLiteral("حواله ارسال"));
    head->addWidget(LBakhsh, 4, 0, 1, 2);
    head->addWidget(LGHafase, 4, 2);
    head->addWidget(Btn_HavaleErsal, 4, 3);
    top->addLayout(head);
    L_Order = label("L_Order");
    L_Order->hide();
    top->addWidget(L_Order);

    // Quantity with its unit (or the dimensions), price and sum.
    Pages = new QStackedWidget(this);
    auto* normal = new QWidget(Pages);
    normal->setObjectName(QStringLiteral("Tb_Normal"));
    auto* units = new QHBoxLayout(normal);
    Lb_Pack1 = label("Lb_Pack1");
    Lb_Pack2 = label("Lb_Pack2");
    // The helper parents the labels to the dialog; they belong under the unit page so that they
    // disappear when the dimension page is in front.
    Lb_Pack1->setParent(normal);
    Lb_Pack2->setParent(normal);
    Lb_Pack1->installEventFilter(this);
    Lb_Pack2->installEventFilter(this);
    units->addWidget(Lb_Pack1);
    units->addWidget(Lb_Pack2);
    units->addStretch();
    auto* dims = new QWidget(Pages);
    dims->setObjectName(QStringLiteral("Tb_Property"));
    auto* dl = new QHBoxLayout(dims);
    CxWidth = number("CxWidth");
    CxHeight = number("CxHeight");
    CxNum = number("CxNum");
    LThickness = label("LThickness");
    // The captions tell which box is which: CxWidth takes the length and CxHeight the width, as
    // length() and width() read them.
    for (auto [cap, w] :
         std::initializer_list<std::pair<const char*, QWidget*>>{{"طول :", CxWidth},
                                                                 {"عرض :", CxHeight},
                                                                 {"تعداد :", CxNum},
                                                                 {"ضخامت :", LThickness}}) {
        dl->addWidget(new QLabel(QString::fromUtf8(cap), dims));
        w->setParent(dims);
        dl->addWidget(w);
    }
    Pages->addWidget(normal);
    Pages->addWidget(dims);
    top->addWidget(Pages);

    auto* figures = new QGridLayout;
    CxQuantity = number("CxQuantity");
    Lb_SelectedPack = label("Lb_SelectedPack");
    cxKalaSector = new QComboBox(this);
    cxKalaSector->setObjectName(QStringLiteral("cxKalaSector"));
    cxKalaSector->installEventFilter(this);
    figures->addWidget(new QLabel(QStringLiteral("مــــــقدار كالا :"), this), 0, 0);
    figures->addWidget(CxQuantity, 0, 1);
    figures->addWidget(Lb_SelectedPack, 0, 2);
    figures->addWidget(cxKalaSector, 0, 3);
    CxUnitPrice = number("CxUnitPrice");
    CxKalaPrice = new QComboBox(this);
    CxKalaPrice->setObjectName(QStringLiteral("CxKalaPrice"));
    CxKalaPrice->installEventFilter(this);
    Lb_MainUnit = label("Lb_MainUnit");
    figures->addWidget(new QLabel(QStringLiteral("في كــالا :"), this), 1, 0);
    figures->addWidget(CxUnitPrice, 1, 1);
    figures->addWidget(Lb_MainUnit, 1, 2);
    figures->addWidget(CxKalaPrice, 1, 3);
    cxTakhfif = number("cxTakhfif");
    // A hidden copy of m_discount as text; setDiscount and setLine keep the two equal.
    cxTakhfif->hide();
    cxSumPrice = label("cxSumPrice");
    cxSumPrice->setLayoutDirection(Qt::LeftToRight);
    figures->addWidget(new QLabel(QStringLiteral("جمع مبلغ:"), this), 2, 0);
    figures->addWidget(cxSumPrice, 2, 1);
    top->addLayout(figures);

    // The discount panel: amount, percentage, or both.
    P_Takhfif = new QWidget(this);
    P_Takhfif->setObjectName(QStringLiteral("P_Takhfif"));
    auto* pl = new QVBoxLayout(P_Takhfif);
    pl->setContentsMargins(0, 0, 0, 0);
    TakhfifPages = new QStackedWidget(P_Takhfif);
    pl->addWidget(TakhfifPages);
    PriceTakhfif_OnP = number("PriceTakhfif_OnP");
    DarsadeTakhfif_OnD = number("DarsadeTakhfif_OnD");
    DarsadeTakhfif_OnPD = number("DarsadeTakhfif_OnPD");
    PriceTakhfif_OnPD = number("PriceTakhfif_OnPD");
    const auto page = [this](const char* name,
                             std::initializer_list<std::pair<QString, QWidget*>> boxes) {
        auto* w = new QWidget(TakhfifPages);
        w->setObjectName(QString::fromLatin1(name));
        auto* f = new QFormLayout(w);
        for (const auto& [cap, box] : boxes) {
            box->setParent(w);
            f->addRow(cap, box);
        }
        TakhfifPages->addWidget(w);
    };
    // The order of these three calls gives the page indexes 0, 1 and 2, which showEvent,
    // discountBox and EnterLineTotal rely on.
    page("Tb_Takhfif_P", {{QStringLiteral("تخفيف اين کالا :"), PriceTakhfif_OnP}});
    page("Tb_Takhfif_D", {{QStringLiteral("درصد تخفيف :"), DarsadeTakhfif_OnD}});
    page("Tb_Takhfif_PD", {{QStringLiteral("درصد تخفيف :"), DarsadeTakhfif_OnPD},
                           {QStringLiteral("تخفيف اين کالا :"), PriceTakhfif_OnPD}});
    top->addWidget(P_Takhfif);

    // The description, or the three sale prices of a purchase.
    auto* lower = new QHBoxLayout;
    RzLabel1 = label("RzLabel1", QStringLiteral("(F4)تغییر قیمت "));
    RzLabel2 = label("RzLabel2", QStringLiteral("(F6)شرح کالا"));
    RzLabel1->installEventFilter(this);
    RzLabel2->installEventFilter(this);
    SpEdit = button("SpEdit", QStringLiteral("..."));
    SpEdit->setToolTip(QStringLiteral("اصلاح قيمت  Ctrl+F4"));
    PDesc = new QWidget(this);
    PDesc->setObjectName(QStringLiteral("PDesc"));
    auto* dsc = new QHBoxLayout(PDesc);
    dsc->setContentsMargins(0, 0, 0, 0);
    KalaDesc = new QLineEdit(PDesc);
    KalaDesc->setObjectName(QStringLiteral("KalaDesc"));
    KalaDesc->setMaxLength(250);
    KalaDesc->installEventFilter(this);
    dsc->addWidget(new QLabel(QStringLiteral(" شرح کالا :"), PDesc));
    dsc->addWidget(KalaDesc);
    PEdit = new QWidget(this);
    PEdit->setObjectName(QStringLiteral("PEdit"));
    auto* pe = new QHBoxLayout(PEdit);
    pe->setContentsMargins(0, 0, 0, 0);
    Cx_FOPrice = number("Cx_FOPrice");
    Cx_RePrice = number("Cx_RePrice");
    Cx_Fo2Price = number("Cx_Fo2Price");
    for (auto [cap, w] : std::initializer_list<std::pair<QString, NumberEdit*>>{
             {QStringLiteral("عمده فروشی :"), Cx_FOPrice},
             {QStringLiteral("خرده فروشی :"), Cx_RePrice},
             {QStringLiteral("مصرف کننده :\r(فروش دوم)  "), Cx_Fo2Price}}) {
        pe->addWidget(new QLabel(cap, PEdit));
        w->setParent(PEdit);
        pe->addWidget(w);
    }
    // PEdit and PDesc share this row; showPricePanel shows one and hides the other.
    PEdit->hide();
    lower->addWidget(RzLabel1);
    lower->addWidget(RzLabel2);
    lower->addWidget(PDesc, 1);
    lower->addWidget(PEdit, 1);
    lower->addWidget(SpEdit);
    top->addLayout(lower);

    // The tracking sections and the buttons.
    auto* tracking = new QHBoxLayout;
    const QString captions[3] = {QStringLiteral("F12 = ورود شماره سريال کالا "),
                                 QStringLiteral("F11 =  ورود سری ساخت کالا"),
                                 QStringLiteral("F10 = ورود طــــــــــــــرح کالا ")};
    for (int i = 0; i < 3; ++i) {
        // The temporary Latin-1 bytes live until the end of this statement, long enough for the
        // helper to copy them into the object name.
        cxHeader2[i] =
            button(QStringLiteral("cxHeader2_%1").arg(i).toLatin1().constData(), captions[i]);
        cxHeader2[i]->setFocusPolicy(Qt::NoFocus);
        tracking->addWidget(cxHeader2[i]);
        connect(cxHeader2[i], &QPushButton::clicked, this, [this, i] { OpenTracking(i); });
    }
    top->addLayout(tracking);
    top->addWidget(
        new QLabel(QStringLiteral("جهت مشاهده کاردکس کالا ، روی نام کالا کلیک کنید."), this));
    auto* buttons = new QHBoxLayout;
    dxButton3 = button("dxButton3", QStringLiteral("قبول"));
    dxButton5 = button("dxButton5", QStringLiteral("انصراف"));
    buttons->addStretch();
    buttons->addWidget(dxButton3);
    buttons->addWidget(dxButton5);
    top->addLayout(buttons);

    connect(dxButton3, &QPushButton::clicked, this, &TFSelectKala::AcceptLine);
    connect(dxButton5, &QPushButton::clicked, this, &TFSelectKala::reject);
    connect(SpEdit, &QPushButton::clicked, this, &TFSelectKala::CorrectPrice);
    connect(Btn_HavaleErsal, &QPushButton::clicked, this, &TFSelectKala::OpenDispatchNotes);
    // m_setting is up while setLine fills the boxes, so loading a line does not count as a change
    // of quantity.
    connect(CxQuantity, &QLineEdit::textChanged, this, [this] {
        if (!m_setting)
            quantityChanged();
    });
    connect(CxUnitPrice, &QLineEdit::textChanged, this, [this] {
        if (!m_setting)
            recomputeSum();
    });
    // A zero or an emptied box is ignored while typing, so the discount does not flicker to
    // nothing between two digits. Clearing it takes effect on Enter, through amountEntered.
    connect(PriceTakhfif_OnP, &QLineEdit::textEdited, this, [this] {
        const Currency a = typedMoney(PriceTakhfif_OnP);
        if (!a.isZero() && a != m_discount)
            setDiscount(a);
    });
    // With both boxes on the page, an emptied amount is worked out again from the percentage that
    // still stands. Writing the amount back with setText emits no textEdited, so this handler does
    // not call itself.
    connect(PriceTakhfif_OnPD, &QLineEdit::textEdited, this, [this] {
        const Currency a = typedMoney(PriceTakhfif_OnPD);
        const Currency pct = typedMoney(DarsadeTakhfif_OnPD);
        if (a.isZero() && pct.isZero())
            return;
        if (a.isZero()) {
            const Currency d = PercentDiscount(pct, unitPrice(), quantity());
            if (d != m_discount) {
                setDiscount(d);
                PriceTakhfif_OnPD->setText(moneyText(d));
            }
        } else if (a != m_discount) {
            setDiscount(a);
        }
    });
    // textEdited fires for typing and not for setText, so the dimensions written by setLine do not
    // overwrite the quantity it has just set.
    for (NumberEdit* e : {CxWidth, CxHeight, CxNum})
        connect(e, &QLineEdit::textEdited, this, [this] { dimensionsChanged(); });
    connect(Co_Anbar, &QComboBox::activated, this, [this] { warehouseChosen(); });
    // Each entry carries a goods code, since another unit of a sectored goods is a goods of its
    // own. Picking one swaps the goods of the line; picking the current one does nothing.
    connect(cxKalaSector, &QComboBox::activated, this, [this] {
        const QString code = cxKalaSector->currentData().toString();
        if (!code.isEmpty() && code != Label6->text())
            reloadGoods(code);
    });
    // Row 0 is the blank entry and leaves the price alone. A picked price goes through setText,
    // whose textChanged recomputes the sum.
    connect(CxKalaPrice, &QComboBox::activated, this, [this](int i) {
        if (i <= 0)
            return;
        CxUnitPrice->setText(moneyText(CxKalaPrice->itemData(i).value<Currency>()));
        focusPrice();
    });
    // Tracking dialogs run through runTracking; the history, price correction and dispatch note
    // windows run through runWindow.
    runTracking = [](TrackingDialog& d) { return d.exec(); };
    runWindow = [](QDialog& d) { return d.exec(); };
    // Cancel gives no value, and EnterLineTotal then leaves price and discount untouched.
    askLineTotal = [this]() -> std::optional<Currency> {
        bool ok = false;
        const QString t =
            QInputDialog::getText(this, LineTexts::LineTotalCaption, LineTexts::LineTotalPrompt,
                                  QLineEdit::Normal, QString(), &ok);
        if (!ok)
            return std::nullopt;
        return ParseCurrencyText(t);
    };
}

// Covers the sale and its proforma. A return is neither a sale kind nor a purchase kind, so code
// that treats returns apart names SF_BFO and SF_BKH itself.
bool TFSelectKala::saleKind() const
{
    return context.S_F_K == SF_kind::SF_FO || context.S_F_K == SF_kind::SF_PishFactor_Fo;
}
bool TFSelectKala::purchaseKind() const
{
    return context.S_F_K == SF_kind::SF_KH || context.S_F_K == SF_kind::SF_PishFactor_KH;
}
bool TFSelectKala::proforma() const
{
    return context.S_F_K == SF_kind::SF_PishFactor_Fo || context.S_F_K == SF_kind::SF_PishFactor_KH;
}
// Fixes the section numbers used throughout the dialog: 0 serial, 1 batch with expiry, 2 model.
bool TFSelectKala::barOn(int section) const
{
    return section == 0 ? serialBar : section == 1 ? expBar : modelBar;
}
// Hands out a reference to the flag, with the same numbering as barOn, so loops and OpenTracking
// can set the flags by section.
bool& TFSelectKala::correct(int section)
{
    return section == 0   ? Correct_Selected_Serial
           : section == 1 ? Correct_Selected_Exp
                          : Correct_Selected_Model;
}

Quantity TFSelectKala::quantity() const
{
    return TypedQuantity(CxQuantity->text());
}
Currency TFSelectKala::unitPrice() const
{
    return typedMoney(CxUnitPrice);
}
Currency TFSelectKala::discount() const
{
    return m_discount;
}
Quantity TFSelectKala::length() const
{
    return TypedQuantity(CxWidth->text());
}
Quantity TFSelectKala::width() const
{
    return TypedQuantity(CxHeight->text());
}
Quantity TFSelectKala::count() const
{
    return TypedQuantity(CxNum->text());
}
// The quantity in the main unit: 3 typed with the box of 12 chosen stands for 36 pieces. Tracking,
// percentages and the dispatch notes work with this figure.
Quantity TFSelectKala::baseQuantity() const
{
    return BaseQuantity(SKala_Packing, quantity(), SKala_InBox);
}

// The way to change the discount after loading: it keeps the number, its hidden text and the sum
// together. The visible discount boxes are left to the caller.
void TFSelectKala::setDiscount(Currency d)
{
    m_discount = d;
    cxTakhfif->setText(moneyText(d));
    recomputeSum();
}

// Set pointFlag first, because it decides whether the quantity is written with three decimals or
// none. Zero dimensions leave their boxes empty.
void TFSelectKala::setLine(Quantity qty, Currency price, Currency takhfif, Quantity len,
                           Quantity wid, Quantity cnt, const QString& desc)
{
    // Without this guard the textChanged of the quantity would run quantityChanged, which marks
    // the tracking of the loaded line as not yet entered. The sum is computed once at the end
    // instead.
    m_setting = true;
    CxQuantity->setText(qty.toFixed(pointFlag ? 3 : 0));
    CxUnitPrice->setText(moneyText(price));
    m_discount = takhfif;
    cxTakhfif->setText(moneyText(takhfif));
    CxWidth->setText(len.isZero() ? QString() : len.toString());
    CxHeight->setText(wid.isZero() ? QString() : wid.toString());
    CxNum->setText(cnt.isZero() ? QString() : cnt.toString());
    KalaDesc->setText(desc);
    m_setting = false;
    recomputeSum();
}

// Shows the sum of the line and, on a purchase whose price has moved away from the one it opened
// with, offers the sale price panel.
void TFSelectKala::recomputeSum()
{
    const Currency sum =
        DialogLineSum(SKala_Packing, quantity(), unitPrice(), SKala_InBox, m_discount);
    cxSumPrice->setText(RialsText(sum));
    // The question needs a changed sum, a shown dialog, an opening price above zero and visible
    // price keys. While showEvent is still loading, m_shown is false and nothing is asked.
    if (sum != m_lastSum && m_shown && purchaseKind() && OldPriceKh > Currency() &&
        unitPrice() != OldPriceKh && RzLabel1->isVisible()) {
        // Stored before asking: the message box takes the focus, the FocusOut of the quantity box
        // calls this method again, and the unchanged sum then stops a second question.
        m_lastSum = sum;
        if (ShowQuestionMessage(LineTexts::PurchasePriceDiffers(OldPriceKh)) == mrYes)
            showPricePanel(true);
    }
    m_lastSum = sum;
}

// Tracking entered for the old quantity no longer fits. If the goods has serials and the quantity
// goes from 5 to 6, the serial flag drops to false, while sections the goods does not track stay
// true. Proformas take no tracking and keep their flags.
void TFSelectKala::quantityChanged()
{
    if (!proforma())
        for (int i = 0; i < 3; ++i)
            correct(i) = !barOn(i);
    recomputeSum();
}

// Writes the computed quantity into the quantity box; if that changes its text, quantityChanged
// follows and the tracking has to be entered again.
void TFSelectKala::dimensionsChanged()
{
    const Quantity q = DimensionQuantity(length(), width(), count(), thickness, pointFlag);
    CxQuantity->setText(q.toFixed(pointFlag ? 3 : 0));
}

// The box unit is ignored unless the option is on and loadUnits found a box for this goods. The
// typed figure stays as it is and only its meaning changes, so the sum has to be computed anew.
void TFSelectKala::SelectUnit(Packing p)
{
    if (p == Packing::SP_Pack && !(app::Opt.P_WithR2 && m_boxOffered))
        return;
    SKala_Packing = p;
    Lb_SelectedPack->setText(p == Packing::SP_Pack ? Lb_Pack2->property("unit").toString()
                                                   : Lb_Pack1->text());
    recomputeSum();
}

// Replaces texts only. A masked box can no longer be read as a number, so the checks take the
// value property, which must be set before this runs. Which boxes are masked depends on the kind
// of document: a sale can hide purchase price, cost and stock, a purchase can hide sale price and
// stock, and a return can hide both prices and the stock.
void TFSelectKala::applyMasks()
{
    const app::TAccess& a = app::UserAccess;
    const auto mask = [](NumberEdit* e, bool may) {
        if (!may)
            e->setText(Masked(e->text()));
    };
    switch (context.S_F_K) {
    case SF_kind::SF_FO:
    case SF_kind::SF_PishFactor_Fo:
        mask(Ed_BahayeTamamShode, a.User_CanSeePriceKH_InFo);
        mask(PLastKharid, a.User_CanSeePriceKH_InFo);
        mask(cxMojodi, a.User_CanSeeKalaMojodi_InFo);
        break;
    case SF_kind::SF_KH:
    case SF_kind::SF_PishFactor_KH:
        mask(PLastForosh, a.User_CanSeePriceFo_InKH);
        mask(cxMojodi, a.User_CanSeeKalaMojodi_InKH);
        break;
    case SF_kind::SF_BFO:
        mask(PLastKharid, a.User_CanSeePriceKH_InBFO);
        mask(PLastForosh, a.User_CanSeePriceFo_InBFO);
        mask(cxMojodi, a.User_CanSeeKalaMojodi_InBFO);
        break;
    case SF_kind::SF_BKH:
        mask(PLastKharid, a.User_CanSeePriceKH_InBKH);
        mask(PLastForosh, a.User_CanSeePriceFo_InBKH);
        mask(cxMojodi, a.User_CanSeeKalaMojodi_InBKH);
        break;
    }
}

// Prepares the line on the first show; a later show event returns early, so one dialog object
// serves one opening of a line.
void TFSelectKala::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (m_shown)
        return;
    const int mode = app::Opt.KindOfKalaTakhfif; // 0 amount, 1 percentage, 2 both
    // Asks whether the panel would be visible within the dialog, that is, whether it was hidden on
    // purpose. An option outside 0 to 2 is pulled into range, so 5 selects page 2.
    if (P_Takhfif->isVisibleTo(this))
        TakhfifPages->setCurrentIndex(qBound(0, mode, 2));
    // The stock and prices as the checks read them; masked where the user may not see them.
    cxMojodi->setProperty("value", QVariant::fromValue(TypedQuantity(cxMojodi->text())));
    PLastKharid->setProperty("value", QVariant::fromValue(typedMoney(PLastKharid)));
    Ed_BahayeTamamShode->setProperty("value", QVariant::fromValue(typedMoney(Ed_BahayeTamamShode)));
    // Comes after the three properties above; the other way round they would be read from masked
    // text.
    applyMasks();
    // On a sale or its proforma the price boxes open only with bit 128 of the extra rights. The
    // other kinds have them open.
    const bool priceOpen = !saleKind() || (UserExtraRights & 128) != 0;
    CxUnitPrice->setEnabled(priceOpen);
    CxKalaPrice->setEnabled(priceOpen);
    // A stored line carries its discount as an amount, so the percentage is derived from it here
    // and both forms are filled, whichever page is in front.
    if (m_discount > Currency()) {
        const Currency pct = LineDiscountPercent(unitPrice(), baseQuantity(), m_discount);
        PriceTakhfif_OnP->setText(moneyText(m_discount));
        DarsadeTakhfif_OnD->setText(moneyText(pct));
        DarsadeTakhfif_OnPD->setText(moneyText(pct));
        PriceTakhfif_OnPD->setText(moneyText(m_discount));
    }
    const bool chooser = saleKind() && app::Installation.BusinessKind != 0;
    CxKalaPrice->setVisible(chooser);
    // The price keys are for a real purchase, not its proforma. RzLabel1 and SpEdit also act as
    // switches: F4, Ctrl+F4 and the price question test their visibility.
    const bool priceKeys =
        context.S_F_K == SF_kind::SF_KH && app::UserAccess.User_CanEditSalePriceOnKH;
    RzLabel1->setVisible(priceKeys);
    SpEdit->setVisible(priceKeys);
    RzLabel2->setVisible(priceKeys);
    // The dimension boxes need both a business kind of 4 or 5 and a goods with dimensions;
    // AcceptLine uses the same condition for dimensionsApply.
    Pages->setCurrentIndex(
        (app::Installation.BusinessKind == 4 || app::Installation.BusinessKind == 5) &&
                KalaHasDimension
            ? 1
            : 0);
    LThickness->setText(thickness.toString());
    for (int i = 0; i < 3; ++i)
        cxHeader2[i]->setEnabled(barOn(i));
    // An error in one loader skips the ones after it and is logged; the dialog still opens with
    // what was loaded so far.
    try {
        showAnbarPart();
        loadSectorUnits();
        loadUnits();
        loadSalePrices();
        loadWarehouses();
        showOpenOrders();
    } catch (const std::exception& ex) {
        app::LogFormError(objectName(), ex);
    }
    // The reference price must be taken before m_shown is set. The recomputeSum below then finds
    // an unchanged price and asks nothing.
    OldPriceKh = unitPrice();
    m_shown = true;
    recomputeSum();
    adjustSize();
    if (Pages->currentIndex() == 1)
        CxWidth->setFocus();
    else
        CxQuantity->setFocus();
    CxQuantity->selectAll();
    // Logs the stock as displayed, so a masked stock stays masked in the log.
    qCInfo(lcLineDialog).noquote() << "shown" << Label6->text() << "kind" << int(context.S_F_K)
                                   << "row" << RecordId << "stock" << cxMojodi->text();
}

// Reads the main unit and the optional box unit of the goods in Label6 and starts in the main
// unit.
void TFSelectKala::loadUnits()
{
    Query q(m_year, QStringLiteral("SELECT U1.Name AS N1, U2.Name AS N2, COALESCE(K.K_NuInBox, 0) "
                                   "AS NB, K.U_Code2 FROM KalaId K LEFT JOIN Unit1 U1 ON "
                                   "U1.U_Code1 = K.U_Code1 LEFT JOIN Unit2 U2 ON U2.U_Code2 = "
                                   "K.U_Code2 WHERE K.K_Code = :K"));
    q.bind(QStringLiteral("K"), Label6->text());
    // Cleared before the query result is looked at, so the box of a previous goods cannot stay on
    // offer when the row is not found.
    Lb_Pack2->clear();
    m_boxOffered = false;
    if (!q.first())
        return;
    const QString main = q[u"N1"].toString();
    Lb_Pack1->setText(main);
    Lb_SelectedPack->setText(main);
    Lb_MainUnit->setText(QStringLiteral("هر ") + main);
    SKala_Packing = Packing::SP_Kala;
    const Quantity box = q[u"NB"].toQuantity();
    // A box is offered when the option is on, the goods has a second unit and the number per box
    // is not zero.
    if (app::Opt.P_WithR2 && !q[u"U_Code2"].isNull() && !box.isZero()) {
        SKala_InBox = box;
        m_boxOffered = true;
        const QString unit = q[u"N2"].toString();
        // The label text also carries the number per box, so SelectUnit takes the bare unit name
        // from this property.
        Lb_Pack2->setProperty("unit", unit);
        Lb_Pack2->setText(QStringLiteral(" /") + unit +
                          QStringLiteral("( تعداد کالا در بسته بندی :") + box.toString() +
                          QStringLiteral(")"));
    }
}

// Lists the goods cut from this one as if they were its units, each with its rate and its own
// goods code.
void TFSelectKala::loadSectorUnits()
{
    cxKalaSector->clear();
    Query q(m_year, QStringLiteral("SELECT S.SectorCode, S.SectorRate, U.Name FROM KalaSector S "
                                   "LEFT JOIN KalaId K ON K.K_Code = S.SectorCode LEFT JOIN Unit1 "
                                   "U ON U.U_Code1 = K.U_Code1 WHERE S.MasterCode = :K AND "
                                   "UPPER(S.ChangeKind) = 'SE' ORDER BY S.SectorRate"));
    q.bind(QStringLiteral("K"), Label6->text());
    q.exec();
    QList<std::tuple<QString, QString, Quantity>> rows;
    while (q.next())
        rows.append({q.at(2).toString(), q.at(0).toString().trimmed(), q.at(1).toQuantity()});
    // Without sectors the list is disabled, and the Down key in the quantity box then goes to the
    // price instead.
    if (rows.isEmpty()) {
        cxKalaSector->setEnabled(false);
        return;
    }
    // The goods itself joins with rate 1 and is sorted into place: sectors at 0.5 and 4 give the
    // order 0.5, 1, 4. The stable sort puts it after a sector that also has rate 1.
    rows.append({Lb_Pack1->text(), Label6->text(), Quantity::fromWhole(1)});
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return std::get<2>(a) < std::get<2>(b); });
    for (const auto& [unit, code, rate] : rows)
        cxKalaSector->addItem(unit + QStringLiteral(" (") + rate.toString() + QStringLiteral(")"),
                              code);
    cxKalaSector->setCurrentIndex(cxKalaSector->findData(Label6->text()));
    cxKalaSector->setEnabled(true);
}

void TFSelectKala::loadSalePrices()
{
    // The six sale prices in memory (the chooser lists them by row).
    CxKalaPrice->clear();
    if (!saleKind() || app::Installation.BusinessKind == 0)
        return;
    // The blank first row means no price chosen. Handlers test for an index above 0, so it has to
    // stay at the top.
    CxKalaPrice->addItem(QString(), QVariant::fromValue(Currency()));
    Query q(m_year, QStringLiteral("SELECT K_PrFo, K_PrRe, P_Fo2, P_Fo3, P_Fo4, P_Fo5 FROM KalaId "
                                   "WHERE K_Code = :K"));
    q.bind(QStringLiteral("K"), Label6->text());
    const bool found = q.first();
    static const char* const words[6] = {"عمده", "خرده", "مصرف", "سوم", "چهارم", "پنجم"};
    for (int i = 0; i < 6; ++i) {
        // The index ties three orders together: the selected columns, the words and the rows of
        // the list. A goods that is not found lists six zero prices.
        const Currency p = found ? q.at(i).toCurrency() : Currency();
        CxKalaPrice->addItem(RialsText(p) + QStringLiteral("  ") + QStringLiteral("قيمت فروش  ") +
                                 QString::fromUtf8(words[i]),
                             QVariant::fromValue(p));
    }
}

// Lists the warehouses that hold this goods and that the user may see, each with its stock.
void TFSelectKala::loadWarehouses()
{
    Co_Anbar->clear();
    const QString vis = app::ViAnbar.trimmed();
    // An empty setting or ALL lets each warehouse through. Otherwise it is a comma list: with
    // "01,03" a warehouse 02 is left out.
    const bool all = vis.isEmpty() || vis.compare(u"ALL", Qt::CaseInsensitive) == 0;
    Query q(m_year, QStringLiteral("SELECT I.A_Code, A.A_Name, I.Mojodi FROM Inventory I JOIN "
                                   "AnbarId A ON A.A_Code = I.A_Code WHERE I.K_Code = :K ORDER BY "
                                   "I.A_Code"));
    q.bind(QStringLiteral("K"), Label6->text());
    q.exec();
    const QStringList visible = vis.split(u',', Qt::SkipEmptyParts);
    while (q.next()) {
        const QString code = q.at(0).toString().trimmed();
        if (!all && !visible.contains(code))
            continue;
        Co_Anbar->addItem(code + QStringLiteral(" - ") + q.at(1).toString() + QStringLiteral(" (") +
                              q.at(2).toQuantity().toString() + QStringLiteral(")"),
                          code);
    }
    // If the warehouse of the line is not in the list, findData gives -1 and nothing is selected;
    // warehouseChosen then sees an empty code and returns.
    Co_Anbar->setCurrentIndex(Co_Anbar->findData(Label16->text()));
}

// Moves the line to another warehouse. It runs for a pick and again for Enter in the list, and
// does nothing when the code has not changed.
void TFSelectKala::warehouseChosen()
{
    const QString code = Co_Anbar->currentData().toString();
    if (code.isEmpty() || code == Label16->text())
        return;
    const Quantity stock =
        Query::scalar(m_year,
                      QStringLiteral("SELECT Mojodi FROM Inventory WHERE A_Code = :A AND K_Code = "
                                     ":K"),
                      {{QStringLiteral("A"), db::Value(code)},
                       {QStringLiteral("K"), db::Value(Label6->text())}})
            .toQuantity();
    Label16->setText(code);
    Label17->setText(Query::scalar(m_year,
                                   QStringLiteral("SELECT A_Name FROM AnbarId WHERE A_Code = :A"),
                                   {{QStringLiteral("A"), db::Value(code)}})
                         .toString());
    cxMojodi->setText(stock.toString());
    // OpenTracking and AcceptLine check against this value, so it must change together with the
    // text and before the mask is laid over it.
    cxMojodi->setProperty("value", QVariant::fromValue(stock));
    applyMasks();
    showAnbarPart();
}

// Shows where the goods lies in the current warehouse. Both labels are emptied first, so a goods
// without a place shows none.
void TFSelectKala::showAnbarPart()
{
    LBakhsh->clear();
    LGHafase->clear();
    const int ap = Query::scalar(m_year,
                                 QStringLiteral("SELECT COALESCE(AP_ID, 0) FROM Inventory WHERE "
                                                "A_Code = :A AND K_Code = :K"),
                                 {{QStringLiteral("A"), db::Value(Label16->text())},
                                  {QStringLiteral("K"), db::Value(Label6->text())}})
                       .toInt();
    if (ap == 0)
        return;
    Query q(m_year, QStringLiteral("SELECT P.AP_Name, P.AP_Under, U.AP_Name FROM AnbarPart P LEFT "
                                   "JOIN AnbarPart U ON U.AP_Id = P.AP_Under WHERE P.AP_Id = :P"));
    q.bind(QStringLiteral("P"), ap);
    if (!q.first())
        return;
    // A part without a parent is a section and fills one label. A part with a parent is shown as
    // the shelf, and its parent as the section.
    if (q.at(1).isNull()) {
        LBakhsh->setText(QStringLiteral(" بخش :") + q.at(0).toString());
    } else {
        LGHafase->setText(QStringLiteral("قفسه :") + q.at(0).toString());
        LBakhsh->setText(QStringLiteral(" بخش :") + q.at(2).toString());
    }
}

// Adds up the quantities of this goods in the draft orders that pass the filter and shows the
// notice only for a total above zero.
void TFSelectKala::showOpenOrders()
{
    const Quantity ordered =
        Query::scalar(m_year,
                      QStringLiteral("SELECT COALESCE(SUM(D.K_Qty1), 0) FROM D_Draft D JOIN "
                                     "H_Draft H ON H.RowId = D.HD_Id WHERE D.K_Code = :K AND "
                                     "H.D_Kind IN (2, 5) AND H.D_Type = 0 AND H.IsConfirm > -1 "
                                     "AND H.NextStatusKind IS NULL"),
                      {{QStringLiteral("K"), db::Value(Label6->text())}})
            .toQuantity();
    L_Order->setVisible(ordered > Quantity());
    L_Order->setText(QStringLiteral("از اين کالا به مقدار") + ordered.toString() +
                     QStringLiteral("عدد سفارش گرفته ايد."));
}

// Swaps the goods of the line, or reads the same one again after AcceptLine ends in Convert or
// Produce. If the row cannot be read, the dialog stays as it was.
void TFSelectKala::reloadGoods(const QString& K_Code)
{
    app::TKalaRowInfo info;
    if (!app::GetKalaRowInfo(m_year, Label16->text(), K_Code, TarafeFactorAccCode,
                             saleKind()                         ? app::IK_Sale
                             : purchaseKind()                   ? app::IK_Purchase
                             : context.S_F_K == SF_kind::SF_BFO ? app::IK_SaleReturn
                                                                : app::IK_PurchaseReturn,
                             info))
        return;
    // The cost is worked out only for a real sale with the profit option on; otherwise it is reset
    // to zero so that the cost of the former goods does not remain.
    Ed_BahayeTamamShode->setText(
        moneyText(context.S_F_K == SF_kind::SF_FO && app::Opt.CalcProfitOnFO
                      ? app::KalaUnitCost(m_year, K_Code, Quantity::fromWhole(1))
                      : Currency()));
    Label4->setText(info.Name);
    Label6->setText(K_Code);
    cxMojodi->setText(info.Stock.toString());
    SKala_InBox = info.NuInBox;
    PLastKharid->setText(moneyText(info.LastPurchasePrice));
    PLastForosh->setText(moneyText(info.LastSalePrice));
    CxUnitPrice->setText(moneyText(info.UnitPrice));
    serialBar = info.SerialFlag;
    expBar = info.ExpFlag;
    modelBar = info.ModelFlag;
    for (int i = 0; i < 3; ++i)
        cxHeader2[i]->setEnabled(barOn(i));
    KalaHasDimension = info.HasDimension;
    pointFlag = info.PointFlag;
    thickness = info.Thickness;
    // These loaders read the goods code from Label6, so they have to follow the line that sets it.
    showAnbarPart();
    loadUnits();
    loadSectorUnits();
    loadSalePrices();
    CxQuantity->setFocus();
}

// Names the box where a discount is typed on the page in front. When a page has both percentage
// and amount, the DefaultKalaTakhfif option picks one.
QWidget* TFSelectKala::discountBox() const
{
    switch (TakhfifPages->currentIndex()) {
    case 1:
        return DarsadeTakhfif_OnD;
    case 2:
        return app::Opt.DefaultKalaTakhfif == 1 ? DarsadeTakhfif_OnPD : PriceTakhfif_OnPD;
    default:
        return PriceTakhfif_OnP;
    }
}

// Falls back to the quantity box when the price is locked, since a disabled widget cannot take the
// focus. Selecting the text lets typing replace it.
void TFSelectKala::focusPrice()
{
    QLineEdit* e = CxUnitPrice->isEnabled() ? static_cast<QLineEdit*>(CxUnitPrice)
                                            : static_cast<QLineEdit*>(CxQuantity);
    e->setFocus();
    e->selectAll();
}

// Turns a percentage into the discount amount: 10 percent on 36 pieces at 1000 gives 3600. Pass
// nullptr for the page that has no amount box.
void TFSelectKala::percentEntered(NumberEdit* box, NumberEdit* amountBox)
{
    // The percentage of the line's value: a line in boxes counts its pieces.
    const Currency pct = typedMoney(box);
    if (amountBox == nullptr) {
        setDiscount(PercentDiscount(pct, unitPrice(), baseQuantity()));
        return;
    }
    // On the page with both boxes a negative percentage changes nothing, while zero clears the
    // discount and writes 0 into the amount box.
    if (pct < Currency())
        return;
    const Currency d =
        pct.isZero() ? Currency() : PercentDiscount(pct, unitPrice(), baseQuantity());
    setDiscount(d);
    amountBox->setText(moneyText(d));
}

// Takes the amount as typed, zero included, which is how a discount is removed on the amount
// pages.
void TFSelectKala::amountEntered(NumberEdit* box)
{
    setDiscount(typedMoney(box));
}

// Each call opens at most one tracking dialog. With model and serial both outstanding, the first
// Enter opens the model and the next one the serials; the line is accepted once the three flags
// are true. A proforma skips tracking.
void TFSelectKala::afterDiscountEnter()
{
    if (proforma()) {
        AcceptLine();
        return;
    }
    trackingPath();
    if (Correct_Selected_Model && Correct_Selected_Exp && Correct_Selected_Serial)
        AcceptLine();
}

// Picks the first section not yet complete, in the order model, batch, serial.
void TFSelectKala::trackingPath()
{
    if (!Correct_Selected_Model)
        OpenTracking(2);
    else if (!Correct_Selected_Exp)
        OpenTracking(1);
    else if (!Correct_Selected_Serial)
        OpenTracking(0);
}

void TFSelectKala::showPricePanel(bool prices)
{
    PEdit->setVisible(prices);
    PDesc->setVisible(!prices);
    if (prices)
        Cx_FOPrice->setFocus();
    else
        KalaDesc->setFocus();
}

// Opens the tracking dialog of one section and records whether what was entered covers the line.
// It needs a positive quantity first, because that is what the entries are measured against.
void TFSelectKala::OpenTracking(int section)
{
    if (!barOn(section))
        return;
    if (quantity() <= Quantity()) {
        ShowInfoMessage(QuantityFirst);
        CxQuantity->setFocus();
        return;
    }
    // Read from the property, because the visible text may be masked. The limit applies to the
    // sale and the purchase return.
    const Quantity stock = cxMojodi->property("value").value<Quantity>();
    if ((context.S_F_K == SF_kind::SF_FO || context.S_F_K == SF_kind::SF_BKH) &&
        quantity() > stock && IsStockControlled(m_year, Label16->text(), Label6->text())) {
        ShowInfoMessage(LineTexts::AboveStock);
        CxQuantity->setFocus();
        CxQuantity->selectAll();
        return;
    }
    std::unique_ptr<TrackingDialog> d;
    if (section == 2) {
        d = std::make_unique<TFFactorModel>(this, m_year);
    } else if (section == 1) {
        auto e = std::make_unique<TFFactorExp>(this, m_year);
        e->page = ExpPageFor(context.S_F_K);
        d = std::move(e);
    } else {
        auto s = std::make_unique<TFFactorSerial>(this, m_year);
        s->page = SerialPageFor(context.S_F_K);
        d = std::move(s);
    }
    // The dialog learns the line through these fields, so they are set before it runs. TmpFactorId
    // and RecordId say which document and row the entries belong to.
    d->setWindowTitle(d->windowTitle() + QLatin1Char(' ') + Label4->text());
    d->TmpFactorId = TmpFactorId;
    d->TmpDetailRowID = RecordId;
    d->LAnbarName = Label17->text();
    d->LKalaName = Label4->text();
    d->Selected_ACode = Label16->text();
    d->Selected_KCode = Label6->text();
    d->EdRequest = baseQuantity();
    d->pointFlag = pointFlag;
    d->context = context;
    // Dropped before the dialog runs, so a cancelled dialog leaves the section incomplete even if
    // it was complete before.
    correct(section) = false;
    if (runTracking(*d) != QDialog::Accepted)
        return;
    TrackingLine l;
    l.TmpFactorId = TmpFactorId;
    l.TmpDetailRowID = RecordId;
    l.A_Code = Label16->text();
    l.K_Code = Label6->text();
    // The total is read back from the tracking store and compared in the main unit: 3 boxes of 12
    // are measured as 36, not 3.
    TrackingStore st(m_year, context, l);
    const Quantity total = section == 2   ? st.ModelTotal()
                           : section == 1 ? st.ExpTotal()
                                          : Quantity::fromWhole(st.SerialCount());
    correct(section) = TrackingComplete(total, baseQuantity());
}

// Section 0 shows the last operations on the goods, section 1 those with the party of this
// document, which therefore needs a party code.
void TFSelectKala::OpenHistory(int section)
{
    if (section == 1 && TarafeFactorAccCode.trimmed().isEmpty()) {
        ShowInfoMessage(LineTexts::NoPartyForHistory);
        return;
    }
    // A return looks at the trade it reverses: a purchase return lists purchases, a sale return
    // lists sales.
    const bool purchases = purchaseKind() || context.S_F_K == SF_kind::SF_BKH;
    TFLessMojodi w(this, m_year);
    w.K_Code = Label6->text();
    if (section == 0) {
        w.Less_Type = purchases ? SK_KharidOtA : SK_ForoshOtA;
    } else {
        w.Less_Type = purchases ? SK_KharidOtO : SK_ForoshOtO;
        w.T_Code = context.S_F_K == SF_kind::SF_BFO   ? FindBedehOnHesab(TarafeFactorAccCode)
                   : context.S_F_K == SF_kind::SF_BKH ? FindBestanOnHesab(TarafeFactorAccCode)
                                                      : TarafeFactorAccCode;
    }
    w.setWindowTitle(cxHeader1[section]->text() + QStringLiteral(" ( ") + Label4->text() +
                     QStringLiteral(" )"));
    runWindow(w);
}

// Opens the stock card of the goods in the current warehouse, if the user has the right and the
// window class is registered.
void TFSelectKala::OpenKardex()
{
    if (!app::UserAccess.FR_KardexKala) {
        ShowInfoMessage(LineTexts::NoAccess);
        return;
    }
    const QString cls = QStringLiteral("TFRepKardexKala");
    if (!app::RegisteredChildWindows().contains(cls))
        return;
    // An open kardex is deleted first, so the new one is built for the goods and warehouse of this
    // line.
    if (app::MainForm)
        if (QWidget* open = app::MainForm->findChildWindow(QStringLiteral("FRepKardexKala")))
            delete open;
    app::KardexArgs args;
    args.warehouseCode = Label16->text();
    args.warehouseName = Label17->text();
    args.goodsCode = Label6->text();
    args.goodsName = Label4->text();
    QWidget* w = app::CreateChildWindow(
        cls, app::MainForm ? static_cast<QWidget*>(app::MainForm) : static_cast<QWidget*>(this),
        false, args);
    if (!w)
        return;
    // The window is shown and not waited for, so it has to delete itself on closing. Flag and
    // modality are set before show, since changing the modality of a visible window has no effect.
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowFlag(Qt::Window);
    w->setWindowModality(Qt::ApplicationModal);
    if (app::MainForm)
        app::MainForm->ManageTheDisplayOfForms(w);
    w->show();
}

// Ctrl+F4 reaches this method even when the button is hidden, so the visibility test is what keeps
// it to the documents and users that have the button.
void TFSelectKala::CorrectPrice()
{
    if (!SpEdit->isVisible())
        return;
    goods::ui::TFEditPrice p(this, app::Installation.BusinessKind);
    goods::SevenPrices now{};
    Query q(m_year, QStringLiteral("SELECT K_PrKH, K_PrFo, K_PrRe, P_Fo2, P_Fo3, P_Fo4, P_Fo5 FROM "
                                   "KalaId WHERE K_Code = :K"));
    q.bind(QStringLiteral("K"), Label6->text());
    if (q.first())
        for (int i = 0; i < goods::SlotCount; ++i)
            now[size_t(i)] = q.at(i).toCurrency();
    // Finishes the read before the modal dialog runs, so no query stays open while the user types.
    q.close();
    // The purchase slot shows the price typed on this line instead of the stored one and is
    // locked; it is changed on the line itself.
    now[goods::SlotKH] = unitPrice();
    p.SetGoods(Label4->text(), now);
    p.Edits[goods::SlotKH]->setEnabled(false);
    if (runWindow(p) != QDialog::Accepted)
        return;
    const goods::SevenPrices n = p.NewPrices();
    using namespace goods;
    if (!app::UpdateKalaPrices(m_year, Label6->text(), n[SlotKH], n[SlotFo], n[SlotRe], n[SlotF2],
                               n[SlotF3], n[SlotF4], n[SlotF5]))
        return;
    // The panel boxes follow the new prices; on a purchase AcceptLine reads those boxes again.
    Cx_FOPrice->setText(moneyText(n[SlotFo]));
    Cx_RePrice->setText(moneyText(n[SlotRe]));
    Cx_Fo2Price->setText(moneyText(n[SlotF2]));
    dxButton3->setFocus();
    ShowInfoMessage(LineTexts::PriceCorrected);
}

// Works backwards from a total for the whole line to a unit price, and puts what cannot be
// expressed in the price into the discount.
void TFSelectKala::EnterLineTotal()
{
    if (!CxUnitPrice->isEnabled())
        return;
    if (quantity() <= Quantity()) {
        ShowInfoMessage(LineTexts::LineTotalNoQuantity);
        CxQuantity->setFocus();
        return;
    }
    const std::optional<Currency> total = askLineTotal();
    if (!total)
        return;
    const LineTotalPrice r = PriceFromLineTotal(*total, quantity());
    CxUnitPrice->setText(moneyText(r.price));
    // Without a discount panel there is nowhere to put the excess, so the user is only told about
    // it.
    if (!P_Takhfif->isVisible()) {
        ShowInfoMessage(LineTexts::LineTotalExcess(r.excess));
        return;
    }
    switch (TakhfifPages->currentIndex()) {
    case 1: {
        const Currency sum =
            DialogLineSum(SKala_Packing, quantity(), r.price, SKala_InBox, Currency());
        // The excess as a percentage of the sum: 5 on a sum of 200 gives 2.5. Multiplying before
        // dividing keeps the fraction in integer arithmetic, and a zero sum is answered with 0 to
        // avoid dividing by it.
        DarsadeTakhfif_OnD->setText(
            sum.isZero() ? QStringLiteral("0")
                         : moneyText(Currency::fromScaled(r.excess.scaled() * 100 *
                                                          Currency::scale / sum.scaled())));
        break;
    }
    case 2:
        PriceTakhfif_OnPD->setText(moneyText(r.excess));
        break;
    default:
        PriceTakhfif_OnP->setText(moneyText(r.excess));
        break;
    }
    // Writing the box with setText emits no textEdited, so the discount itself has to be set here.
    setDiscount(r.excess);
    discountBox()->setFocus();
}

void TFSelectKala::OpenDispatchNotes()
{
    TFHavaleErsalKala w(this, m_year);
    w.TmpFactorId = TmpFactorId;
    w.TmpDetailRowID = RecordId;
    w.Selected_ACode = Label16->text();
    w.Selected_KCode = Label6->text();
    w.LAnbarName->setText(Label17->text());
    w.LKalaName->setText(Label4->text());
    // The window gets the quantity in the main unit, or zero when no packing is set. It is filled
    // before initFrom is called.
    w.setRequested(SKala_Packing == Packing::SP_None ? Quantity() : baseQuantity());
    w.initFrom();
    runWindow(w);
}

// Collects the state of the dialog and a few facts from the database into one input, lets
// CheckKalaLine judge it and then carries out the verdict. The dialog is accepted only at the very
// end, after the Pass outcome.
void TFSelectKala::AcceptLine()
{
    LineCheckInput in;
    in.kind = context.S_F_K;
    in.branchDocument = CallFromBrFactor;
    in.branchBYM = BrCallerFormKind == TBrCallerFormKind::BrCallerKind_BR_BYM;
    in.branchReturn = BranchKind == u"Br";
    // The branch stock is kept ten times finer than a Quantity: 2.5 is stored as 25000 and becomes
    // 2500 thousandths. A fourth decimal is dropped.
    in.branchStock = Quantity::fromScaled(BrMojodi.scaled() / 10);
    in.packing = SKala_Packing;
    in.qty = quantity();
    in.inBox = SKala_InBox;
    in.length = length();
    in.width = width();
    in.count = count();
    in.thickness = thickness;
    in.threeDecimals = pointFlag;
    in.dimensionsApply =
        (app::Installation.BusinessKind == 4 || app::Installation.BusinessKind == 5) &&
        KalaHasDimension;
    in.price = unitPrice();
    in.discount = m_discount;
    // Cost, purchase price and stock come from the properties, so the checks work for a user who
    // sees only masks.
    in.lastPurchasePrice = PLastKharid->property("value").value<Currency>();
    in.unitCost = Ed_BahayeTamamShode->property("value").value<Currency>();
    in.stock = cxMojodi->property("value").value<Quantity>();
    // The order here is model, batch, serial, the reverse of the section numbers used by barOn and
    // OpenTracking.
    in.trackingOk[0] = Correct_Selected_Model;
    in.trackingOk[1] = Correct_Selected_Exp;
    in.trackingOk[2] = Correct_Selected_Serial;
    in.anyTracking = modelBar || expBar || serialBar;
    in.productionRight = app::UserAccess.FProductionTo;
    // Without these facts the line cannot be judged, so an error is logged and the dialog stays
    // open with nothing accepted.
    try {
        const QString k = Label6->text();
        in.stockControlled = IsStockControlled(m_year, Label16->text(), k);
        // A sector of a bigger goods, and a goods made by a formula, in one read.
        Query sectors(m_year, QStringLiteral("SELECT COALESCE(SUM(CASE WHEN SectorCode = :K AND "
                                             "UPPER(ChangeKind) = 'SE' THEN 1 ELSE 0 END), 0), "
                                             "COALESCE(SUM(CASE WHEN MasterCode = :K AND "
                                             "UPPER(ChangeKind) = 'TO' THEN 1 ELSE 0 END), 0) "
                                             "FROM KalaSector WHERE SectorCode = :K OR "
                                             "MasterCode = :K"));
        sectors.bind(QStringLiteral("K"), k);
        if (sectors.first()) {
            in.sectorGoods = sectors.at(0).toInt() > 0;
            in.hasFormula = sectors.at(1).toInt() > 0;
        }
        // A sale return made outside the branch form is compared with the last sale of this goods
        // to the same party. The old discount and its quantity are passed on only if there was a
        // discount.
        if (context.S_F_K == SF_kind::SF_BFO && !CallFromBrFactor) {
            const QList<SaleRow> last =
                Rep_Forosh(m_year, FindBedehOnHesab(TarafeFactorAccCode), k, 1);
            in.soldToParty = !last.isEmpty();
            if (!last.isEmpty() && last[0].takhfif > Currency()) {
                in.lastSaleDiscount = last[0].takhfif;
                in.lastSaleQty = last[0].qty;
            }
        }
    } catch (const std::exception& ex) {
        app::LogFormError(objectName(), ex);
        return;
    }
    // The check may put questions to the user through this callback; Yes counts as true and any
    // other answer as false.
    const LineVerdict v =
        CheckKalaLine(in, [](const QString& text) { return ShowQuestionMessage(text) == mrYes; });
    qCInfo(lcLineDialog).noquote()
        << "check" << Label6->text() << "outcome" << int(v.outcome) << "qty" << in.qty.toString()
        << "price" << in.price.toString() << "discount" << in.discount.toString();
    switch (v.outcome) {
    case LineOutcome::CloseCancelled:
        // The qualified call goes past the reject and done overrides of this class, so
        // CancelTrackedLine is not asked on this way out.
        QDialog::done(QDialog::Rejected);
        return;
    case LineOutcome::Tracking:
        ShowInfoMessage(v.message);
        // Translates the check's order into section numbers: 0, the model, opens section 2; 1
        // stays 1; 2, the serial, opens section 0.
        OpenTracking(v.tracking == 0 ? 2 : v.tracking == 1 ? 1 : 0);
        return;
    case LineOutcome::Convert:
    case LineOutcome::Produce:
        CxQuantity->setFocus();
        CxQuantity->selectAll();
        // Convert moves the line to the goods selected in the sector list; Produce, or Convert
        // with nothing selected, reads the same goods again.
        reloadGoods(v.outcome == LineOutcome::Convert && cxKalaSector->currentIndex() >= 0
                        ? cxKalaSector->currentData().toString()
                        : Label6->text());
        return;
    case LineOutcome::Refuse: {
        if (!v.message.isEmpty())
            ShowInfoMessage(v.message);
        QLineEdit* f = nullptr;
        // Price and discount leave through helpers, because a price box may be locked and the
        // discount box depends on the page. The others share the focus code below.
        switch (v.focus) {
        case LineFocus::Quantity:
            f = CxQuantity;
            break;
        case LineFocus::Length:
            f = CxWidth;
            break;
        case LineFocus::Width:
            f = CxHeight;
            break;
        case LineFocus::Count:
            f = CxNum;
            break;
        case LineFocus::Price:
            focusPrice();
            return;
        case LineFocus::Discount:
            discountBox()->setFocus();
            return;
        case LineFocus::None:
            return;
        }
        if (f) {
            f->setFocus();
            if (v.selectText)
                f->selectAll();
        }
        return;
    }
    case LineOutcome::Pass:
        break;
    }
    // A passed check may still hand back a price of its own, which replaces the typed one before
    // the line is accepted.
    if (v.price)
        CxUnitPrice->setText(moneyText(*v.price));
    // A purchase can set new sale prices on the goods along the way; a proforma does not, and
    // three empty boxes write nothing.
    if (context.S_F_K == SF_kind::SF_KH) {
        const Currency fo = typedMoney(Cx_FOPrice), re = typedMoney(Cx_RePrice),
                       f2 = typedMoney(Cx_Fo2Price);
        if (fo > Currency() || re > Currency() || f2 > Currency()) {
            // Minus one stands for a price to leave alone. With 1500 in the first box and the
            // other two empty, the call passes -1, 1500 and then -1 for the five that follow.
            const Currency keep = Currency::fromWhole(-1);
            const auto orKeep = [&](Currency c) { return c > Currency() ? c : keep; };
            app::UpdateKalaPrices(m_year, Label6->text(), keep, orKeep(fo), orKeep(re), orKeep(f2),
                                  keep, keep, keep);
        }
    }
    accept();
}

// Cancel, Escape and the window's close button come through here, so tracking entries are dealt
// with before the dialog goes away. A refusal text keeps it open.
void TFSelectKala::reject()
{
    TrackingLine l;
    l.TmpFactorId = TmpFactorId;
    l.TmpDetailRowID = RecordId;
    l.A_Code = Label16->text();
    l.K_Code = Label6->text();
    // Listed as model, batch, serial, the same order as trackingOk in AcceptLine.
    const bool required[3] = {modelBar, expBar, serialBar};
    try {
        const QString refusal = CancelTrackedLine(m_year, context, l, required, baseQuantity());
        if (!refusal.isEmpty()) {
            ShowInfoMessage(refusal);
            return;
        }
    } catch (const std::exception& ex) {
        // An error is logged and does not hold the user in the dialog: it still closes as
        // cancelled.
        app::LogFormError(objectName(), ex);
    }
    QDialog::reject();
}

// QDialog's own accept and reject end here. The party code is forgotten after closing, so the
// caller has to set it again before another opening.
void TFSelectKala::done(int r)
{
    QDialog::done(r);
    TarafeFactorAccCode.clear();
}

void TFSelectKala::keyPressEvent(QKeyEvent* e)
{
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    switch (e->key()) {
    case Qt::Key_F10:
    case Qt::Key_F11: {
        // Remembered because the tracking dialog takes the focus; afterwards the cursor returns to
        // the box the user was in.
        QWidget* back = focusWidget();
        OpenTracking(e->key() == Qt::Key_F10 ? 2 : 1);
        if (back)
            back->setFocus();
        return;
    }
    case Qt::Key_F2:
        OpenHistory(0);
        return;
    case Qt::Key_F3:
        OpenHistory(1);
        return;
    case Qt::Key_F4:
        if (ctrl)
            CorrectPrice();
        else if (RzLabel1->isVisible())
            showPricePanel(true);
        return;
    // A purchase may always enter a line total; other kinds need bit 128, the right that also
    // opens the price on a sale.
    case Qt::Key_F5:
        if (purchaseKind() || (UserExtraRights & 128) != 0)
            EnterLineTotal();
        return;
    case Qt::Key_F6:
        showPricePanel(false);
        return;
    case Qt::Key_F7:
    case Qt::Key_F8:
        if (ctrl && saleKind()) {
            const bool last = e->key() == Qt::Key_F8;
            // Each key has its own right: Ctrl+F8 lists the last purchases, Ctrl+F7 shows the
            // price flow. Both work on sale kinds only.
            if (!(last ? app::UserAccess.Fo_ViewLastKharid : app::UserAccess.Fo_ViewRavandKharid)) {
                ShowInfoMessage(LineTexts::NoAccess);
                return;
            }
            TFLessMojodi w(this, m_year);
            w.K_Code = Label6->text();
            w.Less_Type = last ? SK_KharidOtA : K_FlowPrice;
            // The window takes the quantity as a Currency, which is ten times finer: 2.5 is 2500
            // thousandths and is passed as 25000.
            w.QtyOfKala = Currency::fromScaled(quantity().scaled() * 10);
            if (last)
                w.setWindowTitle(QStringLiteral("مشاهده چند خريد آخر ( ") + Label4->text() +
                                 QStringLiteral(" )"));
            runWindow(w);
        }
        return;
    default:
        break;
    }
    QDialog::keyPressEvent(e);
}

// Routes the keys and mouse clicks of the boxes. Returning true consumes the event; for Enter this
// matters, as it would otherwise go on to the dialog.
bool TFSelectKala::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonDblClick && o == Label4) {
        OpenKardex();
        return true;
    }
    // Sends a made-up Ctrl+F8 to keyPressEvent, so the double click passes the same right check as
    // the key.
    if (e->type() == QEvent::MouseButtonDblClick && o == PLastKharid && saleKind()) {
        QKeyEvent k(QEvent::KeyPress, Qt::Key_F8, Qt::ControlModifier);
        keyPressEvent(&k);
        return true;
    }
    if (e->type() == QEvent::MouseButtonPress) {
        if (o == Lb_Pack1 || o == Lb_Pack2) {
            SelectUnit(o == Lb_Pack1 ? Packing::SP_Kala : Packing::SP_Pack);
            return true;
        }
        if (o == RzLabel1 || o == RzLabel2) {
            showPricePanel(o == RzLabel1);
            return true;
        }
    }
    // The page test keeps the dimension boxes from overwriting a quantity typed on the unit page.
    if (e->type() == QEvent::FocusOut && (o == CxWidth || o == CxHeight || o == CxNum) &&
        Pages->currentIndex() == 1)
        dimensionsChanged();
    if (e->type() == QEvent::FocusOut && o == CxQuantity)
        recomputeSum();
    // The percentage boxes have no handler while typing, so leaving one with Tab or the mouse
    // takes its value over here, as Enter does.
    if (e->type() == QEvent::FocusOut && o == DarsadeTakhfif_OnD)
        percentEntered(DarsadeTakhfif_OnD, nullptr);
    if (e->type() == QEvent::FocusOut && o == DarsadeTakhfif_OnPD)
        percentEntered(DarsadeTakhfif_OnPD, PriceTakhfif_OnPD);
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    if (o == CxQuantity) {
        // The slash switches between main unit and box and never reaches the text. When no box is
        // on offer, SelectUnit leaves the unit as it is.
        if (k->text() == u"/") {
            SelectUnit(SKala_Packing == Packing::SP_Pack ? Packing::SP_Kala : Packing::SP_Pack);
            return true;
        }
        if (enter) {
            recomputeSum();
            focusPrice();
            return true;
        }
        if (k->key() == Qt::Key_Down) {
            if (cxKalaSector->isVisible() && cxKalaSector->isEnabled()) {
                cxKalaSector->setFocus();
                cxKalaSector->showPopup();
            } else {
                focusPrice();
            }
            return true;
        }
        if (k->key() == Qt::Key_Up) {
            Co_Anbar->setFocus();
            Co_Anbar->showPopup();
            return true;
        }
    } else if (o == CxUnitPrice) {
        if (enter) {
            // On returns Enter skips the discount even if its panel is visible and goes straight
            // on to tracking and acceptance.
            const bool returns =
                context.S_F_K == SF_kind::SF_BFO || context.S_F_K == SF_kind::SF_BKH;
            if (returns || !P_Takhfif->isVisible()) {
                afterDiscountEnter();
            } else {
                discountBox()->setFocus();
                if (auto* le = qobject_cast<QLineEdit*>(discountBox()))
                    le->selectAll();
            }
            return true;
        }
        if (k->key() == Qt::Key_Down && CxKalaPrice->isVisible() && CxKalaPrice->isEnabled() &&
            CxKalaPrice->count() > 1) {
            CxKalaPrice->setFocus();
            CxKalaPrice->showPopup();
            return true;
        }
        if (k->key() == Qt::Key_Up) {
            CxQuantity->setFocus();
            return true;
        }
    } else if (o == PriceTakhfif_OnP || o == PriceTakhfif_OnPD) {
        if (enter) {
            amountEntered(static_cast<NumberEdit*>(o));
            afterDiscountEnter();
            return true;
        }
        if (k->key() == Qt::Key_Up) {
            focusPrice();
            return true;
        }
    } else if (o == DarsadeTakhfif_OnD || o == DarsadeTakhfif_OnPD) {
        if (enter) {
            // Hands over the amount box on the page that has one, so both boxes agree before the
            // line moves on.
            percentEntered(static_cast<NumberEdit*>(o),
                           o == DarsadeTakhfif_OnPD ? PriceTakhfif_OnPD : nullptr);
            afterDiscountEnter();
            return true;
        }
    } else if (o == KalaDesc) {
        if (enter) {
            AcceptLine();
            return true;
        }
        if (k->key() == Qt::Key_Up) {
            focusPrice();
            return true;
        }
    } else if (o == Cx_FOPrice || o == Cx_RePrice || o == Cx_Fo2Price) {
        if (enter) {
            if (o == Cx_FOPrice)
                Cx_RePrice->setFocus();
            else if (o == Cx_RePrice)
                Cx_Fo2Price->setFocus();
            else
                dxButton3->setFocus();
            return true;
        }
        if (k->key() == Qt::Key_Up) {
            if (o == Cx_FOPrice)
                focusPrice();
            else
                (o == Cx_RePrice ? Cx_FOPrice : Cx_RePrice)->setFocus();
            return true;
        }
    } else if (o == CxWidth || o == CxHeight || o == CxNum) {
        // Enter walks length, width, count and then the quantity, which by then holds the value
        // computed from the three.
        if (enter) {
            dimensionsChanged();
            (o == CxWidth    ? static_cast<QWidget*>(CxHeight)
             : o == CxHeight ? static_cast<QWidget*>(CxNum)
                             : static_cast<QWidget*>(CxQuantity))
                ->setFocus();
            return true;
        }
    } else if ((o == cxKalaSector || o == Co_Anbar) && enter) {
        // Enter can close on an entry reached with the keys, so the warehouse is applied here; if
        // it is already applied, the call returns at once.
        if (o == Co_Anbar)
            warehouseChosen();
        CxQuantity->setFocus();
        return true;
    } else if (o == CxKalaPrice && enter && CxKalaPrice->currentIndex() > 0) {
        // A chosen price moves on as if Enter had been pressed in the price box, which leads to
        // the discount or to tracking. The blank row does not qualify and falls through.
        QKeyEvent again(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        return eventFilter(CxUnitPrice, &again);
    }
    return QDialog::eventFilter(o, e);
}

} // namespace tavrik::documents::ui
