#pragma once

// TFDefined_Value: one lookup list of Defined_Value (bank names, default descriptions, person
// groups, ...), chosen by Defined_Value_Type. The user searches it, adds (F2), changes (F4)
// and deletes (F3) entries, and picks one (Enter, Ctrl+S); after OK the caller reads
// GetSelectedNote().

#include "app/ShareForm.h"
#include "platform/ui/widgets/NameListWindow.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace tavrik::app {

class TFDefined_Value : public tavrik::ui::NameListWindow
{
    Q_OBJECT
public:
    explicit TFDefined_Value(QWidget* AOwner, db::Connection* connection = nullptr);
    ~TFDefined_Value() override;

    TDefined_Value_Type Defined_Value_Type = DFT_Bank;

    // The Note of the list's current row, empty when the list is empty.
    QString GetSelectedNote() const;

    QLineEdit* Ed_Note = nullptr;

    // The list's rows (Note) in order, for callers that show them elsewhere.
    QStringList notes() const;

public Q_SLOTS:
    void NewClick() override;
    void EditClick() override;
    void DeleteClick() override;
    void EntryOkClick() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    TDefinedValueList m_list;
};

inline TFDefined_Value* FDefined_Value = nullptr;

} // namespace tavrik::app
