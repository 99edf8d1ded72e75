#include "budget_bytes.h"

// In a browser tab the images and their copies live in the program's WebAssembly memory, which
// grows to 4 GiB at most and which browsers on small devices seldom grant whole, and the textures
// in the browser's WebGL beside the page: a quarter of the 4 GiB.
const uint64_t BudgetBytes = uint64_t(1) << 30; // 1 GiB
