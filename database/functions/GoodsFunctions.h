#pragma once

// The SQL functions of goods and the sale rules (WhichKalaCode, WhichKalaName, KalaFullName,
// CalcRetailTakhfif, Get_TaxNuRefrence, SpilitString); see goods_functions.cpp for what each
// answers.

#include "common/Money.h"

namespace tavrik::database {

// The discount of one line under a retail rule line: Trunc(price x qty x percent / 100) when
// the percent is set, else Trunc(perUnit x qty); never above the line amount nor below 0.
Currency retailLineDiscount(Currency price, Quantity qty, Currency percent, Currency perUnit);

} // namespace tavrik::database
