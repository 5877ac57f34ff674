/*
 * Builds the control-name table once, in a function-local static, so the GBK conversions run on
 * the first call and every later call returns the same table.
 */
#include "seg7demo/names.h"

namespace seg7demo {

const Names& ControlNames() {
  static const Names names{
      .p0Label = "标签1"_gbk,
      .segmentCode = "段码"_gbk,
      .p2Label = "标签2"_gbk,
      .selectCode = "位码"_gbk,
      .singleScanButton = "按钮3"_gbk,
      .dynamicScanButton = "按钮1"_gbk,
      .speedSlider = "滑块条1"_gbk,
      .singleScanTimer = "单字扫描时钟"_gbk,
      .dynamicScanTimer = "动态扫描时钟"_gbk,
      .digitLabels = {"标签3"_gbk, "标签4"_gbk, "标签5"_gbk, "标签6"_gbk},
      .schematic = "图片框1"_gbk,
      .lamps = LampNames(),
  };
  return names;
}

}  // namespace seg7demo
