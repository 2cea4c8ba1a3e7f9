/*
 * Wraps low() in an inline function, so several sources may include its body.
 */
#pragma once

#include "low/Low.h"

inline int upper()
{
    return low();
}
