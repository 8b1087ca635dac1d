#pragma once
// Dialog 102 "Lumivet": picks a stream file, counts its sample records, selects one frame by slider or
// number, writes it as a frame file into the viewer's folder and starts the viewer on it.

#include <QString>
#include <cstdint>
#include <vector>

#include "Applications/Lumivet/DumpFile.h"
#include "Platform/Ui/Dialog.h"

class QSlider;

class CLumivetDlg : public CDialog {
 public:
  explicit CLumivetDlg(QWidget* parent = nullptr);
  ~CLumivetDlg() override;

  // What the dialog holds (for the program's tests).
  const QString& DumpPath() const { return m_strDumpPath; }
  const QString& ViewerFolder() const { return m_strKduPath; }
  int FrameCount() const { return m_nFrameCount; }
  int SelectedFrame() const { return m_nSelectedFrame; }
  int VideoMode() const { return m_nVideoMode; }
  std::int64_t BufferSize() const { return m_nBufferSize; }

 protected:
  void BuildControls() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnHScroll(UINT nSBCode, UINT nPos, QAbstractSlider* pScrollBar) override;
  void OnSetFocus() override;

 private:
  void OnBrowse();
  void OnBrowseKdu();
  void OnAnalyze();
  void OnViewFrame();
  void OnChangeFrameToView();

  bool SeekToRecord(int frame);
  bool ReadRecord(std::vector<BYTE>& sample);
  // Writes the frame file of a two-segment sample; its name in file. False when it stops.
  bool WriteTwoSegmentFrame(std::vector<BYTE>& sample, QString& file);

  QString m_strDumpPath;
  QString m_strKduPath;
  int m_nFrameCount = 0;
  int m_nSelectedFrame = 0;
  int m_nVideoMode = 0;
  lumivet::DumpFile m_file;
  std::int64_t m_nBufferSize = 0;  // grows to 100 bytes over the largest record length seen
  DWORD m_nLumaFrameNumber = 0;
  DWORD m_nChromaFrameNumber = 0;
  bool m_bOwnUpdate = false;
  int m_nFrameEdit = 0;
  QSlider* m_sliderFrame = nullptr;
};
