#pragma once
// The process-wide preprocessing hook through which the string table reads
// its files. The base hook copies files unchanged; the installer's hook,
// CPreprocessorFunctions, runs them through the preprocessor and is the one in
// place from start-up on.

#include <cstdint>

#include "PreprocC/EntrySource.h"
#include "QStream/QStream.h"

class PreprocessorFunctions {
 public:
  virtual ~PreprocessorFunctions() = default;
  // When the bank holds the file: its bytes into out, true. Otherwise false.
  virtual bool PreprocessBankFile(QOStream& out, IEntrySource& bank, const char* fileName,
                                  int32_t extra);
  // When the file exists: its bytes into out, true. Otherwise false.
  virtual bool PreprocessFile(QOStream& out, const char* fileName, int32_t extra);
};

class CPreprocessorFunctions : public PreprocessorFunctions {
 public:
  // extra: when not 0, the output marks each file's text with "#line" lines.
  // On failure the error goes to the diagnostic log and the result is false.
  bool PreprocessBankFile(QOStream& out, IEntrySource& bank, const char* fileName,
                          int32_t extra) override;
  bool PreprocessFile(QOStream& out, const char* fileName, int32_t extra) override;
};

// The hook in use; never null. Until one is installed it is the process's
// CPreprocessorFunctions.
PreprocessorFunctions* GPreprocessorFunctions();
// Installs a hook (nullptr restores the process's own) and returns the
// previous one.
PreprocessorFunctions* SetPreprocessorFunctions(PreprocessorFunctions* hook);
