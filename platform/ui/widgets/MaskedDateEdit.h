#pragma once

// A solar date box "yyyy/mm/dd" with an input mask: the slashes stand, so a date is typed as
// its eight digits ("14030115"); Persian and Arabic-Indic digits are taken as the Western ones
// the mask accepts. Left to right, as dates read.

#include <QLineEdit>

namespace tavrik::ui {

class MaskedDateEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit MaskedDateEdit(QWidget* parent = nullptr);

    // The text with any Persian or Arabic-Indic digits made Western.
    static QString westernDate(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
};

} // namespace tavrik::ui
