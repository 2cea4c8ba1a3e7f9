/*
 * Runs the modal window in which a cashier enters or changes one goods line: quantity, packing,
 * unit price, discount and description, with a running total. The caller fills the goods, stock
 * and document fields, and setLine for a stored line, before the first show, because showEvent
 * reads the units and derives the tracking state from them. Enter then walks the boxes and on to
 * the model, batch and serial selections, whose rows live on the server under the document and
 * line ids. OK passes through CheckSelectedKala, while any other way out goes through done, which
 * may refuse to close. EditLineInGoodsDialog at the end wraps the edit of a stored line and turns
 * a database failure into a result.
 */
#include "retail/ui/UR_SelectKala.h"

#include "app/Access.h"
#include "app/AppGlobals.h"
#include "app/Options.h"
#include "app/ui/UMainForm.h"
#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/NumberText.h"
#include "common/ui/NumberEdit.h"
#include "documents/Tracking.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/station/ErrorLog.h"
#include "retail/ShortGoodsProduction.h"
#include "rules/InvoiceTotals.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

// The threshold is warning, so the info line written by showEvent appears only once this category
// is switched on in the logging rules.
Q_LOGGING_CATEGORY(lcSelectKala, "tavrik.retail.selectkala", QtWarningMsg)

namespace tavrik::retail::ui {

using db::Query;

namespace {

// The values index the window class names in openTracking, so the order here and the order of that
// array must change together.
enum TrackingKind
{
    TrackModel,
    TrackExp,
    TrackSerial,
};

// A number box wide enough for `widest` whole: Western, Persian and Arabic-Indic digits and
// the separators of either kind are read (common/NumberText.h).
QLineEdit* numberBox(QWidget* parent, const char* name, int maxLength, const QString& widest)
{
    auto* e = new tavrik::ui::NumberEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(maxLength);
    // The window runs right to left; numbers are entered left to right, so the box overrides the
    // inherited direction.
    e->setLayoutDirection(Qt::LeftToRight);
    e->setAlignment(Qt::AlignLeft);
    const QFontMetrics fm(e->font());
    // Three average characters and 12 pixels on top of the widest text leave room for the frame
    // and the cursor.
    e->setMinimumWidth(fm.horizontalAdvance(widest) + 3 * fm.averageCharWidth() + 12);
    return e;
}

} // namespace

// Groups the whole part in threes. Sign and fraction are set aside first so that they don't count
// as digits: the text -1234567.5 gives the whole part 1234567, grouped as 1,234,567, and comes
// back as -1,234,567.5.
QString GoodsLineAmountText(Currency v)
{
    const QString plain = v.toString();
    const bool negative = plain.startsWith(u'-');
    const QString unsignedText = negative ? plain.mid(1) : plain;
    const qsizetype point = unsignedText.indexOf(u'.');
    QString whole = point < 0 ? unsignedText : unsignedText.left(point);
    // Working from the right keeps the positions still to come valid after an insertion. For
    // 1234567 commas go in at 4 and then at 1; for 123 the start is 0 and the loop doesn't run, so
    // no leading comma appears.
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, u',');
    return (negative ? QStringLiteral("-") : QString()) + whole +
           (point < 0 ? QString() : unsignedText.mid(point));
}

namespace {

// An empty box counts as 0; nullopt for a text that is not a number.
std::optional<Quantity> quantityOf(const QLineEdit* e)
{
    const QString t = e->text().trimmed();
    if (t.isEmpty())
        return Quantity();
    return ParseQuantityText(t);
}

// Reads money by the same rule as quantityOf. Callers must keep nullopt apart from zero: a blank
// discount is a valid zero, while unreadable text blanks the total and fails the check on OK.
std::optional<Currency> amountOf(const QLineEdit* e)
{
    const QString t = e->text().trimmed();
    if (t.isEmpty())
        return Currency();
    return ParseCurrencyText(t);
}

} // namespace

