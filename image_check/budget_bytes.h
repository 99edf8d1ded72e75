#pragma once

#include <cstdint>

// The memory the five images may take together while they load (TImageBudget): the platform's
// own figure, from budget_bytes_desktop.cpp or budget_bytes_web.cpp.
extern const uint64_t BudgetBytes;
