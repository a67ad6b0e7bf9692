// The three checksums of SYS(2007): CRC-16 (CCITT polynomial, no table),
// CRC-32 (IEEE 802.3, continued from a previous result) and CRC-32C
// (Castagnoli, no inversions, slicing by eight). Plain functions over bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarvokit {

// Polynomial 0x1021, register from the seed's low 16 bits (0 starts at
// 0xFFFF), nothing reflected or inverted: CRC-16/CCITT-FALSE for seed 0.
uint16_t crc16_ccitt(uint32_t seed, void const* bytes, size_t length);
// The CRC-32 of ZIP and PNG; the result of one piece as the seed of the
// next gives the CRC of both.
uint32_t crc32_ieee(uint32_t seed, void const* bytes, size_t length);
// Reflected polynomial 0x82F63B78, the register starting at the seed, no
// final inversion.
uint32_t crc32c_castagnoli(uint32_t seed, void const* bytes, size_t length);

}  // namespace tarvokit
