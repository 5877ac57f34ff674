#include "radixconv/converter_window.h"

#include <array>

#include "radixconv/fields.h"
#include "radixconv/names.h"
#include "radixcore/convert_radix.h"
#include "radixcore/text.h"

namespace radixconv {

namespace {

constexpr int kEnterKey = 13;

// What a key release in one field recomputes, in the order it does it.
struct FieldConversion {
  const ByteText& source;
  int sourceBase;
  const ByteText& firstTarget;
  int firstBase;
  const ByteText& secondTarget;
  int secondBase;
  bool padsBinary;       // never while the binary field is itself the source
  int selectAllLength;   // one byte's worth of digits: the next key starts a new number
};

void SelectAllText(const ByteText& field) {
  tk::SetSelectionStart(field, 0);
  tk::SetSelectionLength(field, TextLength(tk::GetText(field)));
}

void ShowPrompt(const ByteText& prompt) { tk::SetText(tk::kWindow, prompt); }

// Reads the source afresh; ConvertRadix normalises only this copy, so the
// source keeps what the user typed. A message result is written as it comes.
void WriteConversion(const ByteText& source, int from, const ByteText& target, int to) {
  ByteText text = tk::GetText(source);
  tk::SetText(target, ConvertRadix(text, from, to));
}

// A text one to seven characters long becomes eight; any other stays.
// Read once: the field may hold millions of digits.
void PadBinaryField() {
  const ByteText& field = ControlNames().binaryField;
  const ByteText binary = tk::GetText(field);
  const int length = TextLength(binary);
  if (length >= 1 && length < kBitLampCount) tk::SetText(field, PaddingZeros(length) + binary);
}

void ShowBitLamps() {
  const Names& names = ControlNames();
  const std::array<tk::LampColor, kBitLampCount> colours = BitLampColours(tk::GetText(names.binaryField));
  for (int position = 1; position <= kBitLampCount; ++position) {
    const auto lamp = static_cast<std::size_t>(LampForPosition(position) - 1);
    tk::SetFillColor(names.bitLamps[lamp], colours[static_cast<std::size_t>(position - 1)]);
  }
}

void ConvertFrom(const FieldConversion& conversion) {
  WriteConversion(conversion.source, conversion.sourceBase, conversion.firstTarget, conversion.firstBase);
  WriteConversion(conversion.source, conversion.sourceBase, conversion.secondTarget, conversion.secondBase);
  if (conversion.padsBinary) PadBinaryField();
  ShowBitLamps();
  if (TextLength(tk::GetText(conversion.source)) == conversion.selectAllLength) SelectAllText(conversion.source);
}

// Enter selects the whole field and still reaches it.
tk::Binding SelectAllOnEnter(const ByteText& field) {
  return tk::OnKeyPressed(field, [field](const tk::EventArgs& key) {
    if (key.keyCode == kEnterKey) SelectAllText(field);
    return true;
  });
}

tk::Binding ConvertOnKeyRelease(const FieldConversion& conversion) {
  return tk::On(conversion.source, tk::EventKind::KeyReleased, [conversion] { ConvertFrom(conversion); });
}

}  // namespace

std::vector<tk::Binding> ConverterBindings() {
  const Names& names = ControlNames();
  return {
      tk::On(tk::kWindow, tk::EventKind::Created, [] { tk::SetVisualStyle(2); }),
      tk::On(names.decimalField, tk::EventKind::GotFocus,
             [&names] {
               SelectAllText(names.decimalField);
               ShowPrompt(names.decimalPrompt);
             }),
      tk::On(names.hexField, tk::EventKind::GotFocus,
             [&names] {
               ShowPrompt(names.hexPrompt);
               SelectAllText(names.hexField);
             }),
      tk::On(names.binaryField, tk::EventKind::GotFocus,
             [&names] {
               ShowPrompt(names.binaryPrompt);
               SelectAllText(names.binaryField);
             }),
      SelectAllOnEnter(names.decimalField),
      SelectAllOnEnter(names.hexField),
      SelectAllOnEnter(names.binaryField),
      ConvertOnKeyRelease({names.decimalField, 10, names.binaryField, 2, names.hexField, 16, true, 3}),
      ConvertOnKeyRelease({names.hexField, 16, names.binaryField, 2, names.decimalField, 10, true, 2}),
      ConvertOnKeyRelease({names.binaryField, 2, names.decimalField, 10, names.hexField, 16, false, 8}),
  };
}

}  // namespace radixconv
