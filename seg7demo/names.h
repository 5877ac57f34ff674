#pragma once
// The names the display window gives its controls. They are GBK texts made
// at run time, so the whole table is converted once, on first use; the
// layout, the handlers and the timer ticks that run every few milliseconds
// all read them from here.

#include <array>

#include "radixcore/bytetext.h"
#include "seg7demo/decoding.h"

namespace seg7demo {

struct Names {
  ByteText p0Label;            // 标签1: "P0="
  ByteText segmentCode;        // 段码: port P0
  ByteText p2Label;            // 标签2: "P2="
  ByteText selectCode;         // 位码: port P2
  ByteText singleScanButton;   // 按钮3
  ByteText dynamicScanButton;  // 按钮1
  ByteText speedSlider;        // 滑块条1
  ByteText singleScanTimer;    // 单字扫描时钟
  ByteText dynamicScanTimer;   // 动态扫描时钟
  std::array<ByteText, kDigitCount> digitLabels;  // 标签3 … 标签6: "LED1" … "LED4"
  ByteText schematic;          // 图片框1
  std::array<ByteText, kLampCount> lamps;         // A1 … DP4, in the order of LampNames()
};

const Names& ControlNames();

}  // namespace seg7demo
