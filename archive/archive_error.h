// The archive layer's errors: every failure that stops an archive operation
// is raised as one of these, all derived from EArchiveError.
#pragma once

#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

namespace archive {

class EArchiveError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writing the archive stored fewer bytes than asked (disk full).
class ENotEnoughRoom : public EArchiveError {
 public:
  ENotEnoughRoom() : EArchiveError("Not enough room to write archive") {}
};

// No end of central directory record.
class EIncompleteZip : public EArchiveError {
 public:
  EIncompleteZip() : EArchiveError("Incomplete Zip File") {}
};

// Neither the central directory nor any local header could be read, or the
// directory is larger than the reader takes (zip_directory.h).
class EBadZipFile : public EArchiveError {
 public:
  EBadZipFile() : EArchiveError("Not a valid zip file!") {}
};

// The archive ends inside an entry's data.
class EFatalUnzipError : public EArchiveError {
 public:
  EFatalUnzipError() : EArchiveError("Premature end of file reached") {}
};

// A write of an extracted file stored fewer bytes than asked.
class ECantWriteUCF : public EArchiveError {
 public:
  ECantWriteUCF() : EArchiveError("Cant write uncompressed file") {}
};

// No file could be opened to extract into: the process or the system has
// no descriptor left. No fault of the archive or of the target.
class ETooManyOpenFiles : public EArchiveError {
 public:
  explicit ETooManyOpenFiles(std::error_code code)
      : EArchiveError("Cannot open a file to extract into: " + code.message()) {}
};

// The file that holds an entry's data until its header is written could
// not be made, written or read back.
class ESpoolFailed : public EArchiveError {
 public:
  explicit ESpoolFailed(std::error_code code)
      : EArchiveError("Cannot hold packed data: " + code.message()), code_(code) {}
  const std::error_code& code() const { return code_; }

 private:
  std::error_code code_;
};

// A source file changed size while it was packed: it was cut short or
// appended to while it was read, or it grew past what the local header
// written before its data can describe.
class ESourceChanged : public EArchiveError {
 public:
  explicit ESourceChanged(std::string path)
      : EArchiveError("File changed while it was packed: " + path), path_(std::move(path)) {}
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// zlib reported an error.
class EZCompressionError : public EArchiveError {
 public:
  EZCompressionError() : EArchiveError("error") {}
};

// An entry index outside the list.
class EListError : public EArchiveError {
 public:
  using EArchiveError::EArchiveError;
};

}  // namespace archive
