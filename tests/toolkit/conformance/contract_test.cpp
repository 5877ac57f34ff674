// The toolkit's contract, one case per rule, run on every backend through
// its driver: what a program sees must not depend on the GUI library below.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "driver.h"
#include "radixcore/gbk.h"
#include "toolkit/backend.h"
#include "toolkit/toolkit.h"

namespace conformance {
namespace {

// Control names for the Contract window, in GBK through the _gbk literal. The journal turns them
// back into UTF-8, so expectations can read like "输入16:GotFocus".
struct Names {
  ByteText label = "标签1"_gbk;
  ByteText field = "输入16"_gbk;     // no typing filter; the focus goes here first
  ByteText integer = "输入10"_gbk;   // integer mode
  ByteText lamp = "A1";
  ByteText timer = "动态扫描时钟"_gbk;
};
// A function-local static, built on first use and kept for the whole process, so the references
// bound into handlers stay valid across tests.
const Names& N() {
  static const Names names;
  return names;
}

// The recorder's KeyPressed handler returns false for this key code, which cancels the key. Type
// sends 'q' with this code.
constexpr int kCancelledKey = 'Q';
constexpr int kEscKey = 27;

// A 400 by 200 window with two 128 by 33 edit boxes, of which only the second filters typing. It
// also holds a 30 by 8 ellipse lamp and a timer with no position or size.
tk::WindowLayout Layout() {
  using tk::Kind;
  tk::WindowLayout layout{.caption = "测试窗口"_gbk, .outerWidth = 400, .outerHeight = 200, .controls = {}};
  // A label first: the focus goes to the first control that can take it.
  layout.controls.push_back({.kind = Kind::Label, .name = N().label, .x = 8, .y = 8, .width = 48, .height = 24,
                             .text = "P0="_gbk});
  layout.controls.push_back({.kind = Kind::EditBox, .name = N().field, .x = 60, .y = 8, .width = 128, .height = 33,
                             .text = "16"});
  layout.controls.push_back({.kind = Kind::EditBox, .name = N().integer, .x = 60, .y = 48, .width = 128,
                             .height = 33, .text = "10", .inputMode = tk::InputMode::Integer});
  layout.controls.push_back({.kind = Kind::ShapeBox, .name = N().lamp, .x = 200, .y = 8, .width = 30, .height = 8,
                             .shape = tk::ShapeKind::Ellipse});
  layout.controls.push_back({.kind = Kind::Timer, .name = N().timer});
  return layout;
}

// What the handlers saw, as "control:event" (control names in UTF-8).
struct Journal {
  std::vector<std::string> entries;
  // How often one exact entry was recorded. Counts are used wherever the order of other events may
  // vary.
  int count(const std::string& entry) const {
    return static_cast<int>(std::count(entries.begin(), entries.end(), entry));
  }
};

// Binds the six plain event kinds, plus KeyPressed, on the window and on each of the five
// controls: 42 bindings in all. Each entry string is built once, when binding. The journal is
// captured by reference, so it must outlive the window; each fixture ensures this by closing the
// window in TearDown.
std::vector<tk::Binding> Record(Journal& journal) {
  const std::vector<std::pair<tk::EventKind, const char*>> kinds = {
      {tk::EventKind::Created, "Created"},         {tk::EventKind::GotFocus, "GotFocus"},
      {tk::EventKind::KeyReleased, "KeyReleased"}, {tk::EventKind::LeftButtonReleased, "LeftButtonReleased"},
      {tk::EventKind::DoubleClick, "DoubleClick"}, {tk::EventKind::Tick, "Tick"},
  };
  std::vector<tk::Binding> bindings;
  for (const ByteText* control : {&tk::kWindow, &N().label, &N().field, &N().integer, &N().lamp, &N().timer}) {
    // tk::kWindow has no control name, so it is journalled as "window".
    const std::string shown = *control == tk::kWindow ? "window" : Utf8FromGbk(*control);
    for (const auto& [kind, name] : kinds) {
      bindings.push_back(tk::On(*control, kind, [&journal, entry = shown + ":" + name] {
        journal.entries.push_back(entry);
      }));
    }
    bindings.push_back(tk::OnKeyPressed(*control, [&journal, shown](const tk::EventArgs& key) {
      journal.entries.push_back(shown + ":KeyPressed");
      // True lets the key through. False, given for kCancelledKey, stops the key before it reaches
      // the box.
      return key.keyCode != kCancelledKey;
    }));
  }
  return bindings;
}

// Types the characters one key at a time: down, the character, up.
void Type(const ByteText& control, const std::string& ascii) {
  // One fresh press and one release per character, so each character yields one KeyPressed and one
  // KeyReleased.
  for (char character : ascii) {
    // Letters go as upper-case key codes while the text keeps the typed character: 'q' is sent
    // with code 'Q', which the recorder cancels. Digits, '-' and the space keep their own codes.
    const int code = character >= 'a' && character <= 'z' ? character - 'a' + 'A' : character;
    TheDriver().Press(control, code, std::string(1, character), false);
    TheDriver().Release(control, code, false);
  }
}

class Contract : public ::testing::Test {
 protected:
  // The window, loaded and settled: the start-up focus events are over.
  void Open(std::vector<tk::Binding> extra = {}) {
    // A test's extra handlers are added beside the recorder's, not in place of them, so the
    // journal still sees every event.
    std::vector<tk::Binding> bindings = Record(journal);
    for (tk::Binding& binding : extra) bindings.push_back(std::move(binding));
    tk::LoadWindow(Layout(), std::move(bindings));
    // Start-up gives the field GotFocus twice, before and after the window shows. Waiting for the
    // second one means no start-up event arrives after the clear below.
    ASSERT_TRUE(TheDriver().WaitFor([&] { return journal.count("输入16:GotFocus") == 2; }));
    journal.entries.clear();
  }
  // Closes the window after each case, before the journal member is destroyed, so no handler
  // writes to a journal that is gone.
  void TearDown() override { tk::CloseForTest(); }

