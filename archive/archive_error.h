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

// Writing the archive stored fewer bytes than asked (disk full); `code()`
// says why the file took no more.
class ENotEnoughRoom : public EArchiveError {
 public:
  explicit ENotEnoughRoom(
      std::error_code code = std::make_error_code(std::errc::no_space_on_device))
      : EArchiveError("Not enough room to write archive"), code_(code) {}
  const std::error_code& code() const { return code_; }

 private:
  std::error_code code_;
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

// A write of an extracted file failed or stored fewer bytes than asked, or
// the file could not be closed: `path()` is the file the entry was going to,
// `code()` the cause (a short write is a full disk).
class ECantWriteUCF : public EArchiveError {
 public:
  ECantWriteUCF() : EArchiveError("Cant write uncompressed file") {}
  ECantWriteUCF(std::string path, std::error_code code)
      : EArchiveError("Cant write uncompressed file"), path_(std::move(path)), code_(code) {}
  const std::string& path() const { return path_; }
  const std::error_code& code() const { return code_; }

 private:
  std::string path_;
  std::error_code code_ = std::make_error_code(std::errc::no_space_on_device);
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
