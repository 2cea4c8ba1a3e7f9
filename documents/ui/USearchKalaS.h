#pragma once

// TFSearchKalaS: the service item picker of a service invoice (the active services of the
// invoice's kind, a group chooser, search by name and code, a name filter), and TFKalaS_NE,
// the dialog that creates a service item, opened from the picker.

#include "documents/ServiceInvoice.h"
#include "platform/db/Connection.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace tavrik::ui {
class NumberEdit;
}

namespace tavrik::documents::ui {

class TFSearchKalaS : public QDialog
{
    Q_OBJECT
public:
    TFSearchKalaS(QWidget* owner, db::Connection& c, EditBillSKind kind);

    PickerFSKind FS_Kind = PickerFSKind::FS_FO;
    QComboBox* CxGroup = nullptr;
    QLineEdit* Edit1 = nullptr; // name search
    QLineEdit* Edit2 = nullptr; // code search
    QLineEdit* Ed_Filter = nullptr;
    QPushButton* BtnNew = nullptr;
    QTableWidget* Grid = nullptr;
    QPushButton* BtnSelect = nullptr;
    QPushButton* BtnCancel = nullptr;

    // Reopens the list for the group and filter shown.
    void Reopen();
    // The chosen service; empty when none.
    std::optional<ServiceItem> Selected() const;
    void Choose();
    // Creates a service item (the create right, the dialog, New_KalaS).
    void CreateItem();
    // The letter a typed search starts the picker with.
    void StartWithName(const QString& letter);
    void StartWithFilter(const QString& letter);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void fill();
    void locate(bool byName, const QString& text);

    db::Connection& m_c;
    EditBillSKind m_kind;
    QList<ServiceItem> m_items;
};

class TFKalaS_NE : public QDialog
{
    Q_OBJECT
public:
    TFKalaS_NE(QWidget* owner, db::Connection& c);

    QComboBox* LookupGroupS = nullptr;
    QPushButton* BtnNewGroup = nullptr;
    QRadioButton* KindKh = nullptr;
    QRadioButton* KindFo = nullptr;
    QRadioButton* KindBoth = nullptr;
    QLineEdit* KsCode = nullptr;
    QLineEdit* Ks_UserCode = nullptr;
    QComboBox* LookupUnitS = nullptr;
    QPushButton* BtnNewUnit = nullptr;
    QLineEdit* Ks_Name = nullptr;
    QLineEdit* Ks_Note = nullptr;
    tavrik::ui::NumberEdit* Ks_PrFo = nullptr;
    tavrik::ui::NumberEdit* Ks_PrKh = nullptr;
    QCheckBox* Ch_KalaHasTax = nullptr;
    tavrik::ui::NumberEdit* Ed_TaxRate = nullptr;
    tavrik::ui::NumberEdit* Ed_DutyRate = nullptr;
    QPushButton* BtnOk = nullptr;
    QPushButton* BtnCancel = nullptr;

    ServiceItemInput Input() const;
    void ValidateAndAccept();
    void NewGroup();
    void NewUnit();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void loadGroups();
    void loadUnits();
    void kindChanged();

    db::Connection& m_c;
};

} // namespace tavrik::documents::ui
