/*
 * Hands every caller the constant 1, reading no input or state.
 */
#include "low/Low.h"

int low()
{
    return 1;
}