TFR_SelectKala::TFR_SelectKala(QWidget* owner, db::Connection& server, db::Connection* local)
    : QDialog(owner), m_server(server), m_local(local)
{
    setObjectName(QStringLiteral("FR_SelectKala"));
    setWindowTitle(SelectKalaTexts::Caption);
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);

    auto* grid = new QGridLayout;
    Lb_KalaCode = new QLabel(this);
    Lb_KalaCode->setObjectName(QStringLiteral("Lb_KalaCode"));
    Lb_KalaName = new QLabel(this);
    Lb_KalaName->setObjectName(QStringLiteral("Lb_KalaName"));
    grid->addWidget(new QLabel(QStringLiteral("کد کالا :"), this), 0, 0);
    grid->addWidget(Lb_KalaCode, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("نام کالا :"), this), 1, 0);
    grid->addWidget(Lb_KalaName, 1, 1, 1, 3);

    CxQuantity = numberBox(this, "CxQuantity", 10, QStringLiteral("9999999.999"));
    Lb_Unit = new QLabel(this);
    Lb_Unit->setObjectName(QStringLiteral("Lb_Unit"));
    Lb_Pack1 = new QLabel(this);
    Lb_Pack1->setObjectName(QStringLiteral("Lb_Pack1"));
    Lb_Pack2 = new QLabel(this);
    Lb_Pack2->setObjectName(QStringLiteral("Lb_Pack2"));
    Lb_SelectedPack = new QLabel(this);
    Lb_SelectedPack->setObjectName(QStringLiteral("Lb_SelectedPack"));
    auto* packs = new QHBoxLayout;
    packs->setSpacing(5);
    packs->addWidget(Lb_Unit);
    packs->addWidget(Lb_Pack1);
    packs->addWidget(Lb_Pack2);
    packs->addWidget(Lb_SelectedPack);
    grid->addWidget(new QLabel(QStringLiteral("تعداد يا مقدار :"), this), 2, 0);
    grid->addWidget(CxQuantity, 2, 1);
    grid->addLayout(packs, 2, 2);

    // Twelve digits with their thousands separators.
    CxUnitPrice = numberBox(this, "CxUnitPrice", 16, QStringLiteral("999,999,999,999"));
    grid->addWidget(new QLabel(QStringLiteral("قيـــمت واحد :"), this), 3, 0);
    grid->addWidget(CxUnitPrice, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("ريال"), this), 3, 2);

    PanelTakhfif = new QWidget(this);
    PanelTakhfif->setObjectName(QStringLiteral("PanelTakhfif"));
    auto* discount = new QHBoxLayout(PanelTakhfif);
    discount->setContentsMargins(0, 0, 0, 0);
    CxTakhfif = numberBox(PanelTakhfif, "CxTakhfif", 16, QStringLiteral("999,999,999,999"));
    CxTakhfif->setPlaceholderText(QStringLiteral("0"));
    discount->addWidget(new QLabel(QStringLiteral("تخفيف اين کالا :"), PanelTakhfif));
    discount->addWidget(CxTakhfif);
    grid->addWidget(PanelTakhfif, 4, 0, 1, 3);

    cxSumPrice = numberBox(this, "cxSumPrice", 30, QStringLiteral("9,999,999,999,999,999"));
    cxSumPrice->setReadOnly(true);
    // The total is output only, so Tab and mouse clicks pass it by.
    cxSumPrice->setFocusPolicy(Qt::NoFocus);
    grid->addWidget(new QLabel(QStringLiteral("جمع مبلغ:"), this), 5, 0);
    grid->addWidget(cxSumPrice, 5, 1);

    PanelDesc = new QWidget(this);
    PanelDesc->setObjectName(QStringLiteral("PanelDesc"));
    auto* desc = new QHBoxLayout(PanelDesc);
    desc->setContentsMargins(0, 0, 0, 0);
    KalaDesc = new QPlainTextEdit(PanelDesc);
    KalaDesc->setObjectName(QStringLiteral("KalaDesc"));
    KalaDesc->setMaximumHeight(60);
    desc->addWidget(new QLabel(QStringLiteral(" شرح کالا :(F6)"), PanelDesc));
    desc->addWidget(KalaDesc);

    BtnOk = new QPushButton(QStringLiteral("قبول"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnCancel = new QPushButton(QStringLiteral("انصراف"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    // Push buttons in a QDialog are auto-default, and Enter could then press one of them. Here
    // Enter is the key that moves from box to box, see eventFilter.
    BtnOk->setAutoDefault(false);
    BtnCancel->setAutoDefault(false);
    // A failed check leaves the window open. Ctrl+S and the end of trackingChain click this same
    // button, so they can't get round the check.
    connect(BtnOk, &QPushButton::clicked, this, [this] {
        if (CheckSelectedKala())
            accept();
    });
    // reject ends in done, where an unsettled tracking selection can still hold the window open.
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);

    auto* v = new QVBoxLayout(this);
    v->addLayout(grid);
    v->addWidget(PanelDesc);
    v->addLayout(buttons);

    for (QLineEdit* e : {CxQuantity, CxUnitPrice, CxTakhfif}) {
        e->installEventFilter(this);
        connect(e, &QLineEdit::textChanged, this, [this] { recomputeTotal(); });
    }
    // Amounts read with their separators once the cashier leaves the box.
    for (QLineEdit* e : {CxUnitPrice, CxTakhfif})
        connect(e, &QLineEdit::editingFinished, this, [e] {
            // A blank box stays blank instead of turning into 0, and unreadable text is left for
            // the cashier to correct.
            if (const auto amount = amountOf(e); amount && !e->text().trimmed().isEmpty())
                e->setText(GoodsLineAmountText(*amount));
        });
    // The pack names are plain labels, which have no clicked signal; eventFilter turns a mouse
    // press on them into a choice of packing.
    Lb_Pack1->installEventFilter(this);
    Lb_Pack2->installEventFilter(this);
    // Comes after the connections and after all boxes exist, because the change runs
    // recomputeTotal, which reads the price and discount boxes and writes the total.
    CxQuantity->setText(QStringLiteral("1"));
}

// Loads a line before the window is first shown. RecordId 0 stands for a new line; any other value
// ties the tracking rows and the closing rule to a stored one.
void TFR_SelectKala::setLine(const DialogLine& d)
{
    RecordId = d.RecordId;
    CxQuantity->setText(d.quantity.toString());
    CxUnitPrice->setText(GoodsLineAmountText(d.price));
    // A zero discount is shown as an empty box, which amountOf reads back as zero, so the line
    // survives the round trip through line().
    CxTakhfif->setText(d.discount.isZero() ? QString() : GoodsLineAmountText(d.discount));
    KalaDesc->setPlainText(d.desc);
    // Only stored here. The first showEvent takes it as the preset, once the units are read and it
    // is known whether the goods have packs.
    SKala_Packing = d.packing;
}

// Collects the boxes into a line. Unreadable text becomes zero here, so the result is meaningful
// only after CheckSelectedKala has accepted the entry.
DialogLine TFR_SelectKala::line() const
{
    DialogLine d;
    d.RecordId = RecordId;
    // The number stays as typed, in the unit named by packing; 2 packs remain 2. The amount in
    // base units comes from requestedQuantity.
    d.quantity = quantityOf(CxQuantity).value_or(Quantity());
    d.packing = SKala_Packing;
    d.price = amountOf(CxUnitPrice).value_or(Currency());
    d.discount = amountOf(CxTakhfif).value_or(Currency());
    d.desc = KalaDesc->toPlainText();
    return d;
}

// Gives the quantity in the base unit, the one used for stock, tracking and the total. Unreadable
// text counts as zero, and so does a packing other than the two handled here.
Quantity TFR_SelectKala::requestedQuantity() const
{
    const Quantity typed = quantityOf(CxQuantity).value_or(Quantity());
    if (SKala_Packing == SP_Kala)
        return typed;
    // Both factors are scaled integers, so their product carries the scale twice and is divided by
    // it once. With a scale of 1000, 2.5 packs of 12 are 2500 * 12000 / 1000 = 30000, that is 30.
    // The 128-bit product keeps the multiplication from overflowing before the division.
    if (SKala_Packing == SP_Pack)
        return Quantity::fromScaled(
            std::int64_t(divideRounded(__int128(typed.scaled()) * SKala_InBox.scaled(),
                                       Quantity::scale, Rounding::HalfAwayFromZero)));
    return {};
}

// A disabled price box is also passed over by the Enter path and by focusField, and the flag goes
// to the line rules in CheckSelectedKala.
void TFR_SelectKala::setPriceEnabled(bool enabled)
{
    m_priceEnabled = enabled;
    CxUnitPrice->setEnabled(enabled);
}

void TFR_SelectKala::setDescriptionVisible(bool visible)
{
    PanelDesc->setVisible(visible);
}

// Reads the unit names and pack size of S_KCode and resets the packing to the base unit. A caller
// that wants another packing kept must save it first, as showEvent does.
void TFR_SelectKala::ReadKalaUnits()
{
    Lb_Unit->clear();
    Lb_Pack1->clear();
    Lb_Pack2->clear();
    Lb_SelectedPack->clear();
    m_unit1.clear();
    m_unit2.clear();
    const bool withR2 = app::Opt.P_WithR2;
    try {
        // Both queries return five columns in the same order, with NULL in place of the second
        // unit when it is switched off, so K_NuInBox is column 4 either way. The outer join keeps
        // goods that have no second unit.
        Query q(m_server, withR2
                              ? QStringLiteral("SELECT K.U_Code1, U1.Name, K.U_Code2, U2.Name, "
                                               "K.K_NuInBox FROM KalaId K INNER JOIN Unit1 U1 ON "
                                               "K.U_Code1 = U1.U_Code1 LEFT OUTER JOIN Unit2 U2 ON "
                                               "K.U_Code2 = U2.U_Code2 WHERE K.K_Code = :KCode")
                              : QStringLiteral("SELECT K.U_Code1, U1.Name, NULL, NULL, K.K_NuInBox "
                                               "FROM KalaId K INNER JOIN Unit1 U1 ON K.U_Code1 = "
                                               "U1.U_Code1 WHERE K.K_Code = :KCode"));
        q.bind(QStringLiteral("KCode"), S_KCode);
        if (q.first()) {
            m_unit1 = q.at(1).toString();
            // A pack needs a second unit and a pack size other than zero. Otherwise m_unit2 stays
            // empty, and that is what hasPacks tests, not SKala_InBox.
            if (withR2 && !q.at(2).isNull() && !q.at(4).toQuantity().isZero()) {
                SKala_InBox = Quantity::fromWhole(q.at(4).toQuantity().whole());
                m_unit2 = q.at(3).toString();
            }
        }
    } catch (const db::DbError& e) {
        // The window stays usable after a failed read: the unit names are blank and only the base
        // unit can be chosen.
        app::LogFormError(objectName(), e.message());
    }
    Lb_Pack1->setText(m_unit1);
    Lb_SelectedPack->setText(m_unit1);
    SKala_Packing = SP_Kala;
    Lb_Unit->setText(QStringLiteral("هر ") + m_unit1);
    if (!m_unit2.isEmpty())
        Lb_Pack2->setText(QStringLiteral(" /") + m_unit2);
}

bool TFR_SelectKala::hasPacks() const
{
    return app::Opt.P_WithR2 && !m_unit2.isEmpty();
}

// Changes the meaning of the typed number, not the number: with 12 in a pack, 2 goes from 2 pieces
// to 24 in the total. A request for packs on goods without them leaves the packing as it was.
void TFR_SelectKala::choosePacking(PackingKind p)
{
    if (p == SP_Pack && !hasPacks())
        return;
    SKala_Packing = p;
    Lb_SelectedPack->setText(p == SP_Pack ? m_unit2 : m_unit1);
    recomputeTotal();
}

void TFR_SelectKala::recomputeTotal()
{
    const auto price = amountOf(CxUnitPrice);
    const auto discount = amountOf(CxTakhfif);
    // One unreadable box blanks the total, so an outdated sum isn't left standing beside the new
    // text.
    if (!price || !discount || !quantityOf(CxQuantity)) {
        cxSumPrice->clear();
        return;
    }
    try {
        const Currency total = GoodsLineTotal(requestedQuantity(), *price, *discount);
        // The cut to whole units is for display alone: 1500.75 is shown as 1,500, while the value
        // in the line isn't touched.
        cxSumPrice->setText(GoodsLineAmountText(total.rounded(0, Rounding::Truncate)));
    } catch (const std::exception&) {
        cxSumPrice->clear();
    }
}

// For provider kind I, a control flag on either the store or the goods is enough; kind E is not
// controlled. Another kind yields NULL, and goods without an inventory row in the store yield no
// row; both count as not controlled.
bool TFR_SelectKala::IsStockControlled(const QString& A_Code, const QString& K_Code)
{
    Query q(m_server,
            QStringLiteral("SELECT CASE K.K_ProviderKind WHEN 'I' THEN CASE WHEN "
                           "COALESCE(A.CtrlMojodi, 0) = 1 OR K.CtrMojodi = 1 THEN 1 ELSE 0 END "
                           "WHEN 'E' THEN 0 END FROM Inventory I JOIN AnbarId A ON A.A_Code = "
                           "I.A_Code JOIN KalaId K ON K.K_Code = I.K_Code WHERE I.A_Code = :A AND "
                           "I.K_Code = :K"));
    q.bind(QStringLiteral("A"), A_Code).bind(QStringLiteral("K"), K_Code);
    return q.first() && !q.at(0).isNull() && q.at(0).toBool();
}

bool TFR_SelectKala::HasActiveRetailDiscount()
{
    DiscountRule rule;
    LoadActiveRetailDiscounts(m_server, Clock::now(), rule);
    return rule.active();
}

// Totals the tracking rows chosen for this line, found by document, line, store and goods. The
// column and table go in as SQL text and so must come from constants in the code; the values are
// bound.
Quantity TFR_SelectKala::selectedSum(const char* table, bool count)
{
    // The tracking dialogs keep their rows on the server, where the working lines they belong
    // to live.
    db::Connection& c = m_server;
    Query q(c, QStringLiteral("SELECT &What FROM &T WHERE TmpHeader_id = :H AND "
                              "COALESCE(TmpDetail_RowId, 0) = :R AND A_Code = :A AND K_Code = :K"));
    q.macro(QStringLiteral("What"),
            count ? db::SqlFragment("COUNT(*)") : db::SqlFragment("COALESCE(SUM(Qty), 0)"))
        .macro(QStringLiteral("T"), db::SqlFragment::identifier(QString::fromLatin1(table)))
        .bind(QStringLiteral("H"), qlonglong(TmpFactorId))
        .bind(QStringLiteral("R"), qlonglong(RecordId))
        .bind(QStringLiteral("A"), S_ACode)
        .bind(QStringLiteral("K"), S_KCode);
    if (!q.first())
        return {};
    return count ? Quantity::fromWhole(q.at(0).toInt64()) : q.at(0).toQuantity();
}

Quantity TFR_SelectKala::GetSelectedModelQty()
{
    return selectedSum("Tmp_Model", false);
}

Quantity TFR_SelectKala::GetSelectedExpQty()
{
    return selectedSum("Tmp_Exp", false);
}

// Serials are counted by row, one piece to a row, instead of summing Qty.
Quantity TFR_SelectKala::GetSelectedSerialQty()
{
    return selectedSum("Tmp_Serial", true);
}

// Opens one tracking window for the quantity asked for and records in the matching flag whether
// the selection is complete. A quantity must be present first, since the selection is measured
// against it.
void TFR_SelectKala::openTracking(int kind)
{
    const Quantity q = requestedQuantity();
    if (!(q > Quantity())) {
        ShowInfoMessage(AddTexts::TrackingNoQuantity);
        focusField(LineField::Quantity);
        return;
    }
    // The comparison comes first so that the stock query runs only when the quantity exceeds the
    // stock known to the window.
    if (q > S_KMojodi && IsStockControlled(S_ACode, S_KCode)) {
        ShowInfoMessage(AddTexts::OverStock);
        focusField(LineField::Quantity);
        return;
    }
    static const char* const classes[] = {"TFFactorModel", "TFFactorExp", "TFFactorSerial"};
    QWidget* w = app::CreateChildWindow(QString::fromLatin1(classes[kind]), this, true);
    w->setWindowTitle(w->windowTitle() + u' ' + S_KName);
    // The window is created by class name, so its input is handed over as named properties, all
    // before exec starts it.
    w->setProperty("TmpFactorId", TmpFactorId);
    w->setProperty("TmpDetailRowID", RecordId);
    w->setProperty("Selected_ACode", S_ACode);
    w->setProperty("Selected_KCode", S_KCode);
    w->setProperty("LAnbarName", S_AName);
    w->setProperty("LKalaName", S_KName);
    // The request is passed in base units: for 2 packs of 12 the window is asked for 24.
    w->setProperty("EdRequest", q.toString());
    if (kind == TrackExp)
        w->setProperty("CxQuantityDecimals", S_KPointFlag ? 3 : 0);
    // The document this line belongs to: a sale (or its correction), or a sales return. The
    // counter always picks batches and serials from stock; a return takes its serials from
    // those sold and enters its batches anew.
    documents::TrackingContext ctx;
    ctx.S_F_K = MainFormKind == MBFactor ? documents::SF_kind::SF_BFO : documents::SF_kind::SF_FO;
    w->setProperty("TrackingContext", QVariant::fromValue(ctx));
    if (kind == TrackExp)
        w->setProperty("Page", documents::ExpPageFor(ctx.S_F_K) == documents::TrackingPage::New
                                   ? QStringLiteral("TbNewExp")
                                   : QStringLiteral("TbSelectExp"));
    if (kind == TrackSerial)
        w->setProperty("Page", QStringLiteral("TbSelectSerial"));
    // The flag is cleared before the window runs, so a cancelled or unavailable selection leaves
    // the line incomplete even if an earlier one was complete.
    bool* flag = kind == TrackModel ? &Is_Correct_Selected_Model
                 : kind == TrackExp ? &Is_Correct_Selected_Exp
                                    : &Is_Correct_Selected_Serial;
    *flag = false;
    auto* d = qobject_cast<QDialog*>(w);
    if (!d || app::IsPendingWindow(w)) {
        // A tracking window still to come: nothing is selected.
        delete w;
        return;
    }
    // exec runs its own event loop, in which the window may be destroyed. The guard then turns
    // null, and deleting null does nothing.
    QPointer<QDialog> guard(d);
    const int result = d->exec();
    if (result == QDialog::Accepted) {
        // The sum is read back from the server rows. Acceptance alone isn't enough: with 24
        // requested and 20 selected the flag stays false.
        const Quantity selected = kind == TrackModel ? GetSelectedModelQty()
                                  : kind == TrackExp ? GetSelectedExpQty()
                                                     : GetSelectedSerialQty();
        *flag = selected == q;
    }
    delete guard.data();
}

void TFR_SelectKala::OpenModelSelection()
{
    openTracking(TrackModel);
}

void TFR_SelectKala::OpenExpSelection()
{
    openTracking(TrackExp);
}

void TFR_SelectKala::OpenSerialSelection()
{
    openTracking(TrackSerial);
}

// Takes one step per call: opens the first incomplete selection in the order model, batch, serial,
// and clicks OK once all three are complete. The cashier presses Enter again after each window to
// go on.
void TFR_SelectKala::trackingChain()
{
    if (!Is_Correct_Selected_Model)
        OpenModelSelection();
    else if (!Is_Correct_Selected_Exp)
        OpenExpSelection();
    else if (Is_Correct_Selected_Serial)
        BtnOk->click();
    else
        OpenSerialSelection();
}

// For the three tracking fields there is no box to focus, so their selection window is opened
// instead. A disabled price box leaves the focus where it is.
void TFR_SelectKala::focusField(LineField f)
{
    switch (f) {
    case LineField::Quantity:
        CxQuantity->setFocus();
        CxQuantity->selectAll();
        break;
    case LineField::Price:
        if (CxUnitPrice->isEnabled()) {
            CxUnitPrice->setFocus();
            CxUnitPrice->selectAll();
        }
        break;
    case LineField::Model:
        OpenModelSelection();
        break;
    case LineField::Exp:
        OpenExpSelection();
        break;
    case LineField::Serial:
        OpenSerialSelection();
        break;
    case LineField::None:
        break;
    }
}

// Gathers the entry and the state of the window for the rules in retail::CheckSelectedKala, then
// acts on the verdict. True means the line may be accepted; otherwise the cashier has been told or
// asked something and the window stays open.
bool TFR_SelectKala::CheckSelectedKala()
{
    GoodsLineInput in;
    const auto typed = quantityOf(CxQuantity);
    const auto price = amountOf(CxUnitPrice);
    const auto discount = amountOf(CxTakhfif);
    in.computable = typed && price && discount;
    if (in.computable) {
        try {
            // A trial run whose result is dropped; what matters is whether the total can be
            // computed without an exception.
            GoodsLineTotal(requestedQuantity(), *price, *discount);
        } catch (const std::exception&) {
            in.computable = false;
        }
    }
    in.q = requestedQuantity();
    in.price = price.value_or(Currency());
    in.discount = discount.value_or(Currency());
    in.priceEnabled = m_priceEnabled;
    in.sale = sale;
    in.alertOnPrice = app::Opt.RPBarcode_AlertOnPrice;
    in.lastPurchase = S_K_LPKharid;
    in.mojodi = S_KMojodi;
    in.modelOk = Is_Correct_Selected_Model;
    in.expOk = Is_Correct_Selected_Exp;
    in.serialOk = Is_Correct_Selected_Serial;
    // The control flag and the production formula matter only when a sale exceeds the stock, so
    // other lines skip these queries.
    if (sale && in.q > S_KMojodi) {
        in.stockControlled = IsStockControlled(S_ACode, S_KCode);
        in.hasFormula = in.stockControlled && HasProductionFormula(S_KCode);
    }
    // The qualification is needed: inside the class the plain name finds this method, not the rule
    // function.
    const GoodsLineVerdict v = retail::CheckSelectedKala(in);
    if (v.accepted())
        return true;
    if (v.askProduce) {
        // Even after a production the answer is false. The stock is read again and the cashier
        // confirms once more, so the line is checked against the new figure.
        if (ShowQuestionMessage(v.message, mtConfirmation, mbYes | mbNo) == mrYes)
            ProduceShortKala();
        focusField(LineField::Quantity);
        RefreshSelectedKala(S_KCode);
        return false;
    }
    if (v.focus == LineField::Model || v.focus == LineField::Exp || v.focus == LineField::Serial) {
        ShowInfoMessage(v.message);
        focusField(v.focus);
        return false;
    }
    ShowInfoMessage(v.message);
    focusField(v.focus);
    return false;
}

bool TFR_SelectKala::HasProductionFormula(const QString& K_Code)
{
    return retail::HasProductionFormula(m_server, K_Code);
}

void TFR_SelectKala::ProduceShortKala()
{
    // The production runs on the company-year database, also while the sale is local.
    try {
        // The stock returned by the production replaces the known one; when the call throws, the
        // old figure stays.
        S_KMojodi = retail::ProduceShortKala(
            m_server, ProductionRequest{S_KCode, S_ACode, requestedQuantity(), S_KMojodi});
    } catch (const db::DbError& e) {
        app::LogFormError(objectName(), e.message());
        ShowInfoMessage(SelectKalaTexts::DbWriteFailed + QStringLiteral("\r\n") + e.message());
    }
}

void TFR_SelectKala::RefreshSelectedKala(const QString& K_Code)
{
    // The line is new from here on, and its checks see the new stock.
    RecordId = 0;
    // List_PrRe is the price column when the station has none set. The row refreshes stock and
    // names; the price box keeps what was typed. If no row is found, the previous data stays.
    const auto g = OpenGoodsRow(m_server, S_ACode, K_Code,
                                app::PosPriceField.isEmpty() ? QStringLiteral("List_PrRe")
                                                             : app::PosPriceField);
    if (g) {
        S_KMojodi = g->Mojodi;
        S_KPointFlag = g->Point_Flag;
        S_KCode = g->K_Code;
        S_KName = g->K_Name1;
        Lb_KalaCode->setText(S_KCode);
        Lb_KalaName->setText(S_KName);
    }
    focusField(LineField::Quantity);
}

// A new line's serials go with it when its dialog is left without OK; a stored line's serials
// are counted by the line's closing rule like its other tracking.
bool TFR_SelectKala::serialRule()
{
    // Nothing to drop for goods without serials or for a stored line. Every path returns true, so
    // a failed deletion is logged but doesn't hold the window open.
    if (!SKala_Have_Serial || RecordId != 0)
        return true;
    try {
        db::StoredProc sp(m_server, QStringLiteral("Del_Non_Selected_Serial;1"));
        sp.param(QStringLiteral("TmpHeader_id")) = qlonglong(TmpFactorId);
        sp.param(QStringLiteral("TmpDetail_RowId")) = qlonglong(0);
        sp.param(QStringLiteral("A_Code")) = S_ACode;
        sp.param(QStringLiteral("K_Code")) = S_KCode;
        sp.execProc();
    } catch (const db::DbError& e) {
        app::LogFormError(objectName(), e.message());
    }
    return true;
}

// Settles the tracking rows when the window is left without OK: a new line's selections are
// deleted, while a stored line must still match its own. False keeps the window open.
bool TFR_SelectKala::closeAllowed()
{
    const auto rule = [&](bool tracked, const char* proc, const char* table, const QString& changed,
                          const QString& locked) {
        if (!tracked)
            return true;
        // The rows of a new line are filed under line id 0 and have no line to belong to once the
        // entry is dropped. A failure here is logged and doesn't block leaving.
        if (RecordId == 0) {
            try {
                db::StoredProc sp(m_server, QString::fromLatin1(proc));
                sp.param(QStringLiteral("TmpHeader_id")) = qlonglong(TmpFactorId);
                sp.param(QStringLiteral("TmpDetail_RowId")) = qlonglong(0);
                sp.param(QStringLiteral("A_Code")) = S_ACode;
                sp.param(QStringLiteral("K_Code")) = S_KCode;
                sp.execProc();
            } catch (const db::DbError& e) {
                app::LogFormError(objectName(), e.message());
            }
            return true;
        }
        const db::Field lineQty = Query::scalar(
            m_server,
            QStringLiteral("SELECT K_Qty1 FROM TmpDFactor WHERE Id = :H AND RowID = :R AND "
                           "A_Code = :A AND K_Code = :K"),
            {{QStringLiteral("H"), qlonglong(TmpFactorId)},
             {QStringLiteral("R"), qlonglong(RecordId)},
             {QStringLiteral("A"), S_ACode},
             {QStringLiteral("K"), S_KCode}});
        // The stored quantity is compared, not the typed one, because leaving without OK keeps the
        // stored line. With 5 stored and 7 now selected, the close is refused.
        const Quantity sum = selectedSum(table, false);
        if (lineQty.toQuantity() == sum)
            return true;
        // The message depends on the box: if the typed quantity is also 7, the selection fits the
        // new entry and the first text is shown; otherwise the second.
        ShowInfoMessage(requestedQuantity() == sum ? changed : locked);
        return false;
    };
    // A refusal stops the chain, so the later checks don't run. For a new line each rule returns
    // true, and all its tracked selections are cleared.
    return rule(SKala_Have_Model, "Del_Non_Selected_Model;1", "Tmp_Model",
                SelectKalaTexts::ModelChanged, SelectKalaTexts::ModelLocked) &&
           rule(SKala_Have_Exp, "Del_Non_Selected_Exp;1", "Tmp_Exp", SelectKalaTexts::ExpChanged,
                SelectKalaTexts::ExpLocked) &&
           serialRule();
}

// Cancel, Esc and closing the window all arrive here, which makes it the one place for the closing
// rule. Accepted results skip it, having passed CheckSelectedKala.
void TFR_SelectKala::done(int r)
{
    if (r != QDialog::Accepted) {
        bool allowed = true;
        try {
            // A database error leaves allowed at true, so the cashier isn't locked in the window
            // while the server can't be read.
            allowed = closeAllowed();
        } catch (const db::DbError& e) {
            app::LogFormError(objectName(), e.message());
        }
        if (!allowed)
            return;
    }
    QDialog::done(r);
}

void TFR_SelectKala::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Setup runs on the first show only; a later show must not reset the packing or the tracking
    // flags.
    if (m_shown)
        return;
    m_shown = true;
    Lb_KalaCode->setText(S_KCode);
    Lb_KalaName->setText(S_KName);
    // Saved because ReadKalaUnits sets the packing back to the base unit. choosePacking then
    // restores the pack only if the goods have one.
    const PackingKind preset = SKala_Packing;
    ReadKalaUnits();
    if (preset == SP_Pack)
        choosePacking(SP_Pack);
    // Tracking that the goods don't carry counts as complete from the start, so trackingChain and
    // the line check pass over it.
    Is_Correct_Selected_Model = !SKala_Have_Model;
    Is_Correct_Selected_Exp = !SKala_Have_Exp;
    Is_Correct_Selected_Serial = !SKala_Have_Serial;
    bool ruleActive = false;
    try {
        ruleActive = HasActiveRetailDiscount();
    } catch (const db::DbError& error) {
        app::LogFormError(objectName(), error.message());
    }
    // The manual discount needs an MFactor document, no active discount rule and capability 4. A
    // failed rule look-up counts as no active rule.
    PanelTakhfif->setVisible(MainFormKind == MFactor && !ruleActive && app::HasCapability(4));
    recomputeTotal();
    CxQuantity->setFocus();
    CxQuantity->selectAll();
    qCInfo(lcSelectKala).noquote()
        << "shown code" << S_KCode << "name" << S_KName << "unit" << m_unit1 << "price"
        << CxUnitPrice->text() << "quantity" << CxQuantity->text() << "description"
        << (PanelDesc->isVisibleTo(this) ? "shown" : "hidden");
}

// Sees the keys of the three number boxes and the mouse presses on the two pack labels before they
// do. Returning true swallows the event.
bool TFR_SelectKala::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonPress && (watched == Lb_Pack1 || watched == Lb_Pack2)) {
        choosePacking(watched == Lb_Pack1 ? SP_Kala : SP_Pack);
        return true;
    }
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, e);
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_S && (k->modifiers() & Qt::ControlModifier)) {
        BtnOk->click();
        return true;
    }
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    if (k->key() == Qt::Key_F6 && PanelDesc->isVisible()) {
        KalaDesc->setFocus();
        return true;
    }
    // The slash switches between unit and pack and isn't typed into the box. It is swallowed for
    // goods without packs too, where choosePacking ignores it.
    if (watched == CxQuantity && k->text() == u"/") {
        choosePacking(SKala_Packing == SP_Pack ? SP_Kala : SP_Pack);
        return true;
    }
    if (watched == CxTakhfif && k->text() == u"-")
        return true;
    if (!enter)
        return QDialog::eventFilter(watched, e);
    // Enter goes from quantity to price to discount and then to trackingChain, leaving out a
    // disabled price box and a hidden discount panel.
    const bool discountShown = PanelTakhfif->isVisible();
    if (watched == CxQuantity) {
        if (CxUnitPrice->isEnabled())
            CxUnitPrice->setFocus();
        else if (discountShown)
            CxTakhfif->setFocus();
        else
            trackingChain();
        return true;
    }
    if (watched == CxUnitPrice) {
        if (discountShown)
            CxTakhfif->setFocus();
        else
            trackingChain();
        return true;
    }
    if (watched == CxTakhfif) {
        trackingChain();
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

// Edits a stored line, with the window supplied by GoodsLineDialog. A database error doesn't leave
// this function: it is logged, shown to the cashier and reported as LineVanished.
LineEditResult EditLineInGoodsDialog(const GoodsLineRequest& r, LineContext& ctx, qint64 rowId,
                                     const std::function<void(qint64 rowId)>& written)
{
    try {
        return EditLine(
            ctx, rowId,
            [&](const GoodsRow& g, DialogLine& d) { return GoodsLineDialog()(r, g, d); }, written);
    } catch (const db::DbError& e) {
        app::LogFormError(QStringLiteral("FRetail"), InvoiceTexts::UpdateLog + u' ' + e.message());
        ShowInfoMessage(InvoiceTexts::UpdateFailed);
        // An empty std::function throws when called, hence the test. On failure the callback gets
        // -1 in place of a row id.
        if (written)
            written(-1);
        return LineEditResult::LineVanished;
    }
}

} // namespace tavrik::retail::ui
