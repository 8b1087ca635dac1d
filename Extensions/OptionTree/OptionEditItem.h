#pragma once
// A row with an edit control: numeric (digits only, read as decimal), password (shown as asterisks) or
// multi-line (75 pixels high). Enter ends the edit.

#include <QString>

#include "Extensions/OptionTree/OptionWindowItem.h"

class OptionEditItem : public OptionWindowItem {
 public:
  static constexpr DWORD kNumeric = 0x200;
  static constexpr DWORD kPassword = 0x400;
  static constexpr DWORD kMultiLine = 0x40000;
  static constexpr DWORD kWantReturn = 0x1000;  // extra style: a multi-line edit keeps Enter

  // Makes the edit control; 0 without an owner or when it exists already.
  BOOL Create(DWORD editStyle, DWORD extraStyle = 0);
  void SetDecimal(int value);
  void SetHex32(DWORD value);
  void SetHex16(DWORD value);
  // "0x" followed by a hexadecimal number; value 0 on failure.
  BOOL GetHex(DWORD& value) const;
#ifndef OPTIONTREE_HEX_EDITS_ONLY
  // A numeric edit holding decimal text: its leading decimal number; value 0 on failure.
  BOOL GetDecimal(int& value) const;
  // At least one digit and none of the letters and the listed punctuation (a minus sign among them).
  static bool IsDecimalText(const QString& text);
#endif
  QString Text() const;
  // What the row shows: the text, or one "*" per character for a password edit.
  QString DisplayText() const;
  void SetText(const QString& text);

  void ShowEditor() override;
  void DrawValue(QPainter* painter, const QRect& valueRect) override;
  void OnDeselect() override;

  DWORD editStyle = 0;

 protected:
  bool OnEditorKey(int key) override;

 private:
  DWORD extraStyle_ = 0;
};