  Journal journal;
};

// Loads the window itself, because Open clears exactly the start-up events this case checks.
TEST_F(Contract, CreatedWhileHiddenThenFocusBeforeAndAfterShowing) {
  std::vector<bool> shownAt;
  auto bindings = Record(journal);
  // Records whether the window was on screen when Created fired.
  bindings.push_back(tk::On(tk::kWindow, tk::EventKind::Created, [&] { shownAt.push_back(TheDriver().WindowShown()); }));
  bindings.push_back(tk::On(N().field, tk::EventKind::GotFocus, [&] { shownAt.push_back(TheDriver().WindowShown()); }));
  tk::LoadWindow(Layout(), std::move(bindings));
  ASSERT_TRUE(TheDriver().WaitFor([&] { return journal.count("输入16:GotFocus") == 2; }));
  // Extra time for any late start-up event, so the exact list below would catch it.
  TheDriver().Wait(30);
  EXPECT_EQ(journal.entries, (std::vector<std::string>{"window:Created", "输入16:GotFocus", "输入16:GotFocus"}));
  // Created and the first GotFocus fire while the window is hidden; the second GotFocus fires
  // after it shows.
  EXPECT_EQ(shownAt, (std::vector<bool>{false, false, true}));
}

TEST_F(Contract, KeyPressedComesFirstAndCanCancelTheKey) {
  Open();
  tk::SetText(N().field, "");
  // 'q' goes with code 'Q', which the recorder cancels. It adds no text, but its KeyPressed and
  // KeyReleased are still journalled, so there are three of each.
  Type(N().field, "aqb");
  EXPECT_EQ(tk::GetText(N().field), "ab");
  EXPECT_EQ(journal.count("输入16:KeyPressed"), 3);
  EXPECT_EQ(journal.count("输入16:KeyReleased"), 3);
}

TEST_F(Contract, KeyReleasedSeesTheTextTheKeyMade) {
  std::vector<ByteText> seen;
  Open({tk::OnKeyPressed(N().field,
                         [&](const tk::EventArgs&) {
                           // The press handler sees the text before the key's character goes in:
                           // empty here, and "7" by the release.
                           seen.push_back("pressed:" + tk::GetText(N().field));
                           return true;
                         }),
        tk::On(N().field, tk::EventKind::KeyReleased, [&] { seen.push_back("released:" + tk::GetText(N().field)); })});
  tk::SetText(N().field, "");
  Type(N().field, "7");
  EXPECT_EQ(seen, (std::vector<ByteText>{"pressed:", "released:7"}));
}

TEST_F(Contract, AHeldKeyPressesManyTimesButReleasesOnce) {
  Open();
  tk::SetText(N().field, "");
  // The last argument marks a repeat. The sequence is one fresh press, three repeated release and
  // press pairs, then the real release.
  TheDriver().Press(N().field, '5', "5", false);
  for (int repeat = 0; repeat < 3; ++repeat) {
    TheDriver().Release(N().field, '5', true);
    TheDriver().Press(N().field, '5', "5", true);
  }
  TheDriver().Release(N().field, '5', false);
  // Each of the four presses typed a 5. Repeat releases are not events, so there is only one
  // KeyReleased.
  EXPECT_EQ(tk::GetText(N().field), "5555");
  EXPECT_EQ(journal.count("输入16:KeyPressed"), 4);
  EXPECT_EQ(journal.count("输入16:KeyReleased"), 1);
}

TEST_F(Contract, TypingIntoAnIntegerBoxKeepsOnlyDigitsAndMinus) {
  Open();
  tk::SetText(N().integer, "");
  // Integer mode drops 'a', the space and 'b'; the '-' and the digits stay.
  Type(N().integer, "-1a2 b");
  EXPECT_EQ(tk::GetText(N().integer), "-12");
  EXPECT_EQ(journal.count("输入10:KeyReleased"), 6);  // dropped characters are still keys
}

TEST_F(Contract, ADoubleClickOnAControlStaysWithIt) {
  Open();
  for (const ByteText* control : {&N().label, &N().lamp, &N().field}) {
    journal.entries.clear();
    // Clicks at (5, 4) inside each control, including the label and the lamp, which take no focus.
    TheDriver().DoubleClick(*control, 5, 4);
    const std::string shown = Utf8FromGbk(*control);
    // Each control gets two releases and one DoubleClick, and nothing is passed on to the window.
    EXPECT_EQ(journal.count(shown + ":LeftButtonReleased"), 2) << shown;
    EXPECT_EQ(journal.count(shown + ":DoubleClick"), 1) << shown;
    EXPECT_EQ(journal.count("window:DoubleClick"), 0) << shown;
    EXPECT_EQ(journal.count("window:LeftButtonReleased"), 0) << shown;
  }
}

TEST_F(Contract, EscClosesTheWindowAndTheExitRoutineRunsOnce) {
  int exits = 0;
  // Registered before the window loads.
  tk::RegisterExitRoutine([&] { ++exits; });
  Open();
  // The recorder lets 27 through, so Esc in a field closes the window on the press alone, with no
  // release sent.
  TheDriver().Press(N().field, kEscKey, "\x1b", false);
  EXPECT_FALSE(TheDriver().WindowShown());
  // With the window already closed, the event loop returns 0, and the exit routine has run once.
  EXPECT_EQ(tk::RunEventLoop(), 0);
  EXPECT_EQ(exits, 1);
  // Closing again must not run the routine a second time.
  tk::CloseForTest();
  EXPECT_EQ(exits, 1);
}

TEST_F(Contract, ACancelledEscKeepsTheWindowOpen) {
  // The recorder still returns true for Esc, so one handler returning false is enough to cancel
  // the key.
  Open({tk::OnKeyPressed(N().field, [](const tk::EventArgs& key) { return key.keyCode != kEscKey; })});
  TheDriver().Press(N().field, kEscKey, "\x1b", false);
  EXPECT_TRUE(TheDriver().WindowShown());
}

TEST_F(Contract, ANewPeriodRestartsTheCountTheSamePeriodDoesNot) {
  Open();
  const ByteText& timer = N().timer;
  // -1 means the timer is not running.
  EXPECT_EQ(TheDriver().TimerRemaining(timer), -1);
  tk::SetTimerPeriod(timer, 1000);
  TheDriver().Wait(200);
  const int remaining = TheDriver().TimerRemaining(timer);
  ASSERT_GE(remaining, 0);
  // After 200 ms of a 1000 ms period, less than 900 ms are left.
  ASSERT_LT(remaining, 900);
  // Writing the same period again must not restart the count, so the time left can only have
  // shrunk.
  tk::SetTimerPeriod(timer, 1000);
  EXPECT_LE(TheDriver().TimerRemaining(timer), remaining);
  tk::SetTimerPeriod(timer, 2000);
  // A different period restarts the count: more than 1500 of the 2000 ms are left.
  EXPECT_GT(TheDriver().TimerRemaining(timer), 1500);
  // A negative period stops the timer and reads back as 0.
  tk::SetTimerPeriod(timer, -5);
  EXPECT_EQ(tk::GetTimerPeriod(timer), 0);
  EXPECT_EQ(TheDriver().TimerRemaining(timer), -1);

  tk::SetTimerPeriod(timer, 5);
  // Each check first waits 5 ms, so the event loop runs and the 5 ms timer can fire. Three ticks
  // show that it repeats.
  EXPECT_TRUE(TheDriver().WaitFor([&] {
    TheDriver().Wait(5);
    return journal.count("动态扫描时钟:Tick") >= 3;
  }));
  // Stopped so that no tick runs after the test.
  tk::SetTimerPeriod(timer, 0);
}

TEST_F(Contract, SelectionsCountGbkBytes) {
  Open();
  struct Row {
    const char* name;
    int start;
    int length;
    std::string selected;
  };
  // Selection start and length count GBK bytes, while the driver returns the selection as shown,
  // in UTF-8. "中文ab" is six bytes: 中 at 0–1, 文 at 2–3, a at 4 and b at 5.
  const Row rows[] = {
      {"all", 0, 6, "中文ab"},
      {"from the second character", 2, 3, "文a"},
      {"inside a character takes all of it", 1, 1, "中"},
      {"past the end stops there", 4, 99, "ab"},
      {"negatives count as 0", -7, 2, "中"},
      {"nothing", 0, 0, ""},
  };
  // Start 2 with length 3 covers 文 and a. Start 1 falls inside 中 and takes all of it. Start 4 with
  // length 99 stops at the end, and start -7 becomes 0.
  for (const Row& row : rows) {
    tk::SetText(N().field, "中文ab"_gbk);
    tk::SetSelectionStart(N().field, row.start);
    tk::SetSelectionLength(N().field, row.length);
    EXPECT_EQ(TheDriver().SelectedText(N().field), row.selected) << row.name;
  }
  // A character GBK lacks is the one byte of its "?".
  TheDriver().Paste(N().field, "a😀b中");
  // The emoji counts as one byte: a at 0, the emoji at 1, b at 2 and 中 at 3–4. A length set before
  // the start is kept, so bytes 1 to 2 select the emoji and b.
  tk::SetSelectionLength(N().field, 2);
  tk::SetSelectionStart(N().field, 1);
  EXPECT_EQ(TheDriver().SelectedText(N().field), "😀b");
  // A length of -1 selects the whole text, from its first byte.
  tk::SetSelectionLength(N().field, -1);
  EXPECT_EQ(TheDriver().SelectedText(N().field), "a😀b中");
}

TEST_F(Contract, AWrittenTextReadsBackAsTheBoxShowsIt) {
  Open();
  struct Row {
    const char* name;
    ByteText written;
    std::string shown;  // UTF-8
    ByteText read;
  };
  // 100000 digits, to show that the box takes a long text whole.
  const std::string digits(100000, '7');
  const Row rows[] = {
      {"Chinese and ASCII", "中文ab"_gbk, "中文ab", "中文ab"_gbk},
      {"line breaks leave a single-line box", "a\r\nb\rc\nd", "abcd", "abcd"},
      {"a long text", digits, digits, digits},
  };
  // Each text is written and then all of it selected. A single-line box drops CR and LF alike, so
  // "a\r\nb\rc\nd" both shows and reads as "abcd".
  for (const Row& row : rows) {
    tk::SetText(N().field, row.written);
    tk::SetSelectionStart(N().field, 0);
    tk::SetSelectionLength(N().field, 999999);
    EXPECT_EQ(TheDriver().SelectedText(N().field), row.shown) << row.name;
    EXPECT_EQ(tk::GetText(N().field), row.read) << row.name;
  }
  // The 100000 digits are still selected, so the paste replaces all of them.
  TheDriver().Paste(N().field, "12");
  EXPECT_EQ(tk::GetText(N().field), "12") << "a paste after a write";
  // Writing "abc" again after the user's paste must still show "abc", even though it equals the
  // text the program wrote last.
  tk::SetText(N().field, "abc");
  TheDriver().Paste(N().field, "xyz");
  tk::SetText(N().field, "abc");
  tk::SetSelectionStart(N().field, 0);
  tk::SetSelectionLength(N().field, 999999);
  EXPECT_EQ(TheDriver().SelectedText(N().field), "abc") << "the same text written again after a paste";
}

TEST_F(Contract, CharactersGbkLacksReadBackAsQuestionMarks) {
  Open();
  TheDriver().Paste(N().field, "a😀b한ßé");
  // 😀, 한 and ß have no GBK form, so each comes back as one "?". é has a GBK form and keeps it.
  EXPECT_EQ(tk::GetText(N().field), "a?b??" + "é"_gbk);
}

TEST_F(Contract, LeavingAnIntegerBoxNormalisesItsText) {
  Open();
  tk::SetText(N().integer, "007");
  tk::SetText(N().field, "x");
  // A FocusOut handed straight to the toolkit as backend input; "007" comes out as "7".
  tk::Deliver({.kind = tk::InputKind::FocusOut, .control = tk::ControlIdOf(N().integer)});
  EXPECT_EQ(tk::GetText(N().integer), "7");
  tk::SetText(N().integer, "99999999999");
  // fromPopup marks focus lost to a popup. The text then stays as it was, long number and all.
  tk::Deliver({.kind = tk::InputKind::FocusOut, .control = tk::ControlIdOf(N().integer), .fromPopup = true});
  EXPECT_EQ(tk::GetText(N().integer), "99999999999") << "a context menu is no leaving";
}

// The controls a board of keys, lamps and a terminal asks for, in a window
// of their own so that the cases above keep theirs.
struct BoardNames {
  ByteText field = "发送"_gbk;
  ByteText key = "按键1"_gbk;
  ByteText lamp = "D1";
  ByteText terminal = "终端"_gbk;
  ByteText frames = "帧时钟"_gbk;
};
// The same function-local static as N(), for the board window's names.
const BoardNames& B() {
  static const BoardNames names;
  return names;
}

class BoardContract : public ::testing::Test {
 protected:
  // Builds the board window for each case: a plain field, a button, a round lamp, a read-only
  // multi-line terminal holding "start", and a frame timer. Unlike Contract, it waits for the
  // window to show plus 30 ms, rather than for focus events, and then clears the journal.
  void SetUp() override {
    using tk::Kind;
    tk::WindowLayout layout{.caption = "实验板"_gbk, .outerWidth = 400, .outerHeight = 240, .controls = {}};
    layout.controls.push_back({.kind = Kind::EditBox, .name = B().field, .x = 8, .y = 8, .width = 120, .height = 24});
    layout.controls.push_back({.kind = Kind::Button, .name = B().key, .x = 8, .y = 40, .width = 60, .height = 30,
                               .text = "按键1"_gbk});
    layout.controls.push_back({.kind = Kind::ShapeBox, .name = B().lamp, .x = 80, .y = 40, .width = 20, .height = 20,
                               .shape = tk::ShapeKind::Circle});
    layout.controls.push_back({.kind = Kind::EditBox, .name = B().terminal, .x = 140, .y = 8, .width = 240,
                               .height = 150, .text = "start", .multiLine = true, .readOnly = true});
    layout.controls.push_back({.kind = Kind::FrameTimer, .name = B().frames});
    std::vector<tk::Binding> bindings;
    // Press, release, click and key release are journalled on each of the four visible controls.
    for (const ByteText* control : {&B().field, &B().key, &B().lamp, &B().terminal}) {
      const std::string shown = Utf8FromGbk(*control);
      for (const auto& [kind, name] : {std::pair{tk::EventKind::LeftButtonPressed, "Pressed"},
                                       std::pair{tk::EventKind::LeftButtonReleased, "Released"},
                                       std::pair{tk::EventKind::Clicked, "Clicked"},
                                       std::pair{tk::EventKind::KeyReleased, "KeyReleased"}}) {
        bindings.push_back(tk::On(*control, kind, [this, entry = shown + ":" + name] { journal.entries.push_back(entry); }));
      }
    }
    // Frame ticks keep their time stamps, so a test can check their count and order.
    bindings.push_back(tk::On(B().frames, tk::EventKind::Tick, [this](const tk::EventArgs& tick) {
      frameTimes.push_back(tick.time);
    }));
    for (const auto& [kind, name] : {std::pair{tk::EventKind::FileReceived, "File"},
                                     std::pair{tk::EventKind::Pasted, "Pasted"}}) {
      // Files and window pastes both land in received as (text, bytes), with "window:File" or
      // "window:Pasted" in the journal.
      bindings.push_back(tk::On(tk::kWindow, kind, [this, name = std::string(name)](const tk::EventArgs& args) {
        journal.entries.push_back(std::string("window:") + name);
        received.push_back({args.text, args.bytes});
      }));
    }
    tk::LoadWindow(layout, std::move(bindings));
    ASSERT_TRUE(TheDriver().WaitFor([] { return TheDriver().WindowShown(); }));
    TheDriver().Wait(30);
    journal.entries.clear();
  }
  void TearDown() override { tk::CloseForTest(); }

