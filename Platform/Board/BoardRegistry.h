#pragma once
// The boards alive in this process, in order of creation, so that tests reach a board's test view when the
// kernel owns the device.

#include <cstddef>
#include <vector>

namespace board {

class EvaluationBoard;

std::vector<EvaluationBoard*> LiveBoards();
EvaluationBoard* LiveBoard(std::size_t index);  // nullptr when there are fewer boards

void RegisterBoard(EvaluationBoard* board);
void UnregisterBoard(EvaluationBoard* board);

}  // namespace board
