// The console build's run: options parsed and checked, one job, one exit code.
#include "app/batch.h"

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/failure_texts.h"
#include "app/help_text.h"
#include "app/password_source.h"
#include "app/progress_meter.h"
#include "jobs/check_job.h"
#include "jobs/decrypt_job.h"
#include "jobs/encrypt_job.h"
#include "jobs/file_routines.h"
#include "jobs/list_job.h"
#include "platform/ascii_case.h"
#include "platform/environment.h"
#include "platform/file_look.h"
#include "platform/file_system.h"
#include "platform/terminal.h"

namespace app {

namespace {

constexpr const char* kLineEnd = "\r\n";

constexpr const char* kUsage =
    "Usage: lomre.exe -decrypt|-encrypt -password=<password>\r\n"
    "[-file=<file to decrypt>|-files=<;-sep list of files to encrypt>]\r\n"
    "[-to_folder=<folder to decrypt files to>|-to_file=<filename of encrypted file>]\r\n";

// Batch output goes out one message per write, flushed at once, so that a
// caller reading the stream sees each message whole.
void WriteMessage(std::FILE* stream, const std::string& text) { platform::WriteText(stream, text); }

std::string WithoutQuotes(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != '"') {
      out += c;
    }
  }
  return out;
}

struct Options {
  std::string mode;
  std::string password;
  // Set by -password_from, cleared by -password: the later of the two wins.
  std::optional<std::string> passwordSource;
  std::string file;
  std::string files;
  std::string toFolder;
  std::string toFile;
};

// Reads the arguments into `options`. Returns the exit code when an argument
// ends the run, or -1 when all were taken.
int ReadOptions(const std::vector<std::string>& args, Options& options, std::FILE* out) {
  // "-password secret" (a blank for the "="): the word after it is the
  // password, and is never echoed as an illegal parameter.
  bool afterBarePassword = false;
  for (const std::string& arg : args) {
    const std::vector<std::string> pieces = jobs::SplitString(arg, "=");
    const bool mayBePassword = afterBarePassword;
    afterBarePassword = false;
    if (pieces.empty()) {
      continue;
    }
    const std::string key = platform::LowerAscii(pieces[0]);
    if (IsHelpOption(key)) {
      WriteMessage(out, HelpText());
      return kExitDone;
    }
    if (IsVersionOption(key)) {
      WriteMessage(out, VersionText());
      return kExitDone;
    }
    // A value option written without a value counts as given empty.
    const std::string value = pieces.size() > 1 ? WithoutQuotes(pieces[1]) : std::string();
    if (key == "-encrypt") {
      options.mode = "encrypt";
    } else if (key == "-decrypt") {
      options.mode = "decrypt";
    } else if (key == "-test") {
      options.mode = "test";
    } else if (key == "-list") {
      options.mode = "list";
    } else if (key == "-password") {
      options.password = value;
      options.passwordSource.reset();
      afterBarePassword = pieces.size() == 1;
    } else if (key == "-password_from") {
      options.passwordSource = value;
    } else if (key == "-file") {
      options.file = value;
    } else if (key == "-files") {
      options.files = value;
    } else if (key == "-to_folder") {
      options.toFolder = value;
    } else if (key == "-to_file") {
      options.toFile = value;
    } else {
      const std::string shown = mayBePassword ? std::string("<hidden>") : pieces[0];
      WriteMessage(out, "Illegal parameter:" + shown + kLineEnd + kLineEnd);
      WriteMessage(out, kUsage);
      return kExitIllegalOption;
    }
  }
  return -1;
}

// A job's outcome as the exit code.
int ExitCodeOf(const jobs::JobResult& result) {
  switch (result.outcome) {
    case jobs::JobOutcome::Done:
      return kExitDone;
    case jobs::JobOutcome::CipherUnavailable:
      return kExitNoCipher;
    case jobs::JobOutcome::Failed:
    case jobs::JobOutcome::Stopped:
    // The console never asks a job to stop; an interrupt ends the process.
    case jobs::JobOutcome::Cancelled:
      break;
  }
  return kExitJobFailed;
}

// The exit code of a job's outcome; a job that did not finish says why on
// `err`, in one line (standard output stays as it always was).
int Finish(Task task, const jobs::JobResult& result, std::FILE* err) {
  if (result.outcome != jobs::JobOutcome::Done) {
    WriteMessage(err, FailureLine(task, result.failure));
  }
  return ExitCodeOf(result);
}

int MissingPassword(std::FILE* out) {
  WriteMessage(out, std::string("Missing parameter: -password") + kLineEnd);
  WriteMessage(out, kUsage);
  return kExitUsage;
}

// Takes the password from its source when -password_from had the last word.
// Returns the exit code when the source cannot be read, or -1. An empty
// source, like an empty -password, leaves the password empty.
int ReadPasswordSource(Options& options, std::FILE* out) {
  if (!options.passwordSource || options.passwordSource->empty()) {
    return -1;
  }
  const PasswordFromSource read =
      ReadPasswordFrom(*options.passwordSource, options.mode == "encrypt");
  if (!read.password) {
    WriteMessage(out, read.error + kLineEnd);
    return kExitUsage;
  }
  options.password = *read.password;
  return -1;
}

