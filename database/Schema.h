#pragma once

// The schema step registry lives in platform/db, below every library that owns steps
// (accounting/ owns the voucher tables and sits under database/); the steps of database/
// include it from here.
#include "platform/db/SchemaSteps.h"
