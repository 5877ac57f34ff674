/*
 * Builds, on first call, the one table of names the board's window gives its controls, and returns
 * it.
 */
#include "board51/names.h"

namespace board51 {

const Names& ControlNames() {
  // A function-local static is built only once, even with concurrent first calls. Members this
  // initializer leaves out are initialized from an empty brace list, so they hold whatever a
  // default ByteText holds.
  static const Names names{
      .loadButton = "载入程序…"_gbk,
      .runButton = "运行"_gbk,
      .pauseButton = "暂停"_gbk,
      .stepButton = "单步"_gbk,
      .resetButton = "复位"_gbk,
      .crystalLabel = "晶振标签"_gbk,
      .crystal = "晶振频率(Hz)"_gbk,
      .baudLabel = "波特率标签"_gbk,
      .baud = "终端波特率"_gbk,
      .fullSpeed = "全速运行"_gbk,
      .otherWiring = "另一种接法"_gbk,
      .digitLabels = {"LED1", "LED2", "LED3", "LED4"},
      .ledLabel = "发光管标签"_gbk,
      .leds = {"P1.0", "P1.1", "P1.2", "P1.3", "P1.4", "P1.5", "P1.6", "P1.7"},
      .ledBitLabels = {"标签P1.0"_gbk, "标签P1.1"_gbk, "标签P1.2"_gbk, "标签P1.3"_gbk, "标签P1.4"_gbk,
                       "标签P1.5"_gbk, "标签P1.6"_gbk, "标签P1.7"_gbk},
      .keys = {"按键K1"_gbk, "按键K2"_gbk, "按键K3"_gbk, "按键K4"_gbk},
      .terminalLabel = "终端标签"_gbk,
      .terminal = "串口终端"_gbk,
      .sendLine = "发送内容"_gbk,
      .sendButton = "发送"_gbk,
      .clearButton = "清屏"_gbk,
      .examplesLabel = "例程标签"_gbk,
      .examples = {"例1"_gbk, "例2"_gbk, "例3"_gbk, "例4"_gbk, "例5"_gbk, "例6"_gbk},
      .source = "例程源程序"_gbk,
      .status = "状态"_gbk,
      .frames = "帧时钟"_gbk,
  };
  // The static lives until the program exits, so callers may keep this reference.
  return names;
}

}  // namespace board51
