#pragma once

// The tax status inquiry: every report the tax middleware recorded in LinkNumberTax, listed
// with its state; F5 asks the middleware, in one call, to inquire the reports still open; a
// report's error list is shown over the list; a failed report can be deleted so that its
// invoice can be reported again. A child window of the main window, one at a time.

#include "exchange/tax/TaxClient.h"
#include "exchange/tax/TaxReports.h"
#include "platform/db/Connection.h"

#include <QWidget>
#include <functional>
#include <memory>

class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace tavrik::ui {
class GridView;
class PagedTableModel;
} // namespace tavrik::ui

namespace tavrik::exchange::tax::ui {

class TFRepInQuery : public QWidget
{
public:
    TFRepInQuery(QWidget* owner, db::Connection& year,
                 std::function<TaxClientSettings()> settings = ProgramTaxSettings);
    ~TFRepInQuery() override;

    QRadioButton* RG_All = nullptr;
    QRadioButton* RG_Success = nullptr;
    QRadioButton* RG_Failed = nullptr;
    tavrik::ui::GridView* cxGrid2 = nullptr;
    QPushButton* BtnInQuery = nullptr;
    QPushButton* BtnPrint = nullptr;
    QPushButton* BtnClose = nullptr;
    QPushButton* BtnDelete = nullptr;
    QFrame* PnlErrors = nullptr;
    QTableWidget* cxGridErrors = nullptr;
    QPushButton* BtnErrorsBack = nullptr;

    // The tax middleware client, present only while an inquiry runs.
    std::unique_ptr<TaxClient> TaxObject;
    // The last description the middleware gave.
    QString TaxResultText;

    void setFilter(ReportFilter filter);
    // Makes the report of that unique id the current row; false when it is not listed.
    bool locateInvoice(const QString& invoiceUid);
    void InQuery();
    void ShowErrors();
    void DeleteCurrent();
    int rowCount() const;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void reload();
    void centrePanel();
    QVariant currentValue(const char* column) const;

    db::Connection& m_year;
    std::function<TaxClientSettings()> m_settings;
    ReportFilter m_filter = ReportFilter::All;
    tavrik::ui::PagedTableModel* m_model = nullptr;
    QLabel* m_errorsTitle = nullptr;
};

} // namespace tavrik::exchange::tax::ui
