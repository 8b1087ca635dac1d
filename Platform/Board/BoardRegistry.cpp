/*
 * Keeps a process-wide list of board pointers behind one mutex. The list does not own the boards:
 * each must be unregistered before it is destroyed, and a pointer handed out is valid just as long
 * as its board.
 */
#include "Platform/Board/BoardRegistry.h"

#include <algorithm>
#include <mutex>

namespace board {

namespace {
std::mutex& RegistryMutex() {
  // Created on first use, so registration does not depend on the initialization order of other
  // statics.
  static std::mutex mutex;
  return mutex;
}
std::vector<EvaluationBoard*>& Registry() {
  static std::vector<EvaluationBoard*> boards;
  return boards;
}
}  // namespace

std::vector<EvaluationBoard*> LiveBoards() {
  std::lock_guard lock(RegistryMutex());
  return Registry();
}

EvaluationBoard* LiveBoard(std::size_t index) {
  std::lock_guard lock(RegistryMutex());
  return index < Registry().size() ? Registry()[index] : nullptr;
}

void RegisterBoard(EvaluationBoard* board) {
  std::lock_guard lock(RegistryMutex());
  Registry().push_back(board);
}

void UnregisterBoard(EvaluationBoard* board) {
  std::lock_guard lock(RegistryMutex());
  auto& boards = Registry();
  boards.erase(std::remove(boards.begin(), boards.end(), board), boards.end());
}

}  // namespace board
