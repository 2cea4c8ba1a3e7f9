/*
 * Asks for one destination line of a conversion: a warehouse, a count and a unit price. The opener
 * sets the goods through SetSector and fills UsedWarehouses before exec, because the warehouse
 * list is read once, on the first show. Enter then walks from warehouse to count to price and ends
 * in OkClick, which tests the three in that order and accepts. After that the opener reads the
 * answers from the boxes, which outlive exec.
 */
#include "goods/ui/sector/UConverOption.h"

#include "common/Dialogs.h"
#include "common/ui/WidgetFactory.h"
#include "goods/sector/Conversion.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcConverOption, "tavrik.goods.converoption", QtWarningMsg)

namespace tavrik::goods::ui {

using namespace sector;

TFConverOption::TFConverOption(QWidget* owner, db::Connection& c) : QDialog(owner), m_conn(c)
{
    setObjectName(QStringLiteral("FConverOption"));
    setWindowTitle(QStringLiteral("کالاي جزء"));
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);
    Ed_SectorName = tavrik::ui::MakeShownBox(this, "Ed_SectorName", false);
    Ed_Rate = tavrik::ui::MakeShownBox(this, "Ed_Rate");
    L_Anbar = new QComboBox(this);
    L_Anbar->setObjectName(QStringLiteral("L_Anbar"));
    Cx_NumOfSector = tavrik::ui::MakeMoneyBox(this, "Cx_NumOfSector");
    Cx_NumOfSector->setText(QStringLiteral("0"));
    Cx_PriceOfSector = tavrik::ui::MakeMoneyBox(this, "Cx_PriceOfSector");
    BtnOk = tavrik::ui::MakeButton(this, "BtnOk", QStringLiteral("تائيد      Ctrl+S"), {}, {},
                                   tavrik::ui::ButtonKeys::NoFocus);
    BtnCancel = tavrik::ui::MakeButton(this, "BtnCancel", QStringLiteral("انصراف     Esc"), {}, {},
                                       tavrik::ui::ButtonKeys::NoFocus);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("کالاي جزء :"), Ed_SectorName);
    form->addRow(QStringLiteral("نرخ تبديل :"), Ed_Rate);
    form->addRow(QStringLiteral("انبـــــار مقصـــد :"), L_Anbar);
    form->addRow(QStringLiteral("تعداد کالاي جزء :"), Cx_NumOfSector);
    form->addRow(QStringLiteral("قيمت کالاي جز :"), Cx_PriceOfSector);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);
    auto* main = new QVBoxLayout(this);
    main->addLayout(form);
    main->addLayout(buttons);
    resize(440, 240);
    connect(BtnOk, &QPushButton::clicked, this, &TFConverOption::OkClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    connect(save, &QShortcut::activated, this, &TFConverOption::OkClick);
    for (QWidget* w : std::initializer_list<QWidget*>{L_Anbar, Cx_NumOfSector, Cx_PriceOfSector})
        w->installEventFilter(this);
}

// Only the code takes part in later work, in the lookup of OkClick; name and rate are just shown.
// The price is a starting value that the user may change, and OkClick reads it back from the box.
void TFConverOption::SetSector(const QString& code, const QString& name, const QString& rate,
                               const QString& price)
{
    SectorCode = code;
    Ed_SectorName->setText(name);
    Ed_Rate->setText(rate);
    Cx_PriceOfSector->setText(price);
}

// An empty string stands for no choice, which is what OkClick tests.
QString TFConverOption::warehouseCode() const
{
    return L_Anbar->currentIndex() < 0 ? QString() : L_Anbar->currentData().toString();
}

QString TFConverOption::warehouseName() const
{
    return L_Anbar->currentIndex() < 0 ? QString() : L_Anbar->currentText();
}

void TFConverOption::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // A window can be shown more than once, and filling the list again would drop the warehouse
    // already chosen.
    if (m_shown)
        return;
    m_shown = true;
    L_Anbar->clear();
    for (const SourceWarehouse& w : DestinationWarehouses(m_conn, UsedWarehouses))
        L_Anbar->addItem(w.A_Name, w.A_Code);
    // None chosen; the list drops down as the box takes the focus.
    L_Anbar->setCurrentIndex(-1);
    L_Anbar->setFocus();
}

