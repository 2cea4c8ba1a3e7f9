/*
 * Declares the int function whose result high() and upper() pass on.
 */
#pragma once

int low();
