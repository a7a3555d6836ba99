// The framework's base classes: TObject, the owning TComponent, the pointer list TList and the
// string list TStringList with comma text and whole-file load and save.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "SysUtils.h"

class TObject {
 public:
  virtual ~TObject() = default;
  // The registered class name, as form files write it.
  virtual std::string ClassName() const { return "TObject"; }
};

// A component is owned by its owner, which destroys it; owned components are destroyed last-first.
class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  std::string ClassName() const override { return "TComponent"; }
  TComponent* GetOwner() const { return FOwner; }
  const std::string& GetName() const { return FName; }
  void SetName(const std::string& name);
  int GetComponentCount() const { return static_cast<int>(FComponents.size()); }
  TComponent* GetComponent(int index) const;
  // Owned component of that name (case-insensitive, as the framework matches names), or null.
  TComponent* FindComponent(const std::string& name) const;

  // Called once all properties have been read from a form file.
  virtual void Loaded();
  bool IsLoading() const { return FLoading; }

 private:
  friend class TFormReader;
  void InsertComponent(TComponent* child);
  void RemoveComponent(TComponent* child);

  TComponent* FOwner = nullptr;
  std::string FName;
  std::vector<TComponent*> FComponents;
  bool FLoading = false;
};

// An untyped list of pointers; it does not own what they point to.
class TList : public TObject {
 public:
  ~TList() override = default;
  std::string ClassName() const override { return "TList"; }
  int GetCount() const { return static_cast<int>(FItems.size()); }
  void* Get(int index) const;  // EListError outside 0..Count-1
  void Put(int index, void* item);
  int Add(void* item);  // returns the new index
  void Delete(int index);
  void Clear();

 private:
  std::vector<void*> FItems;
};

// An ordered list of 8-bit texts.
class TStringList : public TObject {
 public:
  std::string ClassName() const override { return "TStringList"; }
  int Add(const std::string& text);  // returns the new index
  int GetCount() const { return static_cast<int>(FStrings.size()); }
  const std::string& Get(int index) const;  // EListError outside 0..Count-1
  void Put(int index, const std::string& text);
  void Clear() { FStrings.clear(); }

  // Every line followed by CR LF.
  std::string GetText() const;
  // Splits at CR LF, CR or LF; a zero byte ends the text.
  void SetText(const std::string& text);

  // Fields joined by commas; a field holding a character 1..32, a double quote or a comma is
  // double-quoted with inner quotes doubled. The empty list gives "" and a single empty
  // field gives "".
  std::string GetCommaText() const;
  // The framework's comma-text rule: blanks (up to and including space) around a field are
  // skipped and also end an unquoted field, quoted fields with doubled quotes, a trailing
  // comma adds no field, two commas in a row enclose an empty field.
  void SetCommaText(const std::string& text);

  // Reads the whole file (EFOpenError "Cannot open file %s", also for anything but a regular
  // file; EReadError "Stream read error" when reading fails), then replaces the lines.
  void LoadFromFile(const std::string& fileName);
  // As above for a file of at most maxBytes. A larger one is refused before it is read
  // (EFOpenError "Cannot open file %s", the system's "File too large" as the reason), also when it
  // grows past the bound while being read; the lines then stay as they were.
  void LoadFromFile(const std::string& fileName, std::size_t maxBytes);
  // Writes GetText() whole to a temporary file beside the target and renames it over the target,
  // so a failure leaves a previous file as it was; a link is followed to the file it names, and
  // a pipe or a device is written into directly. EFCreateError "Cannot create file %s" when
  // the file cannot be created, EWriteError "Stream write error" when a write fails.
  void SaveToFile(const std::string& fileName) const;

 private:
  std::vector<std::string> FStrings;
};
