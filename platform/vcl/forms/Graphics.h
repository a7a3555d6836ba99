// Colours, fonts and cursors as the window code names them; each backend maps them onto its
// toolkit (qt/QtBridge.h, win32/), so window code never sees the toolkit.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// A plain colour is $00BBGGRR; a system colour has the top bit set and names a palette role.
using TColor = std::int32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clWindow = static_cast<TColor>(0x80000005u);
constexpr TColor clWindowText = static_cast<TColor>(0x80000008u);
constexpr TColor clBtnFace = static_cast<TColor>(0x8000000Fu);

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;

// A control's font. Height < 0 is the character height in pixels (the usual way to give it),
// Height > 0 the cell height including the internal leading.
class TFont {
 public:
  const std::string& GetName() const { return FName; }
  void SetName(const std::string& name);
  int GetHeight() const { return FHeight; }
  void SetHeight(int height);
  TColor GetColor() const { return FColor; }
  void SetColor(TColor color);
  TFontStyles GetStyle() const { return FStyle; }
  void SetStyle(TFontStyles style);
  void Assign(const TFont& source);

  // Set by the control that owns the font, so that a change shows at once.
  std::function<void()> OnChange;

 private:
  void Changed();

  std::string FName = "MS Sans Serif";
  int FHeight = -11;
  TColor FColor = clWindowText;
  TFontStyles FStyle = 0;
};

enum TCursor : int { crDefault = 0, crHandPoint = -21 };

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
