#pragma once
// The names the baud-rate finder's window gives its controls. They are GBK
// texts made at run time, so the whole table is converted once, on first
// use; the layout, the handlers and the tests all read them from here.

#include "radixcore/bytetext.h"

namespace baudfind {

struct Names {
  ByteText crystalLabel;  // 标签1: "晶振频率："
  ByteText crystalBox;    // 编辑框1: the crystal frequency in Hz
  ByteText doublingBox;   // 选择框1: baud-rate doubling
  ByteText listButton;    // 按钮1: lists the table
  ByteText outputBox;     // 找到的波特率: the table
};

const Names& ControlNames();

}  // namespace baudfind
