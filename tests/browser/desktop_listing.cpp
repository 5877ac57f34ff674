// Prints what the desktop baudfind lists for a crystal, in UTF-8: the real
// window on Qt's offscreen platform, its button clicked as a user would.
// The browser tests hold the web build's listing to it.
#include <QByteArray>
#include <QTest>
#include <QWidget>
#include <cstdio>
#include <string>

#include "baudfind/names.h"
#include "baudfind/program.h"
#include "radixcore/gbk.h"
#include "toolkit/qt/testing.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CRYSTAL_HZ\n", argv[0]);
    return 2;
  }
  const ByteText crystal = GbkFromUtf8(argv[1]);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
  int qtArgc = 1;
  tk::Start(qtArgc, argv, baudfind::ProgramDefinition());
  const baudfind::Names& names = baudfind::ControlNames();
  tk::SetText(names.crystalBox, crystal);
  QTest::mouseClick(tk::testing::Widget(names.listButton), Qt::LeftButton);
  const std::string listing = Utf8FromGbk(tk::GetText(names.outputBox));
  std::fwrite(listing.data(), 1, listing.size(), stdout);
  tk::testing::CloseWindow();
  return 0;
}
