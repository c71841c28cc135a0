// Two threads each open their own property sheet through "compstui.dll" and drive it with their
// own scripted driver at the same time: option items, the button's dialog, the dialog page, OK.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/compstui/sheet_fixture.h"
#include "platform/ui_script.h"
#include "support/script_expect.h"

namespace {

using namespace sheet_fixture;

TEST(SheetThreads, EachThreadRunsItsOwnSheet) {
  constexpr int kThreads = 2, kRounds = 10;
  PlatformRegisterResources(Module(7), TuFixtureResources());
  std::vector<std::string> problems(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        Caller caller;
        caller.module = Module(7);
        tu::ui::Script script;
        const int copies = 10 * (t + 1) + round;
        script.OnSheet().Item(kCopies, copies).Push(kButton).On(300).Enter().OnSheet().Page(1).On(110).Type(116, std::to_string(copies)).OnSheet().Ok();
        DWORD result = 0;
        LONG pages;
        {
          tu::ui::ScopedDriver driver(script);
          pages = Open(caller, &result);
        }
        testing::AssertionResult whole = tu::test::ScriptRanWhole(script);
        if (pages != 2 || result != CPSUI_OK || !whole || caller.Find(kCopies)->Sel != copies ||
            caller.pageStored != static_cast<UINT>(copies))
          problems[t] += "round " + std::to_string(round) + ": " + whole.message() + "\n";
      }
    });
  for (auto& th : threads) th.join();
  PlatformRegisterResources(Module(7), nullptr);
  for (const std::string& p : problems) EXPECT_TRUE(p.empty()) << p;
}

}  // namespace
