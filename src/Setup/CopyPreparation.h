#pragma once
// What the copy step knows of the destination while it hands files to the
// workers: the folders it has seen or made, the names the files in hand
// write to, and the folder levels it holds in place. It makes a file's
// folders (journaled before each is made) and stops at a link.

#include <string>
#include <unordered_set>
#include <vector>

#include "Containers/NameFingerprints.h"
#include "Os/FileOps.h"

class RollbackJournal;

class CopyPreparation {
 public:
  explicit CopyPreparation(RollbackJournal& journal) : journal_(journal) {}
  CopyPreparation(const CopyPreparation&) = delete;
  CopyPreparation& operator=(const CopyPreparation&) = delete;

  // The folder that holds the installation folder: the levels above it are
  // the player's choice and may be links (a drive reached through one); the
  // installation folder and every level in it are checked.
  static std::string FolderAbove(const std::string& installDir);

  // Makes the missing folders of an absolute folder path. Each level below
  // trusted must be a folder, not a link (where guarded): at a link it
  // stops, false, with the link's path in LinkFound(). levels receives every
  // level walked, parents first, for the logs, the failing one excluded.
  bool MakeFolders(const std::string& folder, const std::string& trusted, bool guarded,
                   std::vector<std::string>& levels);
  const std::string& LinkFound() const { return linkFound_; }

  // A file in a folder this run made, under a name no earlier file used,
  // whose temporary name is not claimed either: it has no backup to make
  // and its temporary name is free.
  bool IsFresh(const std::string& destination, const std::string& temporary) const;
  // No file in hand writes to destination or to a name derived from it.
  bool NameIsFree(const std::string& destination) const;
  // A name a file in hand writes to.
  void Claim(const std::string& name);
  // Lets go of every folder and name: before a roll-back removes folders,
  // and when the copy is over.
  void Forget();

 private:
  RollbackJournal& journal_;
  // Folders this run has seen or made (no need to ask again) and made itself
  // (nothing of the player's can be in them). Upper-case keys: Windows
  // names ignore case. User-interface thread.
  std::unordered_set<std::string> knownFolders_, madeFolders_;
  // The names this run writes to (destinations and their temporary names),
  // and each such name cut before a ".SETUP-" in it: the names others are
  // derived from. Fingerprints, two or three per file, whatever the count of
  // files: a false match only makes a file wait or take the careful path.
  NameFingerprints claimedNames_, derivedFrom_;
  // The levels inside the destination checked so far, held for the run (see
  // FileOps::HeldFolders); released before a roll-back removes folders.
  FileOps::HeldFolders heldFolders_;
  std::string linkFound_;
};
