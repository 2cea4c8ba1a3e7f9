#pragma once

// The goods tax identifiers: the goods listed with their tax identifiers, narrowed by name,
// code, group, section and maker; an identifier assigned to the current goods from the
// authority's list (TaxKalaExcel of the side database) or entered by hand; the authority's list
// imported from its CSV file. A modal window.

#include "exchange/tax/TaxIdentifiers.h"

#include <QDialog>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace tavrik::ui {
class GridView;
class PagedTableModel;
} // namespace tavrik::ui

namespace tavrik::exchange::tax::ui {

class TFListTaxKala : public QDialog
{
public:
    // `sideFolder`: where the side database "upd.db" is (the working folder).
    TFListTaxKala(QWidget* owner, db::Connection& year, QString sideFolder);
    ~TFListTaxKala() override;

    QLineEdit* EdName = nullptr;
    QLineEdit* EdCode = nullptr;
    QComboBox* CbGroup = nullptr;
    QComboBox* CbSection = nullptr;
    QComboBox* CbMaker = nullptr;
    tavrik::ui::GridView* cxGrid1 = nullptr;
    QToolButton* BtnImport = nullptr;
    QAction* ActReplace = nullptr;
    QPushButton* BtnManual = nullptr;
    QPushButton* BtnClose = nullptr;
    QFrame* PnlIds = nullptr;
    QLabel* LblIdsTitle = nullptr;
    QLineEdit* EdIdSearch = nullptr;
    tavrik::ui::GridView* cxGridIds = nullptr;
    QPlainTextEdit* MemoDesc = nullptr;
    QFrame* PnlManual = nullptr;
    QLineEdit* EdTaxId = nullptr;
    QLineEdit* EdTaxName = nullptr;
    QCheckBox* ChkRates = nullptr;
    QDoubleSpinBox* EdTaxRate = nullptr;
    QDoubleSpinBox* EdDutyRate = nullptr;

    void applyFilter();
    void clearFilter();
    void showIdentifiers();
    void assignIdentifier();
    void showManual();
    void saveManual();
    // Asks, lets the user pick the file and imports it; the message says how it ended.
    void importList();
    // The import itself, for a chosen file (the answer is the message shown).
    QString importFile(const QString& path);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void reject() override;

private:
    void reloadGoods();
    void reloadIdentifiers();
    void closePanels();
    void setPanelOpen(QFrame* panel, bool open);
    QVariant goodsValue(const char* column) const;

    db::Connection& m_year;
    QString m_sideFolder;
    std::unique_ptr<db::Connection> m_side;
    tavrik::ui::PagedTableModel* m_goods = nullptr;
    tavrik::ui::PagedTableModel* m_ids = nullptr;
    QWidget* m_main = nullptr;
};

} // namespace tavrik::exchange::tax::ui
