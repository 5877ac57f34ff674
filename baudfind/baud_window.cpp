#include "baudfind/baud_window.h"

#include "baudfind/baud_table.h"
#include "baudfind/names.h"
#include "radixcore/text.h"

namespace baudfind {

namespace {

constexpr int kVisualStyle = 2;

}  // namespace

void ListBaudRates() {
  const Names& names = ControlNames();
  tk::SetText(names.outputBox, "");
  // The frequency and the doubling are taken once, at the click; later edits
  // wait for the next click.
  const std::int32_t crystal = TextToInt(tk::GetText(names.crystalBox));
  const int factor = DivisorFactor(tk::GetChecked(names.doublingBox));
  for (int reload = kHighestReload; reload >= 0; --reload) {
    const float baud = BaudRate(crystal, reload, factor);
    // Each line shows the crystal text as it stands now, exactly as typed.
    tk::AppendText(names.outputBox, BaudLine(tk::GetText(names.crystalBox), reload, baud));
    tk::SetText(tk::kWindow, ProgressCaption(reload, ProgressPercentage(reload)));
  }
}

std::vector<tk::Binding> BaudFindBindings() {
  return {
      tk::On(tk::kWindow, tk::EventKind::Created, [] { tk::SetVisualStyle(kVisualStyle); }),
      tk::On(ControlNames().listButton, tk::EventKind::Clicked, [] { ListBaudRates(); }),
  };
}

}  // namespace baudfind
