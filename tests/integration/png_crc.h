#pragma once

#include <cstddef>
#include <cstdint>

// The CRC-32 that a PNG chunk carries over its type and data, for fixtures that rewrite a chunk.
uint32_t Crc32(const uint8_t *data, size_t size);
