/*
 * Lets the user enter the quantity, and where needed the dimensions, of one goods line that
 * leaves, enters or moves between warehouses. Dimensions feed the quantity box, and a changed
 * quantity makes quantityChanged withdraw the confirmation of each tracking section that is on: 0
 * models, 1 expiry, 2 serials. OpenTracking confirms a section again once the stored rows add up
 * to the quantity, and ValidateLineDialog accepts only with all three flags true. The methods read
 * the document kind, warehouse, goods and tracking flags from members, so these have to be set
 * before the dialog is shown.
 */
#include "documents/ui/USelectKalaToGhabz.h"

#include "common/Dialogs.h"
#include "common/ui/NumberEdit.h"
#include "documents/ui/TrackingDialog.h"
#include "documents/ui/UFactorExp.h"
#include "documents/ui/UFactorModel.h"
#include "documents/ui/UFactorSerial.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrik::documents::ui {

namespace {

Quantity typed(const QLineEdit* e)
{
    return TypedQuantity(e->text());
}

QString shown(Quantity q, int decimals)
{
    return q.toFixed(decimals);
}

} // namespace

TFSelectKalaToGhabz::TFSelectKalaToGhabz(QWidget* owner, db::Connection& year)
    : QDialog(owner), m_year(year)
{
    setObjectName(QStringLiteral("FSelectKalaToGhabz"));
    setWindowTitle(QStringLiteral("مشخصات کالا"));
    setLayoutDirection(Qt::RightToLeft);
    setMinimumWidth(420);
    auto* top = new QVBoxLayout(this);
    LTitle = new QLabel(this);
    LTitle->setObjectName(QStringLiteral("LTitle"));
    LAnbar = new QLabel(this);
    LAnbar->setObjectName(QStringLiteral("LAnbar"));
    top->addWidget(LTitle);
    top->addWidget(LAnbar);
    auto* form = new QFormLayout;
    // Each box made here is watched by eventFilter, which relies on this for its Enter handling.
    auto edit = [this](const char* name) {
        auto* e = new tavrik::ui::NumberEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setLayoutDirection(Qt::LeftToRight);
        e->installEventFilter(this);
        return e;
    };
    PProperty = new QWidget(this);
    PProperty->setObjectName(QStringLiteral("PProperty"));
    auto* dims = new QFormLayout(PProperty);
    // The names mislead: CxWidth holds the length and CxHeight the width, as the captions below
    // and the getters length() and width() have it.
    CxWidth = edit("CxWidth");
    CxHeight = edit("CxHeight");
    CxNum = edit("CxNum");
    LThickness = new QLabel(this);
    LThickness->setObjectName(QStringLiteral("LThickness"));
    dims->addRow(QStringLiteral("طول :"), CxWidth);
    dims->addRow(QStringLiteral("عرض :"), CxHeight);
    dims->addRow(QStringLiteral("تعداد :"), CxNum);
    dims->addRow(QStringLiteral("ضخامت :"), LThickness);
    top->addWidget(PProperty);
    PProperty->hide();
    CxQty = edit("CxQty");
    form->addRow(QStringLiteral("مقدار :"), CxQty);
    top->addLayout(form);
    auto bar = [this, top](const char* name, const QString& text, int which) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        // Keeps QDialog from making this button the one that Enter presses.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, which] { OpenTracking(which); });
        top->addWidget(b);
        return b;
    };
    // The last argument is the section index used by barOn, correct, trackedTotal and
    // OpenTracking; the numbers in the button names do not follow it.
    cxHeader4 = bar("cxHeader4", QStringLiteral("F10 = ورود طــــــــــــــرح کالا "), 0);
    cxHeader3 = bar("cxHeader3", QStringLiteral("F11 =  ورود تاريخ انقضا براي کالا"), 1);
    cxHeader2 = bar("cxHeader2", QStringLiteral("     F12 = ورود شماره سريال براي کالا     "), 2);
    auto* buttons = new QHBoxLayout;
    BtnOk = new QPushButton(QStringLiteral("تاييد"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnCancel = new QPushButton(QStringLiteral("انصراف"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnOk->setAutoDefault(false);
    BtnCancel->setAutoDefault(false);
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);
    top->addLayout(buttons);
    connect(BtnOk, &QPushButton::clicked, this, &TFSelectKalaToGhabz::ValidateLineDialog);
    connect(BtnCancel, &QPushButton::clicked, this, &TFSelectKalaToGhabz::reject);
    // textChanged also fires when dimensionsChanged writes the quantity, so a calculated quantity
    // withdraws the confirmations just like a typed one. setValues holds this back through
    // m_settingValues.
    connect(CxQty, &QLineEdit::textChanged, this, [this] {
        if (!m_settingValues)
            quantityChanged();
    });
    // textEdited fires for typing only, so loading dimensions in setValues does not recalculate
    // the quantity and overwrite the one given.
    for (QLineEdit* e : {CxWidth, CxHeight, CxNum})
        connect(e, &QLineEdit::textEdited, this, [this] { dimensionsChanged(); });
    // Shows the tracking window modally by default; a replacement must return a QDialog result, as
    // OpenTracking compares it with Accepted.
    runTracking = [](TrackingDialog& d) { return d.exec(); };
}

Quantity TFSelectKalaToGhabz::quantity() const
{
    return typed(CxQty);
}
Quantity TFSelectKalaToGhabz::length() const
{
    return typed(CxWidth);
}
Quantity TFSelectKalaToGhabz::width() const
{
    return typed(CxHeight);
}
Quantity TFSelectKalaToGhabz::count() const
{
    return typed(CxNum);
}

// Loads a line without touching the confirmation flags, so those set beforehand stay valid.
// pointFlag has to be set first because it decides the decimals of the quantity: 2.5 is written as
// 2.500 when it is true, and without decimals when it is false.
void TFSelectKalaToGhabz::setValues(Quantity qty, Quantity len, Quantity wid, Quantity cnt)
{
    m_settingValues = true;
    CxQty->setText(shown(qty, pointFlag ? 3 : 0));
    CxWidth->setText(shown(len, 3));
    CxHeight->setText(shown(wid, 3));
    CxNum->setText(shown(cnt, 3));
    m_settingValues = false;
}

void TFSelectKalaToGhabz::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    switch (SelectedGhabzKind) {
    case TSelectedGhabzKind::ToHavaleh:
        LTitle->setText(QStringLiteral("حواله کالا از انبار"));
        LAnbar->setText(QStringLiteral("نــــام انبار مبدا:") + QLatin1Char(' ') + SourceAnbarName);
        break;
    case TSelectedGhabzKind::ToResid:
        LTitle->setText(QStringLiteral("رسيد کالا به انبار"));
        LAnbar->setText(QStringLiteral("نــــام انبار مقصد :") + QLatin1Char(' ') + DestAnbarName);
        break;
    case TSelectedGhabzKind::ToTrans:
        LTitle->setText(QStringLiteral("جابجايي کالا بين انبار ها"));
        LAnbar->setText(QStringLiteral(" از انبار :") + SourceAnbarName +
                        QStringLiteral(" به انبار :") + DestAnbarName);
        break;
    default:
        break;
    }
    LTitle->setText(LTitle->text() + QStringLiteral("  ") + SelectedKalaCode +
                    QStringLiteral("  ") + SelectedKalaName);
    LThickness->setText(shown(thickness, 3));
    // The same condition goes into ValidateLineDialog. Keep the two alike, or the checks could ask
    // for dimensions in boxes the user cannot see.
    PProperty->setVisible((businessKind == 4 || businessKind == 5) && KalaHasDimension);
    adjustSize();
    cxHeader4->setEnabled(modelBar);
    cxHeader3->setEnabled(expBar);
    cxHeader2->setEnabled(serialBar);
    CxQty->setFocus();
    CxQty->selectAll();
}

bool TFSelectKalaToGhabz::barOn(int which) const
{
    return which == 0 ? modelBar : which == 1 ? expBar : serialBar;
}

// Returns a reference so that callers can set the flag through it.
bool& TFSelectKalaToGhabz::correct(int which)
{
    return which == 0   ? Correct_Selected_Model
           : which == 1 ? Correct_Selected_Exp
                        : Correct_Selected_Serial;
}

// A section that is off counts as correct, so the checks pass over it. With only models tracked, a
// new quantity gives false for models and true for expiry and serials.
void TFSelectKalaToGhabz::quantityChanged()
{
    for (int i = 0; i < 3; ++i)
        correct(i) = !barOn(i);
}

// Goods without pointFlag get a whole quantity, with halves rounded away from zero: a product of
// 2.5 becomes 3, while with pointFlag it is written as 2.500. If the text does not change, no
// signal follows and the confirmations stand.
void TFSelectKalaToGhabz::dimensionsChanged()
{
    const Quantity p = DimensionProduct(length(), width(), count(), thickness);
    CxQty->setText(pointFlag ? shown(p, 3) : shown(p.rounded(0, Rounding::HalfAwayFromZero), 0));
}

// Returns true after telling the user and selecting the quantity, so callers only have to stop.
// The stock is read again on each call, not kept from an earlier check.
bool TFSelectKalaToGhabz::stockRefuses()
{
    const LineStock s = ReadLineStock(m_year, Anbar_Code, SelectedKalaCode);
    // The object name of the parent decides whether the rule runs in its editor form, so renaming
    // one of these windows changes the result here. Without a parent the name is empty and editor
    // is false.
    const QString owner = parent() ? parent()->objectName() : QString();
    const bool editor =
        owner == u"FEditGhabzAnbar" || owner == u"FEditFz" || owner == u"FProductionTO_NE";
    if (!StockRuleRefuses(SelectedGhabzKind, s, quantity(), SelectedKalaEditQty, editor))
        return false;
    ShowInfoMessage(StockRuleText);
    CxQty->setFocus();
    CxQty->selectAll();
    return true;
}

// Sums what is stored for this line, found by document, row, warehouse and goods. Models and
// expiry give quantities, while serials are counted, one unit each.
Quantity TFSelectKalaToGhabz::trackedTotal(int which)
{
    TrackingLine l;
    l.TmpFactorId = TmpGhabzId;
    l.TmpDetailRowID = RecordId;
    l.A_Code = Anbar_Code;
    l.K_Code = SelectedKalaCode;
    TrackingStore st(m_year, context, l);
    return which == 0   ? st.ModelTotal()
           : which == 1 ? st.ExpTotal()
                        : Quantity::fromWhole(st.SerialCount());
}

void TFSelectKalaToGhabz::OpenTracking(int which)
{
    if (!barOn(which))
        return;
    // Models and expiry need a quantity above zero that the stock rule admits, because their rows
    // are matched against it. Serials open without these two checks.
    if (which < 2) {
        if (quantity() <= Quantity()) {
            ShowInfoMessage(QuantityFirst);
            return;
        }
        if (stockRefuses())
            return;
    }
    std::unique_ptr<TrackingDialog> d;
    // Goods going out pick from existing batches; other kinds enter new ones. The serial window
    // below decides by context.S_F_K instead of this flag.
    const bool leaving = SelectedGhabzKind == TSelectedGhabzKind::ToHavaleh ||
                         SelectedGhabzKind == TSelectedGhabzKind::ToTrans ||
                         SelectedGhabzKind == TSelectedGhabzKind::ToFZ;
    if (which == 0) {
        d = std::make_unique<TFFactorModel>(this, m_year);
    } else if (which == 1) {
        auto e = std::make_unique<TFFactorExp>(this, m_year);
        e->page = leaving ? TrackingPage::Pick : TrackingPage::New;
        d = std::move(e);
    } else {
        auto s = std::make_unique<TFFactorSerial>(this, m_year);
        s->page = (context.S_F_K == SF_kind::SF_KH || context.S_F_K == SF_kind::SF_PishFactor_KH)
                      ? TrackingPage::New
                      : TrackingPage::Pick;
        d = std::move(s);
    }
    d->setWindowTitle(d->windowTitle() + QLatin1Char(' ') + SelectedKalaName);
    d->TmpFactorId = TmpGhabzId;
    d->TmpDetailRowID = RecordId;
    d->LAnbarName = SourceAnbarName;
    d->LKalaName = SelectedKalaName;
    d->Selected_ACode = Anbar_Code;
    d->Selected_KCode = SelectedKalaCode;
    d->EdRequest = quantity();
    d->pointFlag = pointFlag;
    d->context = context;
    // Cleared before the window opens, so cancelling leaves the section unconfirmed even if it was
    // correct before.
    correct(which) = false;
    // Accepted alone is not enough: with a quantity of 5, stored rows totalling 4 leave the flag
    // false and 5 set it to true.
    if (runTracking(*d) == QDialog::Accepted)
        correct(which) = trackedTotal(which) == quantity();
}

// Checks the figures first, then the stock, then the tracking, and stops at the first failure, so
// a tracking window is not opened here for a quantity that was refused.
void TFSelectKalaToGhabz::ValidateLineDialog()
{
    const LineDialogCheck c =
        ValidateLineValues({quantity(), length(), width(), count(), thickness,
                            (businessKind == 4 || businessKind == 5) && KalaHasDimension});
    if (!c.message.isEmpty()) {
        ShowInfoMessage(c.message);
        QLineEdit* focus = c.focus == LineDialogField::Length  ? CxWidth
                           : c.focus == LineDialogField::Width ? CxHeight
                           : c.focus == LineDialogField::Count ? CxNum
                                                               : CxQty;
        focus->setFocus();
        if (c.selectText)
            focus->selectAll();
        return;
    }
    if (stockRefuses())
        return;
    const QString texts[3] = {ModelsWrong, ExpiryWrong, SerialsWrong};
    // The order of texts must match the section indexes. After the window closes the dialog stays
    // open, and the user has to confirm again, which finds the next open section if there is one.
    for (int i = 0; i < 3; ++i) {
        if (!correct(i)) {
            ShowInfoMessage(texts[i]);
            OpenTracking(i);
            return;
        }
    }
    accept();
}

// QDialog also calls this for Escape and for closing the window, so those ways out pass the same
// check as the cancel button. A refusal text keeps the dialog open, and the base call comes last
// because it closes the dialog.
void TFSelectKalaToGhabz::reject()
{
    TrackingLine l;
    l.TmpFactorId = TmpGhabzId;
    l.TmpDetailRowID = RecordId;
    l.A_Code = Anbar_Code;
    l.K_Code = SelectedKalaCode;
    const bool required[3] = {barOn(0), barOn(1), barOn(2)};
    const QString refusal = CancelTrackedLine(m_year, context, l, required, quantity());
    if (!refusal.isEmpty()) {
        ShowInfoMessage(refusal);
        return;
    }
    QDialog::reject();
}

bool TFSelectKalaToGhabz::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (o == CxWidth) {
                // Enter recalculates even when nothing was typed in the box, so stepping through
                // the dimensions replaces a quantity entered by hand.
                dimensionsChanged();
                CxHeight->setFocus();
            } else if (o == CxHeight) {
                dimensionsChanged();
                CxNum->setFocus();
            } else if (o == CxNum) {
                dimensionsChanged();
                CxQty->setFocus();
            } else if (o == CxQty) {
                // Opens the first unconfirmed section and then runs the checks, so if that was the
                // only one and its total now matches, the same Enter can close the dialog.
                for (int i = 0; i < 3; ++i) {
                    if (!correct(i)) {
                        OpenTracking(i);
                        break;
                    }
                }
                ValidateLineDialog();
            }
            // Enter is used up for each watched box, so QDialog never sees it and cannot act on it
            // a second time.
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

} // namespace tavrik::documents::ui
