#pragma once

// The lines panel of the review window: the issued invoice's lines in view mode, the working
// copy's lines while an invoice is corrected, with the warehouse box and the scan box the
// window lays out in its header and footer, and the function bar under the lines. The rules
// are retail/CorrectionLines.h; the panel joins them to the widgets and keys.

#include "common/Money.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <QString>
#include <QWidget>
#include <memory>

class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace tavrik::retail {
class CorrectionLines;
struct ReviewLine;
} // namespace tavrik::retail

namespace tavrik::retail::ui {

struct ReviewContext
{                         // what the review window knows of the invoice and the rules
    qint64 tmpId = 0;     // working copy id (TmpHFactor.Id)
    QDate invoiceDate;    // the issued invoice's date
    QString guyCode;      // buyer's person code (GuyCodeTarafHesab)
    qint64 groupId = 0;   // buyer's person group
    QString defaultAnbar; // the cash station's default warehouse, may be empty
    QString DisCount_ID, Dis_KindOfKala;
    int Dis_FreeKind = 0;
    Currency Dis_FreeQt; // active rule
};

class ReviewLines : public QWidget
{
    Q_OBJECT
public:
    explicit ReviewLines(db::Connection& year, QWidget* parent = nullptr);
    ~ReviewLines() override;

    QWidget* warehouseBox(); // "انتخاب انبار :" drop-down, the window lays it out in its header
    QLineEdit* scanBox();         // "جستجوي کالا :", the window lays it out in its footer
    QWidget* functionBar();       // the six sections under the lines (part of the panel's layout)
    void showIssued(qint64 R_Id); // view mode: the issued lines, read-only
    void startCorrecting(const ReviewContext& ctx); // working copy lines; warehouse box enabled
    void clear(); // reset: no lines, warehouse cleared and disabled
    bool hasLines() const;
    int itemCount() const;
    bool handleKey(QKeyEvent* e); // F2 F3 F4, Shift+F6/F7/F8, Ctrl+Shift+letter; true when used
    void focusLines();

    // The rules behind the panel (tests and the window read its state).
    CorrectionLines& lines() { return *m_core; }
    bool correcting() const { return m_ctx.tmpId > 0; }
    QString SelectedAnbarCode() const;
    qint64 currentRowId() const;
    // The function bar's section clicked (0..5), as the window's keys and the mouse do.
    void cxHeader1SectionClick(int section);
    bool sectionClickable(int section) const;
    // The class names of the windows opened by the viewers (for the tests).
    QStringList openedWindows() const { return m_opened; }

signals:
    void totalsChanged(); // after every change of the working copy, once the rule discount
                          // and percentage additions are recomputed

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void loadWarehouses();
    void setWarehouse(const QString& A_Code);
    QString warehouseName(const QString& A_Code) const;
    void cxLookupAnbarChanged();
    void showLines(const QList<ReviewLine>& lines, qint64 positionOn);
    void refresh(qint64 rowId);
    void scanEntered();
    bool scanKey(QKeyEvent* e);
    void searchGoods(int box, const QString& text, bool guarded);
    void applyColumns();
    void openDetail(int section);
    void enableSections();
    void applyFilter();

    db::Connection& m_year;
    std::unique_ptr<CorrectionLines> m_core;
    ReviewContext m_ctx;
    qint64 m_R_Id = 0;
    bool m_ruleActive = false, m_ruleWhole = false;
    QStringList m_opened;

    QComboBox* cxLookupAnbar = nullptr;
    QLineEdit* Ed_SearchKala = nullptr;
    QTableWidget* cxGrid1 = nullptr;
    QLineEdit* FilterKName = nullptr;
    QLineEdit* FilterAName = nullptr;
    QWidget* cxHeader1 = nullptr;
    QPushButton* m_sections[6] = {};
    QLabel* lblFooterTotal = nullptr;
    QLabel* lblFooterTax = nullptr;
    QLabel* lblFooterDiscount = nullptr;
};

namespace ReviewLinesTexts {
inline const QString Warehouse = QStringLiteral("انتخاب انبار :");
inline const QString ScanBox = QStringLiteral("جستجوي کالا :");
} // namespace ReviewLinesTexts

} // namespace tavrik::retail::ui
