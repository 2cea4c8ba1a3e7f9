#pragma once

// TFHavaleErsalKala ("ايجاد و اصلاح"): the dispatch notes of one invoice line under editing,
// one row of TmpGhabzErsal per shipment (date, waybill, driver and telephone, car, weighbridge
// receipt, other details, description, quantity). The notes are written and deleted at once;
// together they never exceed the line's quantity.

#include "documents/Invoice.h"
#include "platform/db/Connection.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace tavrik::ui {
class NumberEdit;
}

namespace tavrik::documents::ui {

class TFHavaleErsalKala : public QDialog
{
    Q_OBJECT
public:
    TFHavaleErsalKala(QWidget* owner, db::Connection& year);

    qint32 TmpFactorId = 0;
    qint64 TmpDetailRowID = 0;
    QString Selected_ACode, Selected_KCode;

    QLabel *LAnbarName = nullptr, *LKalaName = nullptr, *EdRequest = nullptr, *EdSelected = nullptr;
    QLineEdit *E_date = nullptr, *edtNuBarName = nullptr, *edtDriverTel = nullptr,
              *E_Driver = nullptr, *E_CarNu = nullptr, *edtBaskool = nullptr, *E_CarName = nullptr,
              *edtOther = nullptr, *E_Desc = nullptr;
    tavrik::ui::NumberEdit* CxQuantity = nullptr;
    QTableWidget* Grid = nullptr;
    QPushButton *BtnCreate = nullptr, *BtnDelete = nullptr, *BtnCopy = nullptr, *BtnOk = nullptr,
                *BtnCancel = nullptr;

    void setRequested(Quantity q);
    void initFrom();
    void RefreshEditValue();
    void ClearItem();
    void CreateNote();
    void DeleteNote();
    void CopyNote();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    DispatchKey key() const;
    db::Connection& m_year;
    Quantity m_requested;
    QList<DispatchNote> m_notes;
};

} // namespace tavrik::documents::ui
