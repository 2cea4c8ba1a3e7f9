/*
 * Returns what low() gives, unchanged, reaching it through the low header.
 */
#include "low/Low.h"

int high()
{
    return low();
}
