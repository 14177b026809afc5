/*
 * Keeps the process-wide hook that decides how string-table files are read, and implements both of
 * its kinds. The base kind copies a file's bytes to the output unchanged. The C kind runs each
 * file through a new preprocessor and logs the error code when that fails. An installed hook takes
 * precedence over the built-in one.
 */
#include "PreprocC/PreprocessorFunctions.h"

#include "Common/AppFrame.h"
#include "PreprocC/Preproc.h"
#include "QStream/QFileStream.h"

namespace {
// Made on first use, so that it is ready for any caller during static
// initialization; it lives to the end of the process.
CPreprocessorFunctions& ProcessHook() {
  static CPreprocessorFunctions hook;
  return hook;
}

// Null means no hook is installed; GPreprocessorFunctions then falls back to ProcessHook.
PreprocessorFunctions* gInstalled = nullptr;

void ReportFailure(const char* fileName, const Preproc& preproc) {
  GAppFrame()->ErrorF("Preprocessor failed on file %s - error %d.", fileName,
                      static_cast<int>(preproc.Error()));
}
}  // namespace

PreprocessorFunctions* GPreprocessorFunctions() { return gInstalled ? gInstalled : &ProcessHook(); }

PreprocessorFunctions* SetPreprocessorFunctions(PreprocessorFunctions* hook) {
  // Read through GPreprocessorFunctions, so the returned previous hook is never null, even when
  // nothing was installed before.
  PreprocessorFunctions* previous = GPreprocessorFunctions();
  gInstalled = hook;
  return previous;
}

bool PreprocessorFunctions::PreprocessBankFile(QOStream& out, IEntrySource& bank,
                                               const char* fileName, int32_t) {
  // extra is ignored here: the base hook copies the entry byte for byte, with no preprocessing.
  if (!fileName || !bank.EntryExists(fileName)) return false;
  std::unique_ptr<QIStream> in = bank.OpenEntry(fileName);
  if (!in) return false;
  in->CopyTo(out);
  return true;
}

bool PreprocessorFunctions::PreprocessFile(QOStream& out, const char* fileName, int32_t) {
  if (!fileName || !FileExists(fileName)) return false;
  QIFStream in;
  in.Open(fileName);
  in.CopyTo(out);
  return true;
}

bool CPreprocessorFunctions::PreprocessBankFile(QOStream& out, IEntrySource& bank,
                                                const char* fileName, int32_t extra) {
  // A new preprocessor for each call, so macros defined while reading one top-level file do not
  // carry over into the next.
  BankPreprocessor preproc(bank, extra);
  if (preproc.Process(out, fileName)) return true;
  ReportFailure(fileName ? fileName : "", preproc);
  return false;
}

bool CPreprocessorFunctions::PreprocessFile(QOStream& out, const char* fileName, int32_t extra) {
  FilePreprocessor preproc(extra);
  if (preproc.Process(out, fileName)) return true;
  ReportFailure(fileName ? fileName : "", preproc);
  return false;
}