// The progress meter, drawn only for a person at a terminal: with standard
// error redirected, or with LOMRE_PROGRESS=0, a run writes exactly what it
// would without one.
std::unique_ptr<ProgressMeter> MeterFor(std::FILE* err) {
  if (!platform::IsTerminal(err) || platform::EnvironmentVariable("LOMRE_PROGRESS") == "0") {
    return nullptr;
  }
  // Followed as the terminal is resized while the job runs.
  auto width = std::make_shared<platform::TerminalWidth>(err);
  return std::make_unique<ProgressMeter>(err, [width] { return width->Columns(); });
}

// The caller's services with the meter added to its progress, phase and
// waiting callbacks; the meter starts out naming `phase`.
jobs::JobServices WithMeter(const jobs::JobServices& services, ProgressMeter* meter,
                            interfaces::Phase phase) {
  if (meter == nullptr) {
    return services;
  }
  meter->SetPhase(phase);
  jobs::JobServices metered = services;
  metered.phase = [caller = services.phase, show = meter->PhaseCallback()](interfaces::Phase now) {
    if (caller) {
      caller(now);
    }
    show(now);
  };
  metered.progress = [caller = services.progress, draw = meter->Callback()](std::uint64_t done,
                                                                            std::uint64_t total) {
    if (caller) {
      caller(done, total);
    }
    draw(done, total);
  };
  metered.waiting = [caller = services.waiting, meter] {
    if (caller) {
      caller();
    }
    meter->Refresh(ProgressMeter::Clock::now());
  };
  return metered;
}

// -decrypt, -test and -list read one container named by -file.
int RunOnContainer(const Options& options, std::FILE* out, std::FILE* err,
                   const jobs::JobServices& services) {
  if (options.password.empty()) {
    return MissingPassword(out);
  }
  if (!platform::FileExists(options.file)) {
    WriteMessage(out, "Wrong parameter: -file=" + options.file + kLineEnd + "File does not exist.");
    return kExitMissingFile;
  }
  if (options.mode == "list") {
    // Only the directory is read: too quick for a meter. The lines go out
    // in pieces of at most 64 KiB as they are made, so a long listing is
    // never held whole.
    constexpr std::size_t kPiece = std::size_t{64} << 10;
    bool written = true;
    std::string piece;
    const jobs::JobResult result = jobs::ListContainer(
        options.password, options.file,
        [out, &written, &piece](std::string_view line) {
          piece += line;
          if (piece.size() >= kPiece) {
            written = platform::WriteText(out, piece) && written;
            piece.clear();
          }
        },
        services);
    if (!piece.empty()) {
      written = platform::WriteText(out, piece) && written;
    }
    // A listing cut short by a full disk or a closed pipe is no success.
    if (result.outcome == jobs::JobOutcome::Done &&
        (!written || std::fflush(out) != 0 || std::ferror(out) != 0)) {
      throw std::runtime_error("Cannot write the listing to standard output");
    }
    return Finish(Task::List, result, err);
  }
  std::unique_ptr<ProgressMeter> meter = MeterFor(err);
  const bool check = options.mode == "test";
  const jobs::JobServices metered = WithMeter(
      services, meter.get(), check ? interfaces::Phase::Checking : interfaces::Phase::Opening);
  const jobs::JobResult result =
      check
          ? jobs::TestContainer(options.password, options.file, metered)
          : jobs::DecryptToFolder(options.password, options.file, options.toFolder, false, metered);
  // The meter's line goes before a failure is said on the same stream.
  meter.reset();
  return Finish(check ? Task::Check : Task::Open, result, err);
}

int Run(const std::vector<std::string>& args, std::FILE* out, std::FILE* err,
        const jobs::JobServices& services) {
  Options options;
  if (int code = ReadOptions(args, options, out); code >= 0) {
    return code;
  }
  const bool onContainer =
      options.mode == "decrypt" || options.mode == "test" || options.mode == "list";
  if (onContainer || options.mode == "encrypt") {
    if (int code = ReadPasswordSource(options, out); code >= 0) {
      return code;
    }
  }
  if (onContainer) {
    return RunOnContainer(options, out, err, services);
  }
  if (options.mode == "encrypt") {
    if (options.password.empty()) {
      return MissingPassword(out);
    }
    // Each name is looked at here once, and the job packs what was found.
    const std::vector<archive::ListEntry> files = jobs::LookAtFileList(options.files);
    for (const archive::ListEntry& file : files) {
      if (file.look.kind != platform::FileLook::Kind::File) {
        WriteMessage(out, "Wrong parameter: -files=" + file.path + kLineEnd +
                              "File does not exist." + kLineEnd);
        return kExitMissingFile;
      }
    }
    std::unique_ptr<ProgressMeter> meter = MeterFor(err);
    const jobs::JobResult result =
        jobs::EncryptFiles(options.password, files, options.toFile, false,
                           WithMeter(services, meter.get(), interfaces::Phase::Sealing));
    meter.reset();
    return Finish(Task::Seal, result, err);
  }
  WriteMessage(out, std::string("Missing parameter: -encrypt/-decrypt") + kLineEnd);
  WriteMessage(out, kUsage);
  return kExitUsage;
}

}  // namespace

int RunBatch(const std::vector<std::string>& args, std::FILE* out, std::FILE* err,
             const jobs::JobServices& services) {
  try {
    return Run(args, out, err, services);
  } catch (const std::exception& e) {
    WriteMessage(err, UnhandledFailureLine(e));
  } catch (...) {
    WriteMessage(err, std::string("Unknown error") + kLineEnd);
  }
  return kExitUsage;
}

}  // namespace app
