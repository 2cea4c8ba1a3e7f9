#pragma once

// TFKalaSector_NE: one sector goods of a master: its unit (not the master's), rate, name,
// prices and codes. KindForm 0 a new goods, 1 the rate of a link, 2 the link of an existing
// goods. The dialog writes nothing; its opener reads entry().

#include "goods/sector/SectorGoods.h"
#include "platform/db/Connection.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tavrik::ui {
class NumberEdit;
}

namespace tavrik::goods::ui {

class TFKalaSector_NE : public QDialog
{
    Q_OBJECT
public:
    TFKalaSector_NE(QWidget* owner, db::Connection& c, int masterUnit);

    QString SelectedKalaName;
    int KindForm = 0;

    QLabel* LbHeading = nullptr;
    QComboBox* LookupUnit1 = nullptr;
    QPushButton* BtnNewUnit = nullptr;
    tavrik::ui::NumberEdit* Cx_Nerkh = nullptr;
    QLineEdit* Cx_Name = nullptr;
    tavrik::ui::NumberEdit* Cx_Khardi = nullptr;
    tavrik::ui::NumberEdit* Cx_Forosh = nullptr;
    QLineEdit* CxKalaCodeUser = nullptr;
    QLineEdit* CxKalaCodeFani = nullptr;
    QPushButton* BtnOk = nullptr;
    QPushButton* BtnCancel = nullptr;

    // Fills the fields from a goods item (change or link) and its rate (change only).
    void FillFrom(const QString& K_Code, const QString& rateText);
    sector::SectorEntry entry() const;
    void OkClick();
    void NewUnitClick();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void loadUnits();
    db::Connection& m_conn;
    int m_masterUnit = 0;
    bool m_shown = false;
};

} // namespace tavrik::goods::ui
