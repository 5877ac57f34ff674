#pragma once
// The special function registers by their direct addresses, and the bits
// the core itself acts on.
#include <cstdint>

namespace mcs51 {
namespace sfr {
inline constexpr std::uint8_t kP0 = 0x80, kSp = 0x81, kDpl = 0x82, kDph = 0x83, kPcon = 0x87;
inline constexpr std::uint8_t kTcon = 0x88, kTmod = 0x89, kTl0 = 0x8A, kTl1 = 0x8B, kTh0 = 0x8C, kTh1 = 0x8D;
inline constexpr std::uint8_t kP1 = 0x90, kScon = 0x98, kSbuf = 0x99, kP2 = 0xA0, kIe = 0xA8, kP3 = 0xB0;
inline constexpr std::uint8_t kIp = 0xB8, kT2con = 0xC8, kRcap2l = 0xCA, kRcap2h = 0xCB, kTl2 = 0xCC, kTh2 = 0xCD;
inline constexpr std::uint8_t kPsw = 0xD0, kAcc = 0xE0, kB = 0xF0;
}  // namespace sfr

// TCON
inline constexpr std::uint8_t kTf1 = 0x80, kTr1 = 0x40, kTf0 = 0x20, kTr0 = 0x10;
inline constexpr std::uint8_t kIe1 = 0x08, kIt1 = 0x04, kIe0 = 0x02, kIt0 = 0x01;
// SCON
inline constexpr std::uint8_t kSm0 = 0x80, kSm1 = 0x40, kSm2 = 0x20, kRen = 0x10, kTb8 = 0x08, kRb8 = 0x04;
inline constexpr std::uint8_t kTi = 0x02, kRi = 0x01;
// T2CON
inline constexpr std::uint8_t kTf2 = 0x80, kExf2 = 0x40, kRclk = 0x20, kTclk = 0x10, kExen2 = 0x08;
inline constexpr std::uint8_t kTr2 = 0x04, kCt2 = 0x02, kCpRl2 = 0x01;
// IE and IP
inline constexpr std::uint8_t kEa = 0x80, kEt2 = 0x20, kEs = 0x10, kEt1 = 0x08, kEx1 = 0x04, kEt0 = 0x02, kEx0 = 0x01;
// PCON
inline constexpr std::uint8_t kSmod = 0x80, kPd = 0x02, kIdl = 0x01;
// PSW
inline constexpr std::uint8_t kCy = 0x80, kAc = 0x40, kOv = 0x04, kParity = 0x01;

}  // namespace mcs51
