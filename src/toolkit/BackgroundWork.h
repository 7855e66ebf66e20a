#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>

class QWidget;

namespace quillory {

// What long work on a worker thread tells the window: how far it has come, and whether the
// user asked it to stop. Report is safe to call from the worker while the window reads it.
class WorkProgress {
 public:
  // Records progress; false once the user asked the work to stop (the work should then return
  // promptly, having changed nothing).
  bool Report(std::uint64_t done, std::uint64_t total) {
    total_.store(total, std::memory_order_relaxed);
    done_.store(done, std::memory_order_relaxed);
    return !stop_.load(std::memory_order_relaxed);
  }
  bool StopRequested() const { return stop_.load(std::memory_order_relaxed); }
  void RequestStop() { stop_.store(true, std::memory_order_relaxed); }
  // Thousandths of the work done, 0 before the first report.
  int Permille() const;

 private:
  std::atomic<std::uint64_t> done_{0}, total_{0};
  std::atomic<bool> stop_{false};
};

// Runs `work` on a worker thread while the event loop goes on, so that the window keeps
// painting, moving and resizing. Until the work ends no other input reaches any window (no
// command starts beside it, no window closes under it). When it takes longer than half a
// second, a progress dialog over `parent` shows `text` and a Cancel button that asks the work to
// stop. Returns what the work returned; an exception of the work is raised again here, on the
// window's thread, so that guarded() shows its message.
//
// The work must touch no widget and no object the window thread uses (a dataset, its table
// index): only what it owns or what stays unchanged until it ends.
bool RunInBackground(QWidget* parent, const QString& text,
                     const std::function<bool(WorkProgress&)>& work);

// How long work runs before its progress dialog shows, in milliseconds.
inline constexpr int kProgressDelayMs = 500;

}  // namespace quillory
