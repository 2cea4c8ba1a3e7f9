#pragma once

// TFSelectKalaToGhabz ("مشخصات کالا"): the quantity of one goods line of a warehouse document,
// its dimensions for goods sold by size, and its model, batch and serial selections (the
// tracking dialogs, opened with the document's TrackingContext), which must add up to the
// quantity. The stock of the warehouse is checked where goods leave.

#include "documents/Tracking.h"
#include "documents/WarehouseDoc.h"
#include "platform/db/Connection.h"

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace tavrik::documents::ui {

class TrackingDialog;

class TFSelectKalaToGhabz : public QDialog
{
    Q_OBJECT
public:
    TFSelectKalaToGhabz(QWidget* owner, db::Connection& year);

    // The caller's fields.
    bool KalaHasDimension = false;
    qint64 TmpGhabzId = 0;
    qint64 RecordId = 0;
    QString Anbar_Code;
    Quantity K_NuInBox;
    QString SourceAnbarName, DestAnbarName;
    QString SelectedKalaCode, SelectedKalaName;
    Quantity SelectedKalaEditQty;
    bool Correct_Selected_Exp = false, Correct_Selected_Model = false,
         Correct_Selected_Serial = false;
    TSelectedGhabzKind SelectedGhabzKind = TSelectedGhabzKind::ToHavaleh;
    int businessKind = 0;
    bool pointFlag = false;
    TrackingContext context;
    // The bars the goods' flags make clickable.
    bool modelBar = false, expBar = false, serialBar = false;

    QLineEdit *CxQty = nullptr, *CxWidth = nullptr, *CxHeight = nullptr, *CxNum = nullptr;
    QLabel* LThickness = nullptr;
    QLabel* LTitle = nullptr;
    QLabel* LAnbar = nullptr;
    QPushButton *cxHeader4 = nullptr, *cxHeader3 = nullptr, *cxHeader2 = nullptr;
    QPushButton *BtnOk = nullptr, *BtnCancel = nullptr;
    QWidget* PProperty = nullptr;

    Quantity thickness;
    Quantity quantity() const;
    Quantity length() const;
    Quantity width() const;
    Quantity count() const;
    void setValues(Quantity qty, Quantity len, Quantity wid, Quantity cnt);

    // OK: the checks in order; closes with Accepted when all pass.
    void ValidateLineDialog();
    // A tracking bar: 0 models, 1 batches, 2 serials.
    void OpenTracking(int which);

    // How a tracking dialog is shown (modally by default); tests replace it.
    std::function<int(TrackingDialog&)> runTracking;

protected:
    void showEvent(QShowEvent* e) override;
    void reject() override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void quantityChanged();
    void dimensionsChanged();
    bool stockRefuses();
    Quantity trackedTotal(int which);
    bool& correct(int which);
    bool barOn(int which) const;

    db::Connection& m_year;
    bool m_settingValues = false;
};

} // namespace tavrik::documents::ui
