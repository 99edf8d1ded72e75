#include "budget_bytes.h"

// On top of the process's own (70 to 170 MiB, with the window), within 1.5 GiB.
const uint64_t BudgetBytes = uint64_t(5) << 28; // 1.25 GiB
