// A property sheet shown in a browser: the document or device sheet of one printer runs on a thread
// of its own with its modal loops, under a UI driver that waits for the browser's next action. What
// the top dialog or sheet shows is published as JSON (taken on the sheet's thread); the browser's
// actions come back as the platform's action record. A sheet left alone longer than its timeout
// is cancelled and stores nothing.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "driver.h"
#include "platform/ui_driver.h"

namespace host {

struct SheetRequest {
  std::string printer;
  bool document = true;             // the printing preferences; false: the printer properties
  std::vector<uint8_t> devmode;     // the document sheet's start (empty: the printer's stored one)
  LANGID language = 0x0409;
  std::chrono::milliseconds idle{std::chrono::minutes(10)};
  std::filesystem::path dataFolder; // the printer's data and card folder: the file picker's only folder
  // Called on the sheet's thread once it has ended, outside the session's lock: the owner may
  // then let go of the session (from another thread; the destructor joins the sheet's thread).
  std::function<void()> ended;
};

class SheetSession : private tu::ui::Driver {
 public:
  SheetSession(DriverModule& module, SheetRequest request);
  ~SheetSession() override;
  SheetSession(const SheetSession&) = delete;
  SheetSession& operator=(const SheetSession&) = delete;

  // Starts the sheet's thread and waits until it shows something or ends.
  void Start();
  // What the browser shows now; touches the session (it is not idle) unless `peek`.
  nlohmann::ordered_json State(bool peek = false);
  // Hands the browser's request to the sheet's thread and waits (bounded) for what it shows next.
  // The HTTP status: 200, or 409 (stale state, a dialog or control that is not shown, busy) or
  // 400 (a malformed action) with `error` set; nothing is done then.
  int Act(const nlohmann::json& body, nlohmann::ordered_json& out, std::string& error);
  // The drawing (SVG) of the dialog or dialog page shown, with what it paints itself; touches the
  // session. Empty when the option tree or nothing is shown.
  std::string Picture();
  // Cancels whatever is open; the sheet ends storing nothing. Waits for the end.
  void Cancel();
  bool Ended();
  const SheetRequest& request() const { return request_; }

 private:
  // The sheet's thread.
  void Run();
  bool NextInput(HWND dialog) override;
  int MessageBox(HWND owner, const std::u16string& text, const std::u16string& caption, UINT type) override;
  bool OpenFile(const OPENFILENAMEA& request, std::string& chosen) override;
  void Help(HWND window, const std::string& file, UINT command, ULONG_PTR data) override;
  void ShellOpen(HWND window, const std::string& verb, const std::string& file, const std::string& parameters,
                 const std::string& directory, int show) override;

  // Publishes `shown` as the next state and waits for the browser's answer; false when the
  // session is cancelled or idle past its timeout (it is then cancelled).
  bool Publish(std::unique_lock<std::mutex>& lock);
  // The browser's answer, taken by the sheet's thread (under the lock).
  nlohmann::json Take();
  nlohmann::ordered_json StateLocked() const;
  std::vector<std::string> PickerFiles(const std::vector<std::string>& patterns) const;

  DriverModule& module_;
  const SheetRequest request_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  uint64_t serial_ = 0;
  bool cancelled_ = false, ended_ = false;
  std::chrono::steady_clock::time_point touched_;
  // what is shown
  nlohmann::ordered_json view_;    // the dialog or sheet waiting
  nlohmann::ordered_json modal_;   // a message box or file dialog over it, or null
  std::vector<HWND> handles_;      // the windows the browser may act on
  std::string picture_;            // the drawing of the dialog shown
  nlohmann::ordered_json notices_ = nlohmann::ordered_json::array();  // help requests and links asked for
  uint64_t noticed_ = 0;           // the number of the last notice
  std::string refused_;            // why the last action did nothing
  nlohmann::ordered_json result_;  // at the end
  // the browser's answer
  std::optional<nlohmann::json> answer_;
  uint64_t taken_ = 0;             // the state whose answer the sheet's thread is acting on
  std::vector<std::string> pickerFiles_;
};

}  // namespace host
