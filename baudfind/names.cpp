#include "baudfind/names.h"

namespace baudfind {

const Names& ControlNames() {
  static const Names names{
      .crystalLabel = "标签1"_gbk,
      .crystalBox = "编辑框1"_gbk,
      .doublingBox = "选择框1"_gbk,
      .listButton = "按钮1"_gbk,
      .outputBox = "找到的波特率"_gbk,
  };
  return names;
}

}  // namespace baudfind
