#pragma once

// TFKalaProperty: the value list of one goods property (KalaProperty_Type): pick a value
// (Ctrl+S, Enter), add (F2, Insert), change (F4) and delete (F3, Delete) values; the search box
// keeps the values whose name contains the text (a bound filter). After OK the opener reads
// selectedId(). On a branch installation values can only be picked.

#include "goods/master/PropertyValues.h"
#include "platform/ui/widgets/NameListWindow.h"

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace tavrik::goods::ui {

class TFKalaProperty : public tavrik::ui::NameListWindow
{
    Q_OBJECT
public:
    explicit TFKalaProperty(QWidget* AOwner, db::Connection& connection);
    ~TFKalaProperty() override;

    master::KalaPropertyType KalaProperty_Type = master::KalaPropertyType::KPT1;

    QLineEdit* Ed_Name = nullptr;

    // The id of the list's current row; nullopt when the list is empty.
    std::optional<qint64> selectedId() const;
    // The caption of the property served (set at start-up by business kind).
    QString propertyCaption() const;

public Q_SLOTS:
    void NewClick() override;
    void EditClick() override;
    void DeleteClick() override;
    void EntryOkClick() override;

protected:
    void showEvent(QShowEvent* e) override;
    bool listKey(QObject* watched, QKeyEvent* k) override;
};

} // namespace tavrik::goods::ui
