#pragma once
// Dialog 102 "RavoSourceEncoder": a list of still images with a frames count each, a destination stream
// file, packing and depth, two encoder records and the "HD" choice; "Encode Source!" converts the images
// and encodes them through the board (single pass, or luma and chroma passes joined into one stream).

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "Applications/Brendavo/EncodeGraph.h"
#include "Applications/Brendavo/SourceFile.h"
#include "Include/EncoderParms.h"
#include "Platform/Ui/Dialog.h"

class QListWidget;
class QComboBox;
class QProgressBar;
class QCheckBox;

class CSourceCreatorDlg : public CDialog {
 public:
  using GraphFactory = std::function<std::unique_ptr<brendavo::EncodeGraph>()>;
  // The graph of the encode passes; by default the board graph.
  explicit CSourceCreatorDlg(QWidget* parent = nullptr, GraphFactory graphFactory = nullptr);
  ~CSourceCreatorDlg() override;

  // Appends one image's raw records to the open file, frames times (see ImageConversion.h).
  void WriteSourceSamples(brendavo::SourceFile* file, int depthIndex, int packingIndex, const QString& path,
                          int frames);

  // What the dialog holds (for the program's tests).
  const QString& DestinationPath() const { return m_strDestination; }
  const QString& UncompressedPath() const { return m_strUncompressed; }
  const tZtcKelEncoderType2Parms& RecordA() const { return m_parmsA; }
  const tZtcKelEncoderType2Parms& RecordB() const { return m_parmsB; }
  BYTE VideoMode() const { return m_nVideoMode; }
  BYTE PllHi() const { return m_nPllHi; }
  BYTE PllHiDec() const { return m_nPllHiDec; }
  int FramesPerFile() const { return m_nFramesPerFile; }
  const QStringList& SourcePaths() const { return m_sourcePaths; }
  const std::vector<int>& SourceFrames() const { return m_sourceFrames; }
  // The frames of the last run's passes (each pass runs 20 ms per frame).
  int LastRunFrames() const { return m_nLastRunFrames; }

  void OnEncodeSource();
  void EncodeHd();

 protected:
  void BuildControls() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SaveSettings();
  void OnEncoderParameters();
  void OnChromaParameters();
  void OnBrowseDestination();
  void OnAddSources();
  void OnVKeyToItem(int key);
  void OnSourcesKillFocus();
  void OnFormatChange();
  void OnHdClicked();

  // Writes the 10-byte header and every entry in one packing and depth; the frames of all entries, or -1
  // when a conversion closed the file (the run then stops).
  int WriteSourceFile(const QString& path, BYTE frameRate, int packingIndex, int depthIndex,
                      int progressStep);
  // Runs one built pass for 20 ms a frame, then stops and releases the graph.
  void RunPass(int frames);
  void StepProgress(int amount);
  // "File Created!" when the destination holds an encoded sample; otherwise says that nothing came.
  void ReportCreated();

  QString m_strDestination;
  QString m_strUncompressed;
  tZtcKelEncoderType2Parms m_parmsA{};
  tZtcKelEncoderType2Parms m_parmsB{};
  BYTE m_nPllHi = 0;
  BYTE m_nPllHiDec = 8;
  BYTE m_nVideoMode = 0;
  QStringList m_sourcePaths;
  QStringList m_sourceNames;
  std::vector<int> m_sourceFrames;
  int m_nFramesPerFile = 1;
  int m_nLastRunFrames = 0;

  GraphFactory m_graphFactory;
  std::unique_ptr<brendavo::EncodeGraph> m_graph;

  QListWidget* m_listSources = nullptr;
  QComboBox* m_comboDepth = nullptr;
  QComboBox* m_comboPacking = nullptr;
  QProgressBar* m_progress = nullptr;
  QCheckBox* m_checkHd = nullptr;
};
