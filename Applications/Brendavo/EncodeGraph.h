#pragma once
// One encode pass: stream file source -> the board's codec filter -> stream file writer, run for a fixed
// time. The dialog's runs talk to it through this interface so that tests can stand in for the board.

#include <QString>

#include "Include/EncoderParms.h"
#include "Platform/Com/Unknown.h"

namespace brendavo {

class EncodeGraph {
 public:
  virtual ~EncodeGraph() = default;
  // Tears down any earlier graph, then builds and registers a new one.
  virtual HRESULT Build(const QString& sourcePath, const QString& destinationPath,
                        tZtcKelEncoderType2Parms record) = 0;
  virtual void Run() = 0;
  virtual void StopAndRewind() = 0;
  // Stops, revokes the registration and releases every interface; nothing held afterwards.
  virtual void TearDown() = 0;
};

}  // namespace brendavo
