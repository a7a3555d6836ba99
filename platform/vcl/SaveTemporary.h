// The temporary file a whole-file save writes before it replaces its target, and the sweep of
// temporaries that a killed save left behind. Internal to the framework's file saving.
//
// A temporary lives in the target's folder (so the final rename is atomic) and, once it has a
// name, is always named ".<target>.ovixsave-<12 hex digits>.tmp". Its writer holds an exclusive
// flock on it for as long as it lives, taken before anyone can find it by that name: with
// O_TMPFILE the file is nameless until it is linked in; otherwise the writer takes the lock right
// after creating it and then checks that its name still leads to it. The kernel drops the lock
// when the writer dies, so a temporary of our pattern whose lock can be taken is one whose writer
// is gone, and only such a file is removed. Other programs' files never match the pattern.
#pragma once

#include <string>

class SaveTemporary {
 public:
  // Sweeps the target's folder, then makes a new, empty, locked file there; IsOpen() is false
  // (errno set) when none could be made.
  explicit SaveTemporary(const std::string& target);
  ~SaveTemporary();  // removes the temporary unless it was committed
  SaveTemporary(const SaveTemporary&) = delete;
  SaveTemporary& operator=(const SaveTemporary&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  int Descriptor() const { return fd_; }
  // Writes everything and flushes it to the device; false on a failed write or sync.
  bool WriteAndSync(const std::string& bytes);
  // Puts the written file in the target's place in one step; false (errno set) when it failed.
  bool ReplaceTarget();
  // How the file was made: true when it began nameless (O_TMPFILE).
  bool BeganNameless() const { return nameless_; }

 private:
  bool GiveName();
  std::string target_;
  std::string folder_;
  std::string name_;  // empty while nameless
  int fd_ = -1;
  bool nameless_ = false;
  bool committed_ = false;
};

// Removes the temporaries of our pattern in `folder` whose writers are gone; never fails (a
// temporary that cannot be examined or removed stays).
void SweepStaleTemporaries(const std::string& folder);

// True for a file name of the temporaries' pattern.
bool IsSaveTemporaryName(const std::string& name);
