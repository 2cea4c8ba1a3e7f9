#include "goods/ui/list/UBYearKala_NE.h"

#include "common/Dialogs.h"
#include "common/NumberText.h"
#include "common/ui/NumberEdit.h"
#include "common/ui/WidgetFactory.h"
#include "goods/ui/warehouses/KeyPreview.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>

namespace tavrik::goods::ui {

namespace StockTexts = list::StockTexts;
using tavrik::ui::MakeButton;
using tavrik::ui::MakeMoneyBox;

namespace {
Q_LOGGING_CATEGORY(lcOpening, "tavrik.goods.opening", QtWarningMsg)

Quantity qtyOf(const QLineEdit* e)
{
    return ParseQuantityText(e->text().trimmed()).value_or(Quantity());
}
Currency moneyOf(const QLineEdit* e)
{
    return ParseCurrencyText(e->text().trimmed()).value_or(Currency());
}
} // namespace

TFBYearKala_NE::TFBYearKala_NE(QWidget* owner, db::Connection& c, const list::OpeningGoods& goods,
                               const QString& warehouseVisibility)
    : QDialog(owner), m_conn(c), m_goods(goods)
{
    setObjectName(QStringLiteral("FBYearKala_NE"));
    setWindowTitle(StockTexts::EntryCaption);
    setLayoutDirection(Qt::RightToLeft);
    auto* v = new QVBoxLayout(this);
    auto* f = new QFormLayout();
    Label6 = new QLabel(goods.code, this);
    Label6->setObjectName(QStringLiteral("Label6"));
    Label4 = new QLabel(goods.name, this);
    Label4->setObjectName(QStringLiteral("Label4"));
    f->addRow(QStringLiteral("کد کالا :"), Label6);
    f->addRow(QStringLiteral("نام کالا :"), Label4);
    CbAnbar = new QComboBox(this);
    CbAnbar->setObjectName(QStringLiteral("CbAnbar"));
    for (const list::OpeningWarehouse& w :
         list::OpeningWarehouses(c, goods.code, warehouseVisibility))
        CbAnbar->addItem(w.name, w.code);
    CbAnbar->setCurrentIndex(-1);
    f->addRow(QStringLiteral("انتخاب انبار :"), CbAnbar);
    LblACode = new QLabel(this);
    LblACode->setObjectName(QStringLiteral("LblACode"));
    f->addRow(QStringLiteral("کد انبار انتخاي شده :"), LblACode);
    CxMojodi = tavrik::ui::MakeNumberBox(this, "CxMojodi", true,
                                         tavrik::ui::NumberValidator::Kind::Decimal);
    f->addRow(QStringLiteral("موجودي کالا در ابتداي دوره :"), CxMojodi);
    CxArzesh = MakeMoneyBox(this, "CxArzesh", true);
    CxArzesh->setText(goods.purchase.toString());
    f->addRow(QStringLiteral("ارزش ريالي واحد کالا :"), CxArzesh);
    cxSumArzesh = tavrik::ui::MakeShownBox(this, "cxSumArzesh");
    f->addRow(QStringLiteral("کل ارزش ريالي ابتداي دوره :"), cxSumArzesh);
    v->addLayout(f);
    auto* heads = new QHBoxLayout();
    cxHeader4 = new QLabel(QStringLiteral("F10=ورود طــــرح کالا "), this);
    cxHeader3 = new QLabel(QStringLiteral("F11=ورود سري ساخت"), this);
    cxHeader2 = new QLabel(QStringLiteral("F12=ورود شماره سريال "), this);
    for (QLabel* l : {cxHeader4, cxHeader3, cxHeader2}) {
        l->setEnabled(false); // the tracking entries come with the line tracking
        heads->addWidget(l);
    }
    v->addLayout(heads);
    auto* buttons = new QHBoxLayout();
    Btn_Save = MakeButton(this, "Btn_Save", QStringLiteral("ثبت"), QStringLiteral("Ctrl+S"));
    Btn_Cancel = MakeButton(this, "Btn_Cancel", QStringLiteral("انصراف"), QStringLiteral("Esc"));
    buttons->addWidget(Btn_Save);
    buttons->addWidget(Btn_Cancel);
    buttons->addStretch();
    v->addLayout(buttons);
    K_NuInBox = goods.perBox.toDouble();
    m_entry = std::make_unique<list::OpeningStockEntry>(m_conn, m_goods);
    connect(Btn_Save, &QPushButton::clicked, this, &TFBYearKala_NE::SaveClick);
    connect(Btn_Cancel, &QPushButton::clicked, this, &TFBYearKala_NE::CancelClick);
    connect(CxMojodi, &QLineEdit::textChanged, this, &TFBYearKala_NE::updateSum);
    connect(CxArzesh, &QLineEdit::textChanged, this, &TFBYearKala_NE::updateSum);
    connect(CbAnbar, &QComboBox::currentIndexChanged, this,
            [this] { LblACode->setText(chosenWarehouse()); });
    connect(CbAnbar, &QComboBox::activated, this, [this] { CxMojodi->setFocus(); });
    PreviewKeys(this);
    updateSum();
}

TFBYearKala_NE::~TFBYearKala_NE() = default;

qint64 TFBYearKala_NE::TmpBYearID() const
{
    return m_entry ? m_entry->TmpBYearID() : 0;
}

QString TFBYearKala_NE::chosenWarehouse() const
{
    return CbAnbar->currentIndex() >= 0 ? CbAnbar->currentData().toString() : QString();
}

void TFBYearKala_NE::updateSum()
{
    const Currency sum = moneyOf(CxArzesh).times(qtyOf(CxMojodi), Rounding::HalfToEven);
    cxSumArzesh->setText(sum.toString());
}

void TFBYearKala_NE::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (CbAnbar->count() == 1) {
        CbAnbar->setCurrentIndex(0);
        CxMojodi->setFocus();
    } else {
        CbAnbar->setFocus();
    }
}