  Journal journal;
  std::vector<double> frameTimes;
  std::vector<std::pair<ByteText, std::string>> received;  // name or text, bytes
};

TEST_F(BoardContract, AHeldButtonOrLampIsPressedThenReleasedOnce) {
  struct Row {
    const char* name;
    ByteText control;
    int releaseX;
    int releaseY;
    int clicks;
  };
  const Row rows[] = {
      {"a button released on itself", B().key, 10, 10, 1},
      {"a button released after the pointer left it", B().key, 300, 150, 0},
      {"a lamp", B().lamp, 5, 5, 0},
  };
  for (const Row& row : rows) {
    journal.entries.clear();
    const std::string shown = Utf8FromGbk(row.control);
    TheDriver().PressButton(row.control, 5, 5);
    // Pressed must come at the press itself, not together with the release.
    ASSERT_TRUE(TheDriver().WaitFor([&] { return journal.count(shown + ":Pressed") == 1; })) << row.name;
    // Held for 60 ms with no release yet.
    TheDriver().Wait(60);
    EXPECT_EQ(journal.count(shown + ":Released"), 0) << row.name << ": still held";
    // Releasing at (300, 150) puts the pointer outside the 60 by 30 button, so it is released but
    // not clicked. A lamp gives no Clicked in the only row that uses one.
    TheDriver().ReleaseButton(row.control, row.releaseX, row.releaseY);
    EXPECT_TRUE(TheDriver().WaitFor([&] { return journal.count(shown + ":Released") == 1; })) << row.name;
    // A further 30 ms show that no second release follows.
    TheDriver().Wait(30);
    EXPECT_EQ(journal.count(shown + ":Released"), 1) << row.name;
    EXPECT_EQ(journal.count(shown + ":Clicked"), row.clicks) << row.name;
    EXPECT_EQ(journal.count(shown + ":Pressed"), 1) << row.name;
  }
}

TEST_F(BoardContract, AReadOnlyBoxTakesNoTypingButTheProgramsWrites) {
  // A typed 'a' leaves the read-only terminal unchanged, but the key is still journalled.
  TheDriver().Press(B().terminal, 'A', "a", false);
  TheDriver().Release(B().terminal, 'A', false);
  EXPECT_EQ(tk::GetText(B().terminal), "start");
  EXPECT_EQ(journal.count("终端:KeyReleased"), 1) << "its keys are still events";
  // The program can still append and write to it, and the multi-line box keeps "\r\n".
  tk::AppendText(B().terminal, "\r\n中文"_gbk);
  EXPECT_EQ(tk::GetText(B().terminal), "start\r\n中文"_gbk);
  tk::SetText(B().terminal, "x");
  EXPECT_EQ(tk::GetText(B().terminal), "x");
}

TEST_F(BoardContract, CtrlVOutsideATypingBoxIsTheWindowsPaste) {
  struct Row {
    const char* name;
    ByteText focus;
    std::string text;
    int pastes;  // the window's
  };
  // With the focus on a button or a read-only box, Ctrl+V goes to the window's Pasted: "\n"
  // becomes "\r\n", the text arrives in GBK, and no box changes. In the field, the text goes into
  // the field, and the single-line box drops the line break.
  const Row rows[] = {
      {"on a button", B().key, ":00000001FF\n中文", 1},
      {"on a read-only box", B().terminal, ":00000001FF\n中文", 1},
      {"in a field it goes into the field", B().field, ":00000001FF中文", 0},
  };
  for (const Row& row : rows) {
    journal.entries.clear();
    received.clear();
    // The field is emptied for each row, so its text shows whether the paste went there.
    tk::SetText(B().field, "");
    TheDriver().PasteKey(row.focus, row.text);
    TheDriver().Wait(30);
    EXPECT_EQ(journal.count("window:Pasted"), row.pastes) << row.name;
    if (row.pastes == 1) {
      ASSERT_EQ(received.size(), 1u) << row.name;
      EXPECT_EQ(received[0].first, ":00000001FF\r\n中文"_gbk) << row.name;
      EXPECT_EQ(tk::GetText(B().field), "") << row.name;
      EXPECT_EQ(tk::GetText(B().terminal), "start") << row.name;
    } else {
      EXPECT_EQ(tk::GetText(B().field), ":00000001FF中文"_gbk) << row.name;
    }
  }
}

TEST_F(BoardContract, AFileChosenInTheDialogArrivesWithItsNameAndBytes) {
  // Eight bytes including a NUL, 0xFF and 0x80. The length is given so that the NUL does not end
  // the string.
  const std::string bytes("\x00\xFF:1\r\n\x80z", 8);
  tk::ChooseFile("载入程序"_gbk, "*.hex *.ihx");
  ASSERT_TRUE(TheDriver().WaitFor([] { return TheDriver().FileDialogShown(); }));
  // A cancelled dialog sends no event.
  TheDriver().CancelDialog();
  TheDriver().Wait(50);
  EXPECT_EQ(journal.count("window:File"), 0) << "cancelled";

  tk::ChooseFile("载入程序"_gbk, "*.hex *.ihx");
  ASSERT_TRUE(TheDriver().WaitFor([] { return TheDriver().FileDialogShown(); }));
  TheDriver().ChooseInDialog("程序.hex", bytes);
  ASSERT_TRUE(TheDriver().WaitFor([&] { return journal.count("window:File") == 1; }));
  // The name arrives in GBK and the contents byte for byte.
  EXPECT_EQ(received.at(0).first, "程序.hex"_gbk);
  EXPECT_EQ(received.at(0).second, bytes);
}

TEST_F(BoardContract, SeveralFilesChosenAtOnceArriveOneByOneInOrder) {
  tk::ChooseFile("载入程序"_gbk, "*.hex *.map");
  ASSERT_TRUE(TheDriver().WaitFor([] { return TheDriver().FileDialogShown(); }));
  // Two files chosen in one dialog come as two events, in the order chosen.
  TheDriver().ChooseManyInDialog({{"prog.hex", ":00000001FF\n"}, {"prog.map", "map"}});
  ASSERT_TRUE(TheDriver().WaitFor([&] { return journal.count("window:File") == 2; }));
  EXPECT_EQ(received.at(0), (std::pair<ByteText, std::string>{"prog.hex", ":00000001FF\n"}));
  EXPECT_EQ(received.at(1), (std::pair<ByteText, std::string>{"prog.map", "map"}));
}

TEST_F(BoardContract, TheFileChosenLastIsReadAgainAsItIsNow) {
  tk::ChooseFile("载入程序"_gbk, "*.hex");
  ASSERT_TRUE(TheDriver().WaitFor([] { return TheDriver().FileDialogShown(); }));
  TheDriver().ChooseInDialog("blink.hex", ":00000001FF\n");
  ASSERT_TRUE(TheDriver().WaitFor([&] { return journal.count("window:File") == 1; }));
  // The file changes after it was read, and ChooseFileAgain must deliver the new contents.
  TheDriver().RewriteChosenFile("blink.hex", ":0100000000FF\n:00000001FF\n");
  tk::ChooseFileAgain("载入程序"_gbk, "*.hex");
  // Where the platform cannot read it again, the dialog asks for it.
  TheDriver().Wait(50);
  // If a dialog appears, the same file is chosen in it.
  if (TheDriver().FileDialogShown()) TheDriver().ChooseInDialog("blink.hex", ":0100000000FF\n:00000001FF\n");
  ASSERT_TRUE(TheDriver().WaitFor([&] { return journal.count("window:File") == 2; }));
  EXPECT_EQ(received.at(1), (std::pair<ByteText, std::string>{"blink.hex", ":0100000000FF\n:00000001FF\n"}));
}

TEST_F(BoardContract, AFileDroppedOnAnyControlIsTheWindows) {
  // On a field too: a file's path must not land in it as text.
  for (const ByteText* control : {&B().lamp, &B().terminal, &B().field}) {
    received.clear();
    // Whether dropped on the lamp, the terminal or the field, the file goes to the window and the
    // field stays empty.
    TheDriver().DropFile(*control, "blink.ihx", ":00000001FF\n");
    ASSERT_TRUE(TheDriver().WaitFor([&] { return received.size() == 1; })) << Utf8FromGbk(*control);
    EXPECT_EQ(received[0].first, "blink.ihx");
    EXPECT_EQ(received[0].second, ":00000001FF\n");
    EXPECT_EQ(tk::GetText(B().field), "");
  }
}

TEST_F(BoardContract, AFrameTimerTicksWithTheScreenUntilStopped) {
  // A frame timer starts stopped, so no tick comes in 100 ms.
  EXPECT_FALSE(tk::GetFrameTimerRunning(B().frames));
  TheDriver().Wait(100);
  EXPECT_TRUE(frameTimes.empty()) << "it starts stopped";
  tk::SetFrameTimerRunning(B().frames, true);
  EXPECT_TRUE(tk::GetFrameTimerRunning(B().frames));
  TheDriver().Wait(1000);
  tk::SetFrameTimerRunning(B().frames, false);
  // 60 frames a second where the screen gives them; a loaded test machine
  // may drop some.
  EXPECT_GE(frameTimes.size(), 30u);
  EXPECT_LE(frameTimes.size(), 70u);
  // Time stamps must not go backwards. Over the second, the first and last stamps must lie at
  // least 500 apart.
  for (std::size_t at = 1; at < frameTimes.size(); ++at) EXPECT_GE(frameTimes[at], frameTimes[at - 1]);
  if (frameTimes.size() > 1) {
    EXPECT_GE(frameTimes.back() - frameTimes.front(), 500.0);
  }
  const std::size_t ticks = frameTimes.size();
  // After stopping, 100 ms more must bring no tick.
  TheDriver().Wait(100);
  EXPECT_EQ(frameTimes.size(), ticks) << "stopped";
}

// The controls a debugger's views ask for: a grid that scrolls through
// more rows than it shows, tab pages, a field named by its label and a
// slider the program moves, in a window that Esc does not close.
struct ViewNames {
  ByteText tabs = "视图页"_gbk;
  ByteText grid = "内存表"_gbk;
  ByteText button = "按钮1"_gbk;
  ByteText caption = "标签2"_gbk;
  ByteText field = "编辑框1"_gbk;
  ByteText slider = "滑块条1"_gbk;
  ByteText check = "全速运行"_gbk;
};
const ViewNames& V() {
  static const ViewNames names;
  return names;
}

// Far more rows than the five in view, so the grid has to scroll.
constexpr int kGridRows = 100;
constexpr int kDownKey = 40;
constexpr int kEnterKey = 13;

class ViewContract : public ::testing::Test {
 protected:
  // Esc does not close this window. The grid sits on the tab bar's first page, and the caption and
  // field on the second; the field names the caption as its label. Once the window shows, each row
  // gets twice its number in the address column and "00" in both byte columns. The journal is
  // cleared after that, so these writes leave no entries.
  void SetUp() override {
    using tk::Kind;
    tk::WindowLayout layout{.caption = "调试"_gbk, .outerWidth = 420, .outerHeight = 260, .controls = {}};
    layout.escCloses = false;
    auto& c = layout.controls;
    c.push_back({.kind = Kind::Button, .name = V().button, .x = 8, .y = 8, .width = 60, .height = 26,
                 .text = "单步"_gbk});
    c.push_back({.kind = Kind::TabBar, .name = V().tabs, .x = 8, .y = 40, .width = 300, .height = 24});
    c.back().pages = {"内存"_gbk, "设置"_gbk};
    // Five rows in view: a one-pixel border, the captions' row, 5 × 16.
    c.push_back({.kind = Kind::Grid, .name = V().grid, .x = 8, .y = 68, .width = 140, .height = 98});
    c.back().columns = {{.caption = "地址"_gbk, .width = 48, .rowHeader = true},
                        {.caption = "+0", .width = 32, .editable = true},
                        {.caption = "+1", .width = 32, .editable = true}};
    c.back().rows = kGridRows;
    c.back().tabBar = V().tabs;
    c.push_back({.kind = Kind::Label, .name = V().caption, .x = 8, .y = 72, .width = 64, .height = 24,
                 .text = "晶振频率："_gbk});
    c.back().tabBar = V().tabs;
    c.back().page = 1;
    c.push_back({.kind = Kind::EditBox, .name = V().field, .x = 80, .y = 72, .width = 80, .height = 24,
                 .text = "12000000"});
    c.back().tabBar = V().tabs;
    c.back().page = 1;
    c.back().label = V().caption;
    c.push_back({.kind = Kind::Slider, .name = V().slider, .x = 8, .y = 200, .width = 200, .height = 30,
                 .maximum = 100});
    c.push_back({.kind = Kind::CheckBox, .name = V().check, .x = 220, .y = 200, .width = 100, .height = 26,
                 .text = "全速运行"_gbk});
    std::vector<tk::Binding> bindings;
    // note builds a handler that journals "what:x,y", adding ":text" in UTF-8 when the event
    // carries text.
    const auto note = [this](const char* what) {
      return [this, what](const tk::EventArgs& args) {
        journal.entries.push_back(std::string(what) + ":" + std::to_string(args.x) + "," + std::to_string(args.y) +
                                  (args.text.empty() ? "" : ":" + Utf8FromGbk(args.text)));
      };
    };
    bindings.push_back(tk::On(V().grid, tk::EventKind::Scrolled, note("Scrolled")));
    bindings.push_back(tk::On(V().grid, tk::EventKind::Clicked, note("Clicked")));
    bindings.push_back(tk::On(V().grid, tk::EventKind::CellEdited, note("CellEdited")));
    bindings.push_back(tk::On(V().tabs, tk::EventKind::Clicked, note("Page")));
    bindings.push_back(tk::On(V().check, tk::EventKind::Clicked, note("Check")));
    // The button journals each key code it gets and cancels none.
    bindings.push_back(tk::OnKeyPressed(V().button, [this](const tk::EventArgs& key) {
      journal.entries.push_back("KeyPressed:" + std::to_string(key.keyCode));
      return true;
    }));
    tk::LoadWindow(layout, std::move(bindings));
    ASSERT_TRUE(TheDriver().WaitFor([] { return TheDriver().WindowShown(); }));
    TheDriver().Wait(30);
    for (int row = 0; row < kGridRows; ++row) {
      tk::SetGridCell(V().grid, row, 0, std::to_string(row * 2));
      for (int column = 1; column < 3; ++column) tk::SetGridCell(V().grid, row, column, "00");
    }
    journal.entries.clear();
  }
  void TearDown() override { tk::CloseForTest(); }

