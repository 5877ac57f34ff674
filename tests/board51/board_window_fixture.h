#pragma once
// The board's window on the in-memory backend, as its tests work it: the
// backend, a control by its name, a click, and what the window says.

#include <string>

#include "board51/board_window.h"
#include "board51/names.h"
#include "fake_backend.h"
#include "radixcore/gbk.h"
#include "toolkit/backend.h"

namespace board51::window_test {

inline conformance::FakeBackend& Fake() { return *static_cast<conformance::FakeBackend*>(tk::RunningBackend()); }
inline tk::ControlId Id(const ByteText& name) { return tk::ControlIdOf(name); }
inline const Names& N() { return ControlNames(); }
inline Session& TheSession() { return *CurrentSession(); }

inline void Click(const ByteText& button) { tk::Deliver({.kind = tk::InputKind::Clicked, .control = Id(button)}); }
inline std::string Message() { return Utf8FromGbk(tk::GetText(N().message)); }
inline std::string Status() { return Utf8FromGbk(tk::GetText(N().status)); }

}  // namespace board51::window_test
