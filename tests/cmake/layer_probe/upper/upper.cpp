/*
 * Doubles the result of upper(), which is twice what low() returns.
 */
#include "upper/Upper.h"

int upperTwice()
{
    return 2 * upper();
}