  Journal journal;
};

TEST_F(ViewContract, AGridShowsWhatIsWrittenAndIsHeardAsDescribed) {
  EXPECT_EQ(tk::GetGridRowsInView(V().grid), 5);
  // Marks are flags joined with |. The last argument is what a screen reader hears in place of the
  // text.
  tk::SetGridCell(V().grid, 1, 1, "5A", tk::kCellChanged | tk::kCellShaded, "地址 02H，值 5A，已改变"_gbk);
  tk::SetGridCell(V().grid, 2, 2, "中文"_gbk);
  EXPECT_EQ(TheDriver().ShownCell(V().grid, 1, 1), "5A");
  EXPECT_EQ(TheDriver().ShownCell(V().grid, 2, 2), "中文");
  // Row 4's address column holds 4 × 2 = 8.
  EXPECT_EQ(TheDriver().ShownCell(V().grid, 4, 0), "8");
  EXPECT_EQ(TheDriver().HeardCell(V().grid, 1, 1), "地址 02H，值 5A，已改变");
  // Without a description, the cell is heard by its text.
  EXPECT_NE(TheDriver().HeardCell(V().grid, 2, 2).find("中文"), std::string::npos) << "no description: its text";
  EXPECT_EQ(tk::GetGridMarks(V().grid, 1, 1), tk::kCellChanged | tk::kCellShaded);
  EXPECT_EQ(tk::GetGridCell(V().grid, 1, 1), "5A");

  // Writes outside the grid change nothing; fewer rows drop what they held.
  tk::SetGridCell(V().grid, kGridRows, 0, "x");
  tk::SetGridCell(V().grid, 0, 3, "x");
  tk::SetGridCell(V().grid, -1, 0, "x");
  // Row 100 does not exist, so reading it gives "".
  EXPECT_EQ(tk::GetGridCell(V().grid, kGridRows, 0), "");
  // Shrinking to two rows drops row 2. Growing back brings that row back empty, while row 1 keeps
  // "5A".
  tk::SetGridRows(V().grid, 2);
  EXPECT_EQ(tk::GetGridRows(V().grid), 2);
  EXPECT_EQ(TheDriver().ShownCell(V().grid, 2, 2), "");
  tk::SetGridRows(V().grid, kGridRows);
  EXPECT_EQ(tk::GetGridCell(V().grid, 2, 2), "");
  EXPECT_EQ(tk::GetGridCell(V().grid, 1, 1), "5A");
}

TEST_F(ViewContract, TheUsersScrollingIsAnEventTheProgramsIsNot) {
  // Only the user's scroll is an event; it has x 0 and y equal to the new top row, 40.
  TheDriver().ScrollGrid(V().grid, 40);
  ASSERT_TRUE(TheDriver().WaitFor([&] { return journal.count("Scrolled:0,40") == 1; }));
  EXPECT_EQ(tk::GetGridTop(V().grid), 40);
  EXPECT_EQ(TheDriver().ShownTop(V().grid), 40);
  // Row 41 holds 82 and is in view from top 40; row 2 is not.
  EXPECT_EQ(TheDriver().ShownCell(V().grid, 41, 0), "82");
  EXPECT_EQ(TheDriver().ShownCell(V().grid, 2, 0), "") << "out of view";

  struct Row {
    const char* name;
    int written;
    int top;
  };
  // The program's top is clamped to 0 … kGridRows − 5 = 95, the last top that still fills the
  // view, and raises no event.
  const Row rows[] = {{"within", 10, 10}, {"past the end", 1000, kGridRows - 5}, {"before the start", -3, 0}};
  for (const Row& row : rows) {
    tk::SetGridTop(V().grid, row.written);
    EXPECT_EQ(tk::GetGridTop(V().grid), row.top) << row.name;
    EXPECT_TRUE(TheDriver().WaitFor([&] { return TheDriver().ShownTop(V().grid) == row.top; })) << row.name;
  }
  TheDriver().Wait(30);
  // The only entry is the user's scroll from the start of this case.
  EXPECT_EQ(journal.entries, (std::vector<std::string>{"Scrolled:0,40"}));
}

TEST_F(ViewContract, ACellIsChosenByAClickOrByKeys) {
  // Events give the column as x and the row as y, so row 2, column 1 is "Clicked:1,2".
  TheDriver().ClickCell(V().grid, 2, 1);
  ASSERT_TRUE(TheDriver().WaitFor([&] { return journal.count("Clicked:1,2") == 1; }));
  EXPECT_EQ(tk::GetGridCurrentRow(V().grid), 2);
  EXPECT_EQ(tk::GetGridCurrentColumn(V().grid), 1);
  // Down moves the current row from 2 to 3.
  TheDriver().Press(V().grid, kDownKey, "", false);
  TheDriver().Release(V().grid, kDownKey, false);
  EXPECT_TRUE(TheDriver().WaitFor([] { return tk::GetGridCurrentRow(V().grid) == 3; }));
  // Enter reports the current cell as a Clicked.
  TheDriver().Press(V().grid, kEnterKey, "\r", false);
  TheDriver().Release(V().grid, kEnterKey, false);
  EXPECT_TRUE(TheDriver().WaitFor([&] { return journal.count("Clicked:1,3") == 1; }));

  // The program's current cell scrolls into view.
  tk::SetGridCurrent(V().grid, 60, 0);
  EXPECT_EQ(tk::GetGridCurrentRow(V().grid), 60);
  const int top = tk::GetGridTop(V().grid);
  // Any top that has row 60 among its five rows passes.
  EXPECT_TRUE(top <= 60 && 60 < top + 5) << top;
  EXPECT_TRUE(TheDriver().WaitFor([&] { return TheDriver().ShownTop(V().grid) == top; }));
}

TEST_F(ViewContract, AnEditableCellTakesTypingOnlyWhenTheGridAllowsIt) {
  // The last argument commits the edit; false drops it, as Esc does.
  TheDriver().EditCell(V().grid, 0, 1, "5A", true);
  TheDriver().Wait(30);
  // The grid is not editable yet, so there is no event and the cell is unchanged.
  EXPECT_EQ(journal.count("CellEdited:1,0:5A"), 0) << "not editable yet";
  EXPECT_EQ(TheDriver().ShownCell(V().grid, 0, 1), "00");

  tk::SetGridEditable(V().grid, true);
  TheDriver().EditCell(V().grid, 0, 1, "5A", true);
  ASSERT_TRUE(TheDriver().WaitFor([&] { return journal.count("CellEdited:1,0:5A") == 1; }));
  // The event carries the typed text, but the cell goes back to "00" until the program writes the
  // text itself.
  EXPECT_EQ(tk::GetGridCell(V().grid, 0, 1), "00") << "the program writes what the cell holds";
  EXPECT_TRUE(TheDriver().WaitFor([] { return TheDriver().ShownCell(V().grid, 0, 1) == "00"; }));
  tk::SetGridCell(V().grid, 0, 1, "5A");
  EXPECT_EQ(TheDriver().ShownCell(V().grid, 0, 1), "5A");

  // An edit dropped with Esc, and one in the address column (the row header), give no event.
  TheDriver().EditCell(V().grid, 1, 2, "77", false);
  TheDriver().EditCell(V().grid, 1, 0, "99", true);
  TheDriver().Wait(30);
  EXPECT_EQ(journal.entries, (std::vector<std::string>{"CellEdited:1,0:5A"}))
      << "Esc drops the edit; a row's header takes none";
  // An Esc inside a cell does not close the window.
  EXPECT_TRUE(TheDriver().WindowShown());
}

TEST_F(ViewContract, ATabBarShowsOnePageAtATime) {
  // Page 0 shows at start: the grid is visible, the second page's controls are not.
  EXPECT_EQ(tk::GetTabPage(V().tabs), 0);
  EXPECT_TRUE(TheDriver().Shown(V().grid));
  EXPECT_FALSE(TheDriver().Shown(V().field));
  EXPECT_FALSE(TheDriver().Shown(V().caption));
  TheDriver().ChoosePage(V().tabs, 1);
  // The user's choice of page is an event, with the page as x.
  ASSERT_TRUE(TheDriver().WaitFor([&] { return journal.count("Page:1,0") == 1; }));
  EXPECT_EQ(tk::GetTabPage(V().tabs), 1);
  EXPECT_TRUE(TheDriver().Shown(V().field));
  EXPECT_FALSE(TheDriver().Shown(V().grid));
  tk::SetTabPage(V().tabs, 0);
  // Page 7 does not exist, so the bar stays on page 0.
  tk::SetTabPage(V().tabs, 7);
  EXPECT_EQ(tk::GetTabPage(V().tabs), 0);
  EXPECT_EQ(TheDriver().ShownPage(V().tabs), 0);
  EXPECT_TRUE(TheDriver().Shown(V().grid));
  EXPECT_FALSE(TheDriver().Shown(V().field));
  TheDriver().Wait(30);
  EXPECT_EQ(journal.count("Page:0,0"), 0) << "the program's choice is no event";
}

TEST_F(ViewContract, EscIsOnlyAKeyInAWindowThatHoldsWork) {
  // escCloses is false, so Esc is only a key: the handler sees 27 and the window stays open.
  TheDriver().Press(V().button, kEscKey, "\x1b", false);
  TheDriver().Release(V().button, kEscKey, false);
  EXPECT_EQ(journal.count("KeyPressed:27"), 1);
  TheDriver().Wait(30);
  EXPECT_TRUE(TheDriver().WindowShown());
}

TEST_F(ViewContract, AFieldIsHeardByItsLabelsCaption) {
  // The field is heard by its label's caption, without the closing "：".
  EXPECT_EQ(TheDriver().HeardName(V().field), "晶振频率");
  EXPECT_EQ(TheDriver().HeardName(V().slider), "滑块条1") << "a slider by its descriptive name";
}

TEST_F(ViewContract, TheProgramTicksACheckBoxWithoutAClick) {
  // A check box starts unticked.
  EXPECT_FALSE(tk::GetChecked(V().check));
  tk::SetChecked(V().check, true);
  EXPECT_TRUE(tk::GetChecked(V().check));
  tk::SetChecked(V().check, false);
  EXPECT_FALSE(tk::GetChecked(V().check));
  TheDriver().Wait(30);
  EXPECT_EQ(journal.count("Check:0,0"), 0);
}

TEST_F(ViewContract, TheProgramMovesASliderWithinItsRange) {
  struct Row {
    const char* name;
    int position;
    int read;
  };
  // The range 0 to 50 clamps positions: 80 reads as 50 and −3 as 0.
  tk::SetSliderRange(V().slider, 0, 50);
  const Row rows[] = {{"within", 20, 20}, {"past the end", 80, 50}, {"before the start", -3, 0}};
  for (const Row& row : rows) {
    tk::SetSliderPosition(V().slider, row.position);
    EXPECT_EQ(tk::GetSliderPosition(V().slider), row.read) << row.name;
  }
  // With the minimum above the maximum, the position reads as the minimum, 10.
  tk::SetSliderRange(V().slider, 10, 5);
  EXPECT_EQ(tk::GetSliderPosition(V().slider), 10) << "a range upside down is its minimum";
}


// ------------------------------------------------------------ code boxes

struct CodeNames {
  ByteText caption = "源程序："_gbk;
  ByteText code = "代码1"_gbk;
  ByteText button = "编译"_gbk;
};
const CodeNames& C() {
  static const CodeNames names;
  return names;
}

constexpr int kTabKey = 9;
// kCtrl and kShift are the modifier flags PressInCode takes; 0 means no modifier.
constexpr int kCtrl = 1;
constexpr int kShift = 2;

class CodeContract : public ::testing::Test {
 protected:
  // The code box is labelled by the caption label. Changed and margin Clicked events are
  // journalled. Write clears the journal, not SetUp.
  void SetUp() override {
    using tk::Kind;
    tk::WindowLayout layout{.caption = "编辑"_gbk, .outerWidth = 420, .outerHeight = 300, .controls = {}};
    layout.escCloses = false;
    auto& c = layout.controls;
    c.push_back({.kind = Kind::Button, .name = C().button, .x = 8, .y = 8, .width = 60, .height = 26,
                 .text = "编译"_gbk});
    c.push_back({.kind = Kind::Label, .name = C().caption, .x = 80, .y = 12, .width = 80, .height = 16,
                 .text = C().caption});
    c.push_back({.kind = Kind::CodeBox, .name = C().code, .x = 8, .y = 40, .width = 400, .height = 220});
    c.back().label = C().caption;
    std::vector<tk::Binding> bindings;
    bindings.push_back(tk::On(C().code, tk::EventKind::Changed, [this] { journal.entries.push_back("Changed"); }));
    bindings.push_back(tk::On(C().code, tk::EventKind::Clicked, [this](const tk::EventArgs& args) {
      journal.entries.push_back("Clicked:" + std::to_string(args.x) + "," + std::to_string(args.y));
    }));
    tk::LoadWindow(layout, std::move(bindings));
    ASSERT_TRUE(TheDriver().WaitFor([] { return TheDriver().WindowShown(); }));
    TheDriver().Wait(30);
  }
  void TearDown() override { tk::CloseForTest(); }

