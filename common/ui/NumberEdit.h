#pragma once

// The number box of every window: reads Western, Persian (۰-۹) and Arabic-Indic (٠-٩) digits
// and the separators of either kind (common/NumberText.h), refuses other characters as they
// are typed, and runs left to right.

#include "common/NumberText.h"

#include <QLineEdit>
#include <QValidator>

namespace tavrik::ui {

class NumberValidator : public QValidator
{
    Q_OBJECT
public:
    enum class Kind
    {
        Integer,
        Decimal
    };
    NumberValidator(Kind kind, bool allowNegative, QObject* parent = nullptr);
    State validate(QString& input, int& pos) const override;

private:
    Kind m_kind;
    bool m_allowNegative;
};

class NumberEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit NumberEdit(QWidget* parent = nullptr,
                        NumberValidator::Kind kind = NumberValidator::Kind::Decimal,
                        bool allowNegative = false);
    // The typed value, nothing when the text is empty or not a number.
    std::optional<Currency> currency() const { return ParseCurrencyText(text()); }
    std::optional<qint64> integer() const { return ParseIntegerText(text()); }
};

} // namespace tavrik::ui