void TFConverOption::dropDownWarehouses()
{
    // The call comes queued from eventFilter, so by now the focus may have moved on or the dialog
    // may be closed.
    if (!L_Anbar->hasFocus() || L_Anbar->count() == 0 || !isVisible())
        return;
    // Kept so that eventFilter can tell a new choice from a list closed without one. Dropped at -1
    // and closed on row 2, the index differs and the focus moves to the count; closed with Escape
    // it is still -1 and the focus stays.
    m_indexAtDrop = L_Anbar->currentIndex();
    L_Anbar->showPopup();
    // With none chosen yet the first warehouse is the one Enter takes.
    if (m_indexAtDrop < 0)
        L_Anbar->view()->setCurrentIndex(L_Anbar->model()->index(0, 0));
    qCInfo(lcConverOption).noquote() << "destination warehouses dropped down" << L_Anbar->count();
}

void TFConverOption::OkClick()
{
    if (warehouseCode().isEmpty()) {
        ShowInfoMessage(ConversionText::NoDestination);
        L_Anbar->setFocus();
        return;
    }
    // A count of 0 (the box's start) makes a line that converts nothing: refused as empty.
    if (Cx_NumOfSector->currency().value_or(Currency()) <= Currency()) {
        ShowInfoMessage(ConversionText::NoSectorQty);
        Cx_NumOfSector->setFocus();
        return;
    }
    // An empty or unreadable price falls back to zero, so it is refused here too.
    if (Cx_PriceOfSector->currency().value_or(Currency()).isZero()) {
        ShowInfoMessage(ConversionText::NoSectorPrice);
        Cx_PriceOfSector->setFocus();
        return;
    }
    // Looked up before accept, since the opener copies the flag into its line as soon as exec
    // returns.
    IsExistsSectorInAnbar = IsKalaInAnbar(m_conn, warehouseCode(), SectorCode);
    accept();
}

// Escape closes at once while no warehouse is chosen; later it asks first, and an answer other
// than 6 keeps the dialog open. The result 3 is not Accepted, so the opener adds no line.
void TFConverOption::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        if (L_Anbar->currentIndex() < 0 ||
            ShowQuestionMessage(QStringLiteral("تغييرات شما اعمال نشده است.\r\nآيا واقعاً مي "
                                               "خواهيد از اين قسمت خارج شويد")) == 6)
            done(3);
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TFConverOption::eventFilter(QObject* o, QEvent* e)
{
    // The warehouse list drops down whenever the box gets the focus, except when the focus
    // comes back from the list itself. Queued, so the box holds the focus when it opens.
    if (o == L_Anbar && e->type() == QEvent::FocusIn) {
        if (static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason) {
            QTimer::singleShot(0, this, &TFConverOption::dropDownWarehouses);
        } else {
            // A warehouse chosen in the list: on to the quantity, as Enter in the box does. The
            // choice is taken after the list has closed, so it is looked at afterwards.
            QTimer::singleShot(0, this, [this] {
                if (L_Anbar->currentIndex() < 0 || L_Anbar->currentIndex() == m_indexAtDrop)
                    return;
                Cx_NumOfSector->setFocus();
                Cx_NumOfSector->selectAll();
            });
        }
    }
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter)
        return QDialog::eventFilter(o, e);
    // Enter moves on only from a filled box. The count starts as "0", which is filled, so Enter
    // passes it and the zero is refused later by OkClick.
    if (o == L_Anbar && L_Anbar->currentIndex() >= 0) {
        Cx_NumOfSector->setFocus();
        Cx_NumOfSector->selectAll();
    } else if (o == Cx_NumOfSector && !Cx_NumOfSector->text().trimmed().isEmpty()) {
        Cx_PriceOfSector->setFocus();
        Cx_PriceOfSector->selectAll();
    } else if (o == Cx_PriceOfSector && !Cx_PriceOfSector->text().trimmed().isEmpty()) {
        OkClick();
    }
    // Enter is used up even when nothing moved; otherwise QDialog could take it as a press of its
    // default button.
    return true;
}

} // namespace tavrik::goods::ui