void TFBYearKala_NE::SaveClick()
{
    const Quantity qty = qtyOf(CxMojodi);
    const Currency value = moneyOf(CxArzesh);
    const list::OpeningCheck check = list::CheckOpeningStock(chosenWarehouse(), qty, value);
    if (!check.ok()) {
        ShowInfoMessage(check.message);
        if (check.field == list::OpeningField::Warehouse) {
            CbAnbar->setFocus();
            CbAnbar->showPopup();
        } else {
            QLineEdit* box = check.field == list::OpeningField::Value ? CxArzesh : CxMojodi;
            box->setFocus();
            box->selectAll();
        }
        return;
    }
    if (ShowQuestionMessage(StockTexts::Sure, mtWarning) != mrYes)
        return;
    const list::OpeningStockEntry::Result r =
        m_entry->Save(chosenWarehouse(), qty, value, objectName());
    qCInfo(lcOpening).noquote() << "opening stock" << m_goods.code << chosenWarehouse()
                                << qty.toString() << "answer" << r.code;
    if (!r.message.isEmpty())
        ShowInfoMessage(r.message);
    if (r.outcome == list::OpeningStockEntry::Outcome::Issued) {
        m_done = true;
        done(mrOk);
    } else if (r.outcome == list::OpeningStockEntry::Outcome::Cancelled) {
        m_done = true;
        done(mrCancel);
    }
}

void TFBYearKala_NE::CancelClick()
{
    m_entry->Cancel();
    m_done = true;
    done(mrCancel);
}

void TFBYearKala_NE::reject()
{
    CancelClick();
}

bool TFBYearKala_NE::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        if (IsKey(k, Qt::Key_S, Qt::ControlModifier)) {
            SaveClick();
            return true;
        }
        if (enter && o == CbAnbar && !chosenWarehouse().isEmpty()) {
            CxMojodi->setFocus();
            return true;
        }
        if (enter && o == CxMojodi) {
            CxArzesh->setFocus();
            CxArzesh->selectAll();
            return true;
        }
        if (enter && o == CxArzesh) {
            Btn_Save->setFocus();
            return true;
        }
        if (enter && o == Btn_Save) {
            SaveClick();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

} // namespace tavrik::goods::ui
