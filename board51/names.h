#pragma once
// The names the board's window gives its controls: what a screen reader
// reads for each, and what the handlers and tests find them by. GBK texts
// made at run time, converted once on first use.

#include <array>

#include "board51/machine.h"
#include "mcs51/warnings.h"
#include "radixcore/bytetext.h"

namespace board51 {

inline constexpr int kExampleCount = 6;

// The pages of the tab bar, in order.
enum Page { kExamplesPage, kEditorPage, kDebugPage, kMemoryPage, kSfrPage, kXramPage, kSettingsPage, kPageCount };

struct Names {
  // The program and the board's settings.
  ByteText loadButton;      // 载入程序…
  ByteText reloadButton;    // 重新载入
  ByteText crystalLabel;
  ByteText crystal;         // 晶振频率, in Hz
  ByteText baudLabel;
  ByteText baud;            // 波特率 of the terminal
  ByteText chip8052;        // the 8052 in place of the 8051
  ByteText fullSpeed;       // 全速运行: as fast as the machine allows
  ByteText otherWiring;     // 另一种接法
  // Running and the debugger.
  ByteText runButton;       // 运行
  ByteText pauseButton;     // 暂停
  ByteText resetButton;     // 复位
  ByteText stepButton;      // 单步: into
  ByteText stepOverButton;  // 跳过: over a call
  ByteText stepOutButton;   // 跳出: out of the routine
  ByteText runToButton;     // 运行到光标: to the code view's line
  ByteText breakpointButton;  // 断点: on the code view's line
  ByteText stepBackButton;  // 后退一步
  ByteText runBackButton;   // 反向运行
  ByteText timeSlider;      // 回看时间: the history
  // The board.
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
  ByteText status;          // 状态: the PC, the cycles, the time
  ByteText message;         // 消息: why the board stopped, what a warning says
  // The pages.
  ByteText pages;           // the tab bar
  ByteText examplesLabel;
  std::array<ByteText, kExampleCount> examples;  // 例1 … 例6
  ByteText source;          // 例程源程序
  ByteText pasteLabel;
  ByteText pasteBox;        // HEX 文本: pasted by a finger, where there is no Ctrl+V
  ByteText pasteButton;     // 载入文本
  // 编辑: the learner's source, built by SDCC and run.
  ByteText newButton;       // 新建
  ByteText openButton;      // 打开…
  ByteText saveButton;      // 保存
  ByteText saveAsButton;    // 另存为…
  ByteText buildButton;     // 编译: build, load and run
  ByteText fileLabel;       // the file's name, encoding and whether it changed
  ByteText editor;          // 源程序: the code box
  ByteText files;           // 文件: the examples' sources, to open in the editor
  ByteText keptFiles;       // 我的文件: the files opened and saved before, to open again
  ByteText code;            // 代码: the disassembly
  ByteText registers;       // 寄存器
  ByteText iram;            // 内部RAM
  ByteText iramWatchButton; // 写入时停, on the byte chosen
  ByteText iramHint;
  ByteText sfrs;            // 特殊功能寄存器
  ByteText sfrWatchButton;  // 写入时停, on the SFR chosen
  ByteText sfrHint;
  ByteText xram;            // 外部RAM
  ByteText xramGoLabel;
  ByteText xramGo;          // 外部RAM地址: where to go
  ByteText xramGoButton;    // 跳到
  std::array<ByteText, 4> pinWatches;                     // P0 … P3 引脚变化时停
  std::array<ByteText, mcs51::kWarningKinds> warnings;    // a switch each
  ByteText warningsLabel;
  ByteText history;         // 记录历史
  ByteText symbolsLabel;    // which symbol files the names come from
  // Timers.
  ByteText frames;          // the frame timer
  ByteText settle;          // applies a typed crystal or rate after a pause in typing
  ByteText buildTimer;      // asks whether a build has finished
};

const Names& ControlNames();

}  // namespace board51
