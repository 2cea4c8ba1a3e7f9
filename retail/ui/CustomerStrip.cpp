/*
 * Builds the sale window's customer panel and moves values between its boxes and an
 * InvoiceCustomer. display fills the boxes and sets the editing switch, read takes the typed buyer
 * data back, and setChoosable governs the name box and the picker button. An event filter on the
 * five buyer boxes turns Enter into a walk from name to mobile, national code, address and phone,
 * and at the end signals that the scan box is next.
 */
#include "retail/ui/CustomerStrip.h"

#include "common/ui/WidgetFactory.h"
#include "platform/db/DbError.h"
#include "platform/station/ErrorLog.h"
#include "retail/procedures/retail_issue.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTextCursor>
#include <QVBoxLayout>

namespace tavrik::retail::ui {

namespace {

QLineEdit* box(QWidget* parent, const char* name, int maxLength, bool leftToRight)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(maxLength);
    if (leftToRight)
        e->setLayoutDirection(Qt::LeftToRight);
    return e;
}

// A box for values that are shown but not typed: it takes no focus, so neither a click nor Tab
// stops the cashier there. The 40 is just a limit on its length.
QLineEdit* shownBox(QWidget* parent, const char* name)
{
    auto* e = box(parent, name, 40, true);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    return e;
}

bool isEnter(QEvent* e)
{
    // The type test must come before the cast, because a filter sees events of many classes.
    // Return is the main key and Enter the one on the number pad; key releases do not count.
    if (e->type() != QEvent::KeyPress)
        return false;
    const int k = static_cast<QKeyEvent*>(e)->key();
    return k == Qt::Key_Return || k == Qt::Key_Enter;
}

} // namespace

CustomerStrip::CustomerStrip(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CustomerStrip"));
    auto* g = new QGridLayout(this);
    g->setContentsMargins(0, 0, 0, 0);
    // Each box takes what its column of the issued invoice holds.
    using database::BuyerColumnWidth;
    Lb_GOrgName = box(this, "Lb_GOrgName", BuyerColumnWidth("B_Name"), false);
    BtnPicker = new QPushButton(QStringLiteral("..."), this);
    BtnPicker->setObjectName(QStringLiteral("Lb_GOrgNamePropertiesButton"));
    // Without focus the button leaves the cursor in the box where the cashier was when it is
    // clicked.
    BtnPicker->setFocusPolicy(Qt::NoFocus);
    connect(BtnPicker, &QPushButton::clicked, this, &CustomerStrip::pickerRequested);
    Lb_GMobile = box(this, "Lb_GMobile", BuyerColumnWidth("B_Mobile"), true);
    Lb_GTel = box(this, "Lb_GTel", BuyerColumnWidth("B_Tel"), true);
    Lb_NationalCode = box(this, "Lb_NationalCode", BuyerColumnWidth("B_NationalCode"), true);
    Lb_GAdd = new QPlainTextEdit(this);
    Lb_GAdd->setObjectName(QStringLiteral("Lb_GAdd"));
    // A plain text edit would otherwise take Tab as a character and hold the focus in the address.
    Lb_GAdd->setTabChangesFocus(true);
    Lb_GAdd->setMaximumHeight(48);
    tavrik::ui::LimitMemo(Lb_GAdd, database::BuyerColumnWidth("B_Addr"));

    Tabs = new QTabWidget(this);
    Tabs->setObjectName(QStringLiteral("CustomerTabs"));
    Tabs->setFocusPolicy(Qt::NoFocus);
    auto* club = new QWidget(Tabs);
    auto* cl = new QGridLayout(club);
    Cx_Point = shownBox(club, "Cx_Point");
    Cx_CardMande = shownBox(club, "Cx_CardMande");
    cl->addWidget(new QLabel(QStringLiteral("امتیاز :"), club), 0, 0);
    cl->addWidget(Cx_Point, 0, 1);
    cl->addWidget(new QLabel(QStringLiteral("مانده کارت :"), club), 1, 0);
    cl->addWidget(Cx_CardMande, 1, 1);
    auto* credit = new QWidget(Tabs);
    auto* crl = new QGridLayout(credit);
    Cx_Etebar = shownBox(credit, "Cx_Etebar");
    crl->addWidget(new QLabel(QStringLiteral("اعتبار :"), credit), 0, 0);
    crl->addWidget(Cx_Etebar, 0, 1);
    Tabs->addTab(club, QStringLiteral("باشگاه"));
    Tabs->addTab(credit, QStringLiteral("اعتبار"));

    g->addWidget(new QLabel(QStringLiteral("مشتری :"), this), 0, 0);
    g->addWidget(Lb_GOrgName, 0, 1);
    g->addWidget(BtnPicker, 0, 2);
    g->addWidget(new QLabel(QStringLiteral("موبایل :"), this), 0, 3);
    g->addWidget(Lb_GMobile, 0, 4);
    g->addWidget(new QLabel(QStringLiteral("کد ملی :"), this), 0, 5);
    g->addWidget(Lb_NationalCode, 0, 6);
    g->addWidget(new QLabel(QStringLiteral("آدرس :"), this), 1, 0);
    g->addWidget(Lb_GAdd, 1, 1, 1, 4);
    g->addWidget(new QLabel(QStringLiteral("تلفن :"), this), 1, 5);
    g->addWidget(Lb_GTel, 1, 6);
    g->addWidget(Tabs, 0, 7, 2, 1);

    // The filter sees just the widgets listed here. A new buyer box needs an entry in this list
    // and a branch in eventFilter to join the Enter walk.
    for (QWidget* w : {static_cast<QWidget*>(Lb_GOrgName), static_cast<QWidget*>(Lb_GMobile),
                       static_cast<QWidget*>(Lb_NationalCode), static_cast<QWidget*>(Lb_GAdd),
                       static_cast<QWidget*>(Lb_GTel)})
        w->installEventFilter(this);
    setEditing(false);
}

