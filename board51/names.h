#pragma once
// The names the board's window gives its controls: what a screen reader
// reads for each, and what the handlers and tests find them by. GBK texts
// made at run time, converted once on first use.

#include <array>

#include "board51/board.h"
#include "radixcore/bytetext.h"

namespace board51 {

inline constexpr int kExampleCount = 6;

struct Names {
  ByteText loadButton;      // 载入程序…
  ByteText runButton;       // 运行
  ByteText pauseButton;     // 暂停
  ByteText stepButton;      // 单步
  ByteText resetButton;     // 复位
  ByteText crystalLabel;
  ByteText crystal;         // 晶振频率, in Hz
  ByteText baudLabel;
  ByteText baud;            // 波特率 of the terminal
  ByteText fullSpeed;       // 全速运行: as fast as the machine allows
  ByteText otherWiring;     // 另一种接法
  std::array<ByteText, kDigits> digitLabels;  // LED1 … LED4
  ByteText ledLabel;        // over the P1 LEDs
  std::array<ByteText, kLeds> leds;           // P1.0 … P1.7
  std::array<ByteText, kLeds> ledBitLabels;   // their captions
  std::array<ByteText, kKeys> keys;           // 按键K1 … 按键K4
  ByteText terminalLabel;
  ByteText terminal;        // 串口终端: what the program sent
  ByteText sendLine;        // 发送内容: what the user types to send
  ByteText sendButton;      // 发送
  ByteText clearButton;     // 清屏
  ByteText examplesLabel;
  std::array<ByteText, kExampleCount> examples;  // 例1 … 例6
  ByteText source;          // 例程源程序
  ByteText status;          // 状态
  ByteText frames;          // the frame timer
};

const Names& ControlNames();

}  // namespace board51
