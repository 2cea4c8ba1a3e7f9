#pragma once

// The quantity dialog of a picked colour (for a model row) or batch (for a line): shows what
// was picked with its stock, takes a quantity (and for a batch a description), checks it and
// closes with OK; it writes nothing itself.

#include "documents/Tracking.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace tavrik::documents::ui {

class TFSelectColor_Exp : public QDialog
{
    Q_OBJECT
public:
    TFSelectColor_Exp(QWidget* owner, db::Connection& year, TrackingContext ctx);

    enum Page
    {
        TAB_COLOR,
        TAB_DATE
    };
    void showPage(Page p);

    QString SelectedA_Code, SelectedK_Code;

    QStackedWidget* PageControl = nullptr;
    // Colour page.
    QLabel *Label4 = nullptr, *Label2 = nullptr, *Label12 = nullptr, *Label6 = nullptr;
    QLineEdit* CxQuantity = nullptr;
    // Batch page.
    QLabel *L_CODE_A = nullptr, *L_CODE_K = nullptr, *L_MOJODY = nullptr, *L_BatchNo = nullptr;
    QLabel *L_Manu_Date = nullptr, *L_Manu_ShDate = nullptr, *L_Exp_Date = nullptr,
           *L_Exp_ShDate = nullptr;
    QLineEdit* cxCurrencyEdit1 = nullptr;
    QLineEdit* cxTextEdit3 = nullptr;

    Quantity colourQuantity() const;
    Quantity batchQuantity() const;

    bool ValidateColorQuantity();
    bool ValidateBatchQuantity();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QWidget* colourPage();
    QWidget* batchPage();

    db::Connection& m_year;
    TrackingContext m_ctx;
    Page m_page = TAB_COLOR;
};

} // namespace tavrik::documents::ui