// Name and address become read-only while mobile, phone and national code are disabled outright.
// The name's enabled state is left alone because setChoosable decides it; the Enter walk reads the
// enabled state of the boxes it moves to.
void CustomerStrip::setEditing(bool on)
{
    m_editing = on;
    Lb_GOrgName->setReadOnly(!on);
    Lb_GAdd->setReadOnly(!on);
    Lb_GMobile->setEnabled(on);
    Lb_GTel->setEnabled(on);
    Lb_NationalCode->setEnabled(on);
}

void CustomerStrip::setChoosable(bool on)
{
    // During editing the name must stay typable even when the cashier may not choose a customer.
    // The line reads m_editing as it stands now, so after a display that changes the switch
    // setChoosable has to be called again.
    Lb_GOrgName->setEnabled(on || m_editing);
    BtnPicker->setEnabled(on);
}

void CustomerStrip::display(const InvoiceCustomer& cust)
{
    const CustomerPanel& p = cust.panel;
    Lb_GOrgName->setText(p.Name);
    Lb_GMobile->setText(p.Mobile);
    Lb_GTel->setText(p.Tel);
    Lb_NationalCode->setText(p.NationalCode);
    Lb_GAdd->setPlainText(p.Address);
    Cx_Point->setText(p.Points);
    Cx_CardMande->setText(p.CardBalance);
    Cx_Etebar->setText(p.Credit);
    setEditing(p.editing);
}

// Takes back the five typed fields alone. Points, card balance, credit and the editing switch in
// the panel keep their values, since the boxes for them are not typed in.
void CustomerStrip::read(InvoiceCustomer& cust) const
{
    CustomerPanel& p = cust.panel;
    p.Name = Lb_GOrgName->text();
    p.Mobile = Lb_GMobile->text();
    p.Tel = Lb_GTel->text();
    p.NationalCode = Lb_NationalCode->text();
    p.Address = Lb_GAdd->toPlainText();
}

bool CustomerStrip::eventFilter(QObject* watched, QEvent* e)
{
    if (!isEnter(e))
        return QWidget::eventFilter(watched, e);
    // Answers true even when the target cannot take the focus: the Enter is used up and the cursor
    // stays where it is.
    auto next = [](QWidget* w) {
        if (w->isEnabled() && w->isVisible())
            w->setFocus();
        return true;
    };
    if (watched == Lb_GOrgName) {
        // Mobile is disabled outside editing, so Enter on a merely chosen customer's name goes
        // straight to the scan box instead of through the buyer boxes.
        if (Lb_GMobile->isEnabled() && Lb_GMobile->isVisible())
            Lb_GMobile->setFocus();
        else
            Q_EMIT leaveToScanBox();
        return true;
    }
    if (watched == Lb_GMobile)
        return next(Lb_NationalCode);
    if (watched == Lb_NationalCode)
        return next(Lb_GAdd);
    // Since Enter is caught here, it cannot add a line to the address; it moves on to the phone.
    if (watched == Lb_GAdd)
        return next(Lb_GTel);
    if (watched == Lb_GTel) {
        Q_EMIT leaveToScanBox();
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

} // namespace tavrik::retail::ui
