#pragma once
// Where the installer reads from: the package file and its volumes, its data
// resources, the support files unpacked into this run's temporary folder,
// and the folder beside the package. The package's format itself is in
// Package/.

#include <functional>
#include <memory>
#include <string>

#include "Os/Sync.h"
#include "Package/PackageLayout.h"
#include "Platform/SystemServices.h"
#include "Setup/RunContext.h"
#include "Setup/SetupModel.h"

class PackedFiles;

class PackageSource {
 public:
  // run: whose product names the temporary folder. Neither is owned.
  PackageSource(const SetupServices& services, const RunContext& run);
  ~PackageSource();
  PackageSource(const PackageSource&) = delete;
  PackageSource& operator=(const PackageSource&) = delete;

  // The package the command line names instead of the running executable.
  std::string commandLineModule;
  // Where what the package does not carry is read (SourceFolder() at the
  // start), where its volume files lie, and the loose script's path.
  std::string sourceDir;
  std::string volumeDir;
  std::string scriptPath;
  // The package's volumes; written by the first worker (see PrepareVolumes).
  VolumeTable volumeTable;

  // --- the package file and its volumes ---
  // Read by the interface thread and the copy threads alike: it changes
  // nothing.
  std::string PackagePath() const;
  // Where the installer reads what its package does not carry (ending in a
  // separator): the package's own folder, or the current folder for a disc
  // whose script lies loose beside a plain installer.
  std::string SourceFolder();
  // True when the package carries its setup script.
  bool CarriesScript();
  void ReadVolumeTable(const std::string& path);
  // Whether a file of that volume is read from a volume file beside the
  // package rather than from the package itself, as far as the first copy
  // thread has found; the interface thread asks while that thread may still
  // be reading the table, which then counts as not read yet.
  bool InVolumeFile(int number);
  static void SelectVolume(VolumeTable& table, Volume volume);
  bool LocateVolumeFiles();
  static std::string VolumeFileName(int volume);
  // Finds the package's volumes once for the run, before the first packed
  // file (volume) is copied; false for the file that finds them missing
  // while the file list names some (listsVolumes asks). Either worker.
  bool PrepareVolumes(Volume volume, const std::function<bool()>& listsVolumes);
  // The package's files by volume and name; hold PackageLock() while using them.
  PackedFiles& PackageFiles();
  // Banks, their buffers and banked names are not made for two threads:
  // each use of the package's files by a worker holds this lock.
  SyncMutex& PackageLock() { return packageLock_; }

  // --- data resources and support files ---
  // The RCDATA resource of the package module with the upper-cased name.
  bool LoadResourceData(const std::string& name, const unsigned char*& data, uint32_t& size);
  // The same resource read from the package's file into bytes, not kept in
  // memory; false when it cannot be had that way.
  bool ReadResourceFromFile(const std::string& name, std::string& bytes);
  void ExtractResourceBank(const std::string& resourceName);
  void ExtractSupportFiles();
  bool SupportFilesExtracted() const { return supportFilesExtracted_; }
  void ExtractDirectXInstaller();
  // The folder of the DirectX setup library: the package's own copy
  // (unpacked on first use) before a "DirectX" folder beside the package.
  std::string DirectXFolder();
  // Whether a support file may also come from the package's own folder.
  enum class Beside {
    Always,         // harmless files (a sound)
    LooseDiscOnly,  // programs: beside a package that carries its script
                    // (in a downloads folder, say) anything can lie
  };
  // Where a support file is read: the package's own copy (unpacked on first
  // use) when it has one, else the name in the package's folder where
  // beside allows it (whether or not it is there), else "".
  std::string SupportFile(const std::string& name, Beside beside);

  // --- the temporary folder ---
  // The folder of the support files of a run of that product ("" when the
  // system names no temporary folder).
  std::string TempDirFor(const std::string& name) const;
  // This run's: where its support files are unpacked.
  std::string SupportFolder() const { return TempDirFor(run_.appName); }
  // Removes this run's temporary folder with everything in it.
  void RemoveSupportFolder();
  // Removes the temporary folders that killed runs of this product left:
  // called while this run holds the product's run lock, so no other run of
  // it is going on.
  void RemoveLeftTempDirs();
  // Random hex digits naming this run's temporary files.
  const std::string& RunToken() const { return runToken_; }
  // Removes what a folder holds (and the folder, with removeRoot); links go
  // themselves, what they point to is left alone.
  static void RemoveTree(const std::string& path, bool removeRoot);

 private:
  // The package's resources, its module selected on first use (under
  // resourceLock_).
  IPackageResources& SelectedResources();
  SetupServices services_;
  const RunContext& run_;
  // Random per run: part of the temporary folder's name.
  std::string runToken_;
  bool supportFilesExtracted_ = false;
  bool directXExtracted_ = false;
  bool resourceModuleSelected_ = false;
  SyncMutex resourceLock_;  // data resources are looked up by both workers
  // The first worker finds the volumes (volumeTable.read says it has); guards volumeTable.
  SyncMutex volumeLock_;
  SyncMutex packageLock_;
  // Made once the volumes are known (by the worker, for its first packed file).
  std::unique_ptr<PackedFiles> packedFiles_;
};
