#pragma once

// TFunit: the units of measure on the paged grid; create (F2) through New_Unit, edit (F4) the
// name, decimal flag and tax id (a decimal unit marks its goods), delete (F3) through
// Del_Unit; each checks F_Unit of the user's rights. The search box filters the list by a bound
// "contains" on the name. On a branch installation only searching and closing remain.

#include "platform/ui/widgets/ListWindow.h"

#include <optional>

class QLineEdit;
class QPushButton;

namespace tavrik::goods::ui {

class TFunit : public tavrik::ui::ListWindow
{
    Q_OBJECT
public:
    explicit TFunit(QWidget* AOwner, db::Connection& connection);
    ~TFunit() override;

    QLineEdit* cxTextEdit1 = nullptr;
    tavrik::ui::GridView* cxGrid1 = nullptr;
    QPushButton* Btn_New = nullptr;
    QPushButton* Btn_Edit = nullptr;
    QPushButton* Btn_Delete = nullptr;
    QPushButton* Btn_Back = nullptr;
    QPushButton* BtnExport = nullptr; // "استخراج داده ها" and its four items

    std::optional<qint64> currentUnit() const;

public Q_SLOTS:
    void NewClick() override;
    void EditClick() override;
    void DeleteClick() override;

protected:
    void showEvent(QShowEvent* e) override;
};

} // namespace tavrik::goods::ui
