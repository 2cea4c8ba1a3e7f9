#pragma once

// TFAnbarId: the warehouses the user may see, with their stock control and keeper; creates a
// warehouse (Create_Anbar, then every goods item in it on request and the visibility lists),
// edits one (name, keeper, and stock control only while no goods row of it is negative),
// deletes one (Del_AnberID), and opens a warehouse's sections and shelves.

#include "goods/warehouses/Warehouses.h"
#include "platform/ui/widgets/ListWindow.h"

#include <optional>

class QKeyEvent;
class QLineEdit;
class QPushButton;

namespace tavrik::goods::ui {

class TFAnbarId : public tavrik::ui::ListWindow
{
    Q_OBJECT
public:
    TFAnbarId(QWidget* owner, db::Connection& c);
    ~TFAnbarId() override;

    QLineEdit* EdName = nullptr;
    tavrik::ui::GridView* cxGrid1 = nullptr;
    QPushButton* BtnNew = nullptr;
    QPushButton* BtnEdit = nullptr;
    QPushButton* BtnDelete = nullptr;
    QPushButton* BtnPart = nullptr;
    QPushButton* BtnBack = nullptr;
    QPushButton* BtnExport = nullptr; // "استخراج داده ها" and its four items

    // The current row; none on an empty list.
    std::optional<WarehouseRow> Current() const;
    int RowCount() const;
    // Reopens the list and puts the cursor on the warehouse of that name, else the code.
    void Reopen(const QString& name = {}, const QString& code = {});

    void NewClick() override;
    void EditClick() override;
    void DeleteClick() override;
    void PartClick();
    // False (with the message) when the warehouse holds a negative stock row.
    bool mojodICHK(const QString& code);

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;
    bool listKey(QObject* watched, QKeyEvent* e) override;

private:
    void refreshShared();
    void addToLists(const QString& code);
    bool m_shown = false;
};

} // namespace tavrik::goods::ui
