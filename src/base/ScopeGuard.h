// ScopeGuard.h - runs an action when the scope ends, however it ends (return or exception).
//
//   auto restore = onScopeExit([] { swapWorkingCopy(); });
//   ...
//   restore.dismiss();   // only when the action must not run after all
//
// The action runs from a destructor, so it must not throw: give it only work that cannot
// fail (exchanging pointers, setting flags, deleting).
#pragma once

#include <utility>

template <typename Action>
class ScopeGuard {
 public:
  explicit ScopeGuard(Action action) : action_(std::move(action)) {}
  ScopeGuard(ScopeGuard&& other) noexcept
      : action_(std::move(other.action_)), active_(other.active_) {
    other.active_ = false;
  }
  ScopeGuard(const ScopeGuard&) = delete;
  ScopeGuard& operator=(const ScopeGuard&) = delete;
  ~ScopeGuard() {
    if (active_) action_();
  }
  void dismiss() { active_ = false; }

 private:
  Action action_;
  bool active_ = true;
};

template <typename Action>
ScopeGuard<Action> onScopeExit(Action action) {
  return ScopeGuard<Action>(std::move(action));
}
