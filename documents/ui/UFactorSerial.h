#pragma once

// The serials dialog: every unit of a document line gets its serial number with the begin and
// end of its warranty, typed, generated or read from a workbook on the new-serial page (goods
// coming in), or picked on the pick page from stock (goods going out) or, in a sales return,
// from the serials of the goods that were sold.

#include "documents/ui/TrackingDialog.h"

#include <functional>

class QLineEdit;
class QStackedWidget;
class QToolButton;

namespace tavrik::ui {
class MaskedDateEdit;
}

namespace tavrik::documents::ui {

class TFFactorSerial : public TrackingDialog
{
    Q_OBJECT
public:
    TFFactorSerial(QWidget* owner, db::Connection& year);

    TrackingPage page = TrackingPage::Pick; // unless the caller asks for a page
    qint64 AutoId_Selected_Date = 0;
    bool CreateFromProductionForm = false;
    // The pick list is read a page of this many serials at a time.
    static constexpr int kPickPage = 200;

    QStackedWidget* PageControl = nullptr;
    QLabel *EdRequestLabel = nullptr, *EdSelectedR = nullptr, *EdSelectedH = nullptr;
    // New-serial page.
    tavrik::ui::MaskedDateEdit *cxBWar = nullptr, *CxEWar = nullptr;
    QLineEdit* CxSerialNu = nullptr;
    QPushButton *BtnCreate = nullptr, *BtnReset = nullptr;
    QToolButton *BtnGenerate = nullptr, *BtnImport = nullptr;
    // Pick page.
    QLineEdit* cxTextEdit2 = nullptr;
    QTableWidget* TvStock = nullptr;

    void BtnCreateClick();
    void ResetEntry();
    void PickStockRow();
    void DirectPick();
    // Generation of the serials still missing, from the goods code and today's date.
    void GenerateSerials();
    // The workbook's first column, from its last used row upwards.
    void ImportSerials();
    // Where the import asks for its file; the window's open-file dialog unless replaced.
    std::function<QString()> chooseWorkbook;

protected:
    Quantity refresh() override;
    QString leaveQuestion() const override { return TrackingTexts::SerialLeaveQuestion; }
    void editRow() override;
    void deleteRow() override;
    void activate() override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QWidget* newPage();
    QWidget* pickPage();
    void fillPick(bool more);
    void focusEntry(EntryFocus f);
    void afterChange();
    // Puts `serial` in the box and runs "ايجاد"; false once the dialog has closed.
    bool createFromBulk(const QString& serial);

    QList<SerialRow> m_rowsData, m_pickData;
    bool m_pickEnd = false;
};

} // namespace tavrik::documents::ui
