// UI drivers are per thread: two threads each run the settings dialog under their own scripted
// driver at the same time, and each sees only its own steps, message boxes and results.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/core.h"
#include "platform/ui.h"
#include "platform/ui_script.h"
#include "support/script_expect.h"

extern "C" const TU_RESOURCES* TuFixtureResources(void);

namespace {

HINSTANCE Module() { return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x7B0001)); }

// Records the number typed into field 116 when OK is pressed, after asking the user.
INT_PTR CALLBACK Proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    SetWindowLongPtrW(dlg, DWLP_USER, lp);
    return TRUE;
  }
  if (msg == WM_COMMAND && HIWORD(wp) == BN_CLICKED && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
    if (LOWORD(wp) == IDOK) {
      auto* out = reinterpret_cast<UINT*>(GetWindowLongPtrW(dlg, DWLP_USER));
      if (MessageBoxA(dlg, "Store it?", "Driver", MB_YESNO) == IDYES) *out = GetDlgItemInt(dlg, 116, nullptr, FALSE);
    }
    EndDialog(dlg, LOWORD(wp));
    return TRUE;
  }
  return FALSE;
}

TEST(UiThreads, EachThreadRunsItsOwnDialogsUnderItsOwnDriver) {
  PlatformRegisterResources(Module(), TuFixtureResources());
  constexpr int kThreads = 2, kRounds = 20;
  std::vector<std::vector<UINT>> stored(kThreads);
  std::vector<std::string> problems(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        tu::ui::Script script;
        const UINT value = static_cast<UINT>(1000 * (t + 1) + round);
        script.On(110).Type(116, std::to_string(value)).Click(IDOK).AnswerMessageBox(IDYES);
        tu::ui::ScopedDriver driver(script);
        UINT out = 0;
        INT_PTR r = DialogBoxParamW(Module(), MAKEINTRESOURCEW(110), nullptr, Proc, reinterpret_cast<LPARAM>(&out));
        testing::AssertionResult whole = tu::test::ScriptRanWhole(script);
        if (r != IDOK || !whole || script.MessageBoxes().size() != 1) problems[t] += whole.message();
        stored[t].push_back(out);
      }
    });
  for (auto& th : threads) th.join();
  PlatformRegisterResources(Module(), nullptr);
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_TRUE(problems[t].empty()) << problems[t];
    ASSERT_EQ(stored[t].size(), static_cast<size_t>(kRounds));
    for (int round = 0; round < kRounds; ++round) EXPECT_EQ(stored[t][round], static_cast<UINT>(1000 * (t + 1) + round));
  }
}

}  // namespace