  // Writes the text and waits until the box shows it.
  void Write(const ByteText& text) {
    tk::SetText(C().code, text);
    std::string shown = text;
    // Erasing the '\r' of each "\r\n" leaves the '\n', and the next search starts at that '\n'.
    for (std::size_t at = shown.find("\r\n"); at != std::string::npos; at = shown.find("\r\n", at)) shown.erase(at, 1);
    ASSERT_TRUE(TheDriver().WaitFor([&] { return TheDriver().ShownCode(C().code) == Utf8FromGbk(shown); }));
    journal.entries.clear();
  }

  Journal journal;
};

TEST_F(CodeContract, TheProgramsTextShowsAndReadsBackWithoutAnEvent) {
  const ByteText text = "void main(void) {\r\n  /* 数码管 */\r\n}"_gbk;
  Write(text);
  // Reads back with "\r\n" as written, though the box shows "\n".
  EXPECT_EQ(tk::GetText(C().code), text);
  EXPECT_EQ(TheDriver().ShownCode(C().code), "void main(void) {\n  /* 数码管 */\n}");
  // Lines count from 1, and after a write the caret is on the first line.
  EXPECT_EQ(tk::GetCaretLine(C().code), 1);
  EXPECT_EQ(TheDriver().HeardName(C().code), "源程序");
  TheDriver().Wait(30);
  // A program write is not a change.
  EXPECT_EQ(journal.count("Changed"), 0);
}

TEST_F(CodeContract, TypingIsAChangeAndUndoGoesBackNoFurtherThanTheProgramsText) {
  Write("int x;");
  tk::SetCaretLine(C().code, 1);
  TheDriver().TypeCode(C().code, "int y;\n");
  ASSERT_TRUE(TheDriver().WaitFor([&] { return journal.count("Changed") > 0; }));
  // The typed "\n" reads back as "\r\n".
  EXPECT_EQ(tk::GetText(C().code), "int y;\r\nint x;");
  // Presses Ctrl+Z until the program's text is back, at most 40 times, so the loop ends even if
  // undo never gets there.
  for (int guard = 0; guard < 40 && tk::GetText(C().code) != "int x;"; ++guard) {
    TheDriver().PressInCode(C().code, 'Z', kCtrl);
  }
  EXPECT_EQ(tk::GetText(C().code), "int x;");
  // Further undos cannot go past the text SetText wrote.
  for (int more = 0; more < 3; ++more) TheDriver().PressInCode(C().code, 'Z', kCtrl);
  EXPECT_EQ(tk::GetText(C().code), "int x;") << "nothing from before SetText to undo";
}

TEST_F(CodeContract, TabIndentsTheLineAndShiftTabTakesItBack) {
  Write("x = 1;\r\ny = 2;");
  tk::SetCaretLine(C().code, 2);
  TheDriver().PressInCode(C().code, kTabKey, 0);
  ASSERT_TRUE(TheDriver().WaitFor([] { return tk::GetText(C().code) == "x = 1;\r\n    y = 2;"; }))
      << tk::GetText(C().code);
  EXPECT_GT(journal.count("Changed"), 0);
  TheDriver().PressInCode(C().code, kTabKey, kShift);
  EXPECT_TRUE(TheDriver().WaitFor([] { return tk::GetText(C().code) == "x = 1;\r\ny = 2;"; }))
      << tk::GetText(C().code);
}

TEST_F(CodeContract, MarksStandBesideTheirLinesAndAnEditClearsOnlyTheErrors) {
  Write("a\r\nb\r\nc\r\nd\r\ne");
  struct Row {
    const char* name;
    int line;
    int marks;
  };
  const Row rows[] = {{"error", 2, tk::kLineError},
                      {"breakpoint", 3, tk::kLineBreakpoint},
                      {"current on a breakpoint", 4, tk::kLineCurrent | tk::kLineBreakpoint},
                      {"past the text", 9, tk::kLineBreakpoint}};
  for (const Row& row : rows) tk::SetLineMarks(C().code, row.line, row.marks);
  for (const Row& row : rows) {
    EXPECT_EQ(tk::GetLineMarks(C().code, row.line), row.marks) << row.name;
    if (row.line <= 5) {
      EXPECT_EQ(TheDriver().ShownLineMarks(C().code, row.line), row.marks) << row.name;
    }
  }
  EXPECT_EQ(tk::GetLineMarks(C().code, 1), tk::kLinePlain);
  tk::SetLineMarks(C().code, 0, tk::kLineError);  // no line 0: nothing
  EXPECT_EQ(tk::GetLineMarks(C().code, 0), tk::kLinePlain);

  tk::SetCaretLine(C().code, 5);
  TheDriver().TypeCode(C().code, "x");
  ASSERT_TRUE(TheDriver().WaitFor([&] { return journal.count("Changed") > 0; }));
  EXPECT_EQ(tk::GetLineMarks(C().code, 2), tk::kLinePlain) << "an error told of the text as it was";
  EXPECT_EQ(TheDriver().ShownLineMarks(C().code, 2), tk::kLinePlain);
  EXPECT_EQ(tk::GetLineMarks(C().code, 3), tk::kLineBreakpoint);
  EXPECT_EQ(tk::GetLineMarks(C().code, 4), tk::kLineCurrent | tk::kLineBreakpoint);

  // Clears the breakpoint flag on every line and leaves the other flags.
  tk::ClearLineMarks(C().code, tk::kLineBreakpoint);
  EXPECT_EQ(tk::GetLineMarks(C().code, 4), tk::kLineCurrent);
  EXPECT_EQ(TheDriver().ShownLineMarks(C().code, 4), tk::kLineCurrent);
  EXPECT_EQ(TheDriver().ShownLineMarks(C().code, 3), tk::kLinePlain);
  // A new text drops all marks.
  Write("a");
  EXPECT_EQ(tk::GetLineMarks(C().code, 4), tk::kLinePlain) << "a new text starts without marks";
}

TEST_F(CodeContract, AClickBesideALineNamesTheLine) {
  Write("a\r\nb\r\nc\r\nd");
  // A click in the margin reports x 0 with the line as y, and is not a change.
  TheDriver().ClickLineMargin(C().code, 3);
  EXPECT_TRUE(TheDriver().WaitFor([&] { return journal.count("Clicked:0,3") == 1; }));
  EXPECT_EQ(journal.count("Changed"), 0);
}

TEST_F(CodeContract, TheCaretGoesToALineWithinTheText) {
  Write("a\r\nb\r\nc\r\nd");
  struct Row {
    const char* name;
    int written;
    int read;
  };
  // The caret line clamps to 1 … 4, so 40 reads as 4 and 0 as 1.
  const Row rows[] = {{"within", 3, 3}, {"past the end", 40, 4}, {"before the start", 0, 1}, {"the first", 1, 1}};
  for (const Row& row : rows) {
    tk::SetCaretLine(C().code, row.written);
    EXPECT_EQ(tk::GetCaretLine(C().code), row.read) << row.name;
    EXPECT_EQ(TheDriver().ShownCaretLine(C().code), row.read) << row.name;
  }
}

TEST_F(CodeContract, TheLanguagesWordsStandOut) {
  Write("void main(void) {\r\n  while (1) x = 2;\r\n}");
  EXPECT_TRUE(TheDriver().WaitFor([] { return TheDriver().ShownColoured(C().code, 2, 3); })) << "while";
  EXPECT_TRUE(TheDriver().ShownColoured(C().code, 1, 1)) << "void";
  EXPECT_FALSE(TheDriver().ShownColoured(C().code, 2, 13)) << "a variable is plain";
  tk::SetCodeLanguage(C().code, tk::CodeLanguage::Assembly);
  Write("loop:\r\n\tMOV A,#1\r\n\tSJMP loop");
  EXPECT_TRUE(TheDriver().WaitFor([] { return TheDriver().ShownColoured(C().code, 2, 2); })) << "MOV";
  EXPECT_FALSE(TheDriver().ShownColoured(C().code, 3, 7)) << "a label is plain";
}

TEST_F(CodeContract, ASavedFileGoesBackWhereItCameFromAndANewOneIsAskedFor) {
  std::vector<std::string> saved;
  tk::WindowLayout layout{.caption = "保存"_gbk, .outerWidth = 300, .outerHeight = 120, .controls = {}};
  layout.controls.push_back({.kind = tk::Kind::Button, .name = C().button, .x = 8, .y = 8, .width = 60, .height = 26,
                             .text = "保存"_gbk});
  std::vector<tk::Binding> bindings;
  bindings.push_back(tk::On(tk::kWindow, tk::EventKind::FileSaved, [&saved](const tk::EventArgs& args) {
    // Records x, then " kept:" when y is 1 (":" otherwise), then the name, as in "0 kept:prog.c".
    saved.push_back(std::to_string(args.x) + (args.y == 1 ? " kept:" : ":") + args.text);
  }));
  std::vector<ByteText> opened;
  bindings.push_back(tk::On(tk::kWindow, tk::EventKind::FileReceived,
                            [&opened](const tk::EventArgs& args) { opened.push_back(args.bytes); }));
  tk::LoadWindow(layout, std::move(bindings));
  ASSERT_TRUE(TheDriver().WaitFor([] { return TheDriver().WindowShown(); }));
  const bool browser = TheDriver().SavesInBrowser();
  // On the desktop, prog.c is first opened through the dialog, so a later save under that name has
  // a place to go.
  if (!browser) {
    tk::ChooseFile("打开"_gbk, "*.c");
    ASSERT_TRUE(TheDriver().WaitFor([] { return TheDriver().FileDialogShown(); }));
    TheDriver().ChooseInDialog("prog.c", "old");
    ASSERT_TRUE(TheDriver().WaitFor([&] { return opened.size() == 1; }));
    opened.clear();
  }

  // Bytes, not a text: GBK saved as GBK.
  const std::string contents = "new "_gbk + "灯"_gbk;
  // False saves without asking where.
  tk::SaveFile("保存"_gbk, "prog.c", contents, false);
  ASSERT_TRUE(TheDriver().WaitFor([&] { return saved.size() == 1; }));
  EXPECT_FALSE(TheDriver().FileDialogShown()) << "a file chosen before is written where it is";
  // In the browser the file is kept in storage and read back through OpenKeptFile.
  if (browser) {
    EXPECT_EQ(saved[0], "0 kept:prog.c");
    ASSERT_TRUE(tk::OpenKeptFile("prog.c"));
    ASSERT_TRUE(TheDriver().WaitFor([&] { return opened.size() == 1; }));
    EXPECT_EQ(opened[0], contents) << "the bytes as given";
  } else {
    EXPECT_EQ(saved[0], "0:prog.c");
    EXPECT_EQ(TheDriver().FileOnDisk("prog.c"), contents) << "the bytes as given";
  }

  // True asks where. On the desktop a dialog appears, and cancelling it saves and reports nothing.
  // In the browser it becomes a download under the given name.
  tk::SaveFile("保存"_gbk, "prog.c", "newer", true);
  if (!browser) {
    ASSERT_TRUE(TheDriver().WaitFor([] { return TheDriver().FileDialogShown(); })) << "asked where";
    TheDriver().CancelDialog();
    TheDriver().Wait(30);
    EXPECT_EQ(saved.size(), 1U) << "cancelled: nothing saved, nothing said";
    EXPECT_EQ(TheDriver().FileOnDisk("prog.c"), contents);
    tk::SaveFile("保存"_gbk, "prog.c", "newer", true);
    ASSERT_TRUE(TheDriver().WaitFor([] { return TheDriver().FileDialogShown(); }));
    TheDriver().ChooseInDialog("copy.c", "");
  }
  ASSERT_TRUE(TheDriver().WaitFor([&] { return saved.size() == 2; }));
  EXPECT_EQ(saved[1], browser ? "0:prog.c" : "0:copy.c") << "asked, the browser downloads";
  EXPECT_EQ(TheDriver().FileOnDisk(browser ? "prog.c" : "copy.c"), "newer");
}

// The learner's files across runs: whatever was opened, dropped or saved,
// newest first, one entry a name, read again as it is now.
TEST_F(CodeContract, TheFilesWorkedOnAreKeptNewestFirstAndOpenAgain) {
  // Kept files persist across runs, so the list is emptied first.
  for (const ByteText& name : tk::GetKeptFiles()) tk::ForgetKeptFile(name);
  std::vector<std::pair<ByteText, std::string>> opened;
  int saves = 0;
  tk::WindowLayout layout{.caption = "文件"_gbk, .outerWidth = 300, .outerHeight = 120, .controls = {}};
  layout.controls.push_back({.kind = tk::Kind::Button, .name = C().button, .x = 8, .y = 8, .width = 60, .height = 26,
                             .text = "保存"_gbk});
  std::vector<tk::Binding> bindings;
  bindings.push_back(tk::On(tk::kWindow, tk::EventKind::FileReceived,
                            [&opened](const tk::EventArgs& args) { opened.emplace_back(args.text, args.bytes); }));
  bindings.push_back(tk::On(tk::kWindow, tk::EventKind::FileSaved, [&saves] { ++saves; }));
  tk::LoadWindow(layout, std::move(bindings));
  ASSERT_TRUE(TheDriver().WaitFor([] { return TheDriver().WindowShown(); }));
  EXPECT_TRUE(tk::GetKeptFiles().empty());

  tk::ChooseFile("打开"_gbk, "*.c");
  ASSERT_TRUE(TheDriver().WaitFor([] { return TheDriver().FileDialogShown(); }));
  TheDriver().ChooseInDialog("prog.c", "one");
  ASSERT_TRUE(TheDriver().WaitFor([&] { return opened.size() == 1; }));
  TheDriver().DropFile(C().button, "流水灯.c", "two");
  ASSERT_TRUE(TheDriver().WaitFor([&] { return opened.size() == 2; }));
  // Newest first: the dropped file, then the chosen one.
  EXPECT_EQ(tk::GetKeptFiles(), (std::vector<ByteText>{"流水灯.c"_gbk, "prog.c"}));

  const std::string gbk = "P1 = 0; // 灯"_gbk;
  tk::SaveFile("保存"_gbk, "prog.c", gbk, false);
  ASSERT_TRUE(TheDriver().WaitFor([&] { return saves == 1; }));
  // A save moves its name to the front.
  EXPECT_EQ(tk::GetKeptFiles(), (std::vector<ByteText>{"prog.c", "流水灯.c"_gbk})) << "saved: to the front";

  opened.clear();
  ASSERT_TRUE(tk::OpenKeptFile("流水灯.c"_gbk));
  ASSERT_TRUE(TheDriver().WaitFor([&] { return opened.size() == 1; }));
  EXPECT_EQ(opened[0], (std::pair<ByteText, std::string>{"流水灯.c"_gbk, "two"}));
  // Opens again with the bytes last saved, and moves to the front.
  ASSERT_TRUE(tk::OpenKeptFile("prog.c"));
  ASSERT_TRUE(TheDriver().WaitFor([&] { return opened.size() == 2; }));
  EXPECT_EQ(opened[1].second, gbk) << "as saved last";
  EXPECT_EQ(tk::GetKeptFiles(), (std::vector<ByteText>{"prog.c", "流水灯.c"_gbk})) << "opened: to the front";

  tk::ForgetKeptFile("流水灯.c"_gbk);
  EXPECT_EQ(tk::GetKeptFiles(), std::vector<ByteText>{"prog.c"});
  EXPECT_FALSE(tk::OpenKeptFile("流水灯.c"_gbk)) << "forgotten";
  // A name that was never kept cannot be opened.
  EXPECT_FALSE(tk::OpenKeptFile("never.c"));
  // Runs only where the driver can delete the file. Opening then fails and drops the name.
  if (TheDriver().RemoveFileOnDisk("prog.c")) {
    EXPECT_FALSE(tk::OpenKeptFile("prog.c")) << "gone from the disk";
    EXPECT_TRUE(tk::GetKeptFiles().empty()) << "and so forgotten";
  }
  TheDriver().Wait(30);
  EXPECT_EQ(opened.size(), 2U) << "nothing arrives for a file not there";

  // One entry a name. The desktop's recent files are the newest
  // kMaxKeptFiles; the browser, whose storage holds the only copy, drops
  // none.
  const bool browser = TheDriver().SavesInBrowser();
  // Drops kMaxKeptFiles + 1 files, from f0.c up. The names f20.c and f19.c below are the newest
  // two only when kMaxKeptFiles is 20.
  for (int file = 0; file <= tk::kMaxKeptFiles; ++file) {
    TheDriver().DropFile(C().button, "f" + std::to_string(file) + ".c", "x");
  }
  // Dropping a kept name again moves it to the front without adding a second entry.
  TheDriver().DropFile(C().button, "f20.c", "again");
  // Two earlier opens, kMaxKeptFiles + 1 drops, and the repeat.
  ASSERT_TRUE(TheDriver().WaitFor([&] { return opened.size() == 2 + tk::kMaxKeptFiles + 2; }));
  const std::vector<ByteText> kept = tk::GetKeptFiles();
  // The desktop keeps the newest kMaxKeptFiles. The browser keeps every dropped name and prog.c.
  ASSERT_EQ(kept.size(), static_cast<std::size_t>(tk::kMaxKeptFiles + (browser ? 2 : 0)));
  EXPECT_EQ(kept.front(), "f20.c");
  EXPECT_EQ(kept[1], "f19.c");
  EXPECT_EQ(kept.back(), browser ? "prog.c" : "f1.c") << "f0.c, the oldest, went from the desktop's";
}

}  // namespace
}  // namespace conformance
