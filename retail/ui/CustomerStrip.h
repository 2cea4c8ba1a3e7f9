#pragma once

// The customer panel at the top of the sale window: the customer's name with its picker
// button, mobile, phone, national code, address, and the club (points, card balance) and
// credit tabs. It shows an InvoiceCustomer and writes the typed buyer data back into it; the
// sale window runs the rules (retail/InvoiceCustomer.h); its picker button opens the
// account-party picker (accounting/ui/USelectTarafHesab.h).

#include "retail/InvoiceCustomer.h"

#include <QDialog>
#include <QWidget>

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace tavrik::retail::ui {

class CustomerStrip : public QWidget
{
    Q_OBJECT
public:
    explicit CustomerStrip(QWidget* parent);

    // Shows the customer's panel values and its editing switch.
    void display(const InvoiceCustomer& cust);
    // The boxes as typed, into the panel values.
    void read(InvoiceCustomer& cust) const;
    // The name box and its picker button may be used (the cashier may choose the customer).
    void setChoosable(bool on);

    QLineEdit* Lb_GOrgName = nullptr;
    QPushButton* BtnPicker = nullptr;
    QLineEdit* Lb_GMobile = nullptr;
    QLineEdit* Lb_GTel = nullptr;
    QLineEdit* Lb_NationalCode = nullptr;
    QPlainTextEdit* Lb_GAdd = nullptr;
    QLineEdit* Cx_Point = nullptr;
    QLineEdit* Cx_CardMande = nullptr;
    QLineEdit* Cx_Etebar = nullptr;
    QTabWidget* Tabs = nullptr;

Q_SIGNALS:
    void pickerRequested();
    // Enter in the last box of the panel (or in the name box when the mobile cannot take
    // the focus): the scan box is next.
    void leaveToScanBox();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void setEditing(bool on);
    bool m_editing = false;
};

} // namespace tavrik::retail::ui
