// The registry of names an interrupt removes, and the hold that makes an
// interrupt wait; how an interrupt arrives is each system's own part.
#include "platform/interrupt_cleanup.h"

#include <map>
#include <mutex>
#include <utility>

#include "platform/interrupt_cleanup_internal.h"
#include "platform/random_number.h"

namespace platform {

namespace {

std::mutex& RegistryMutex() {
  static std::mutex mutex;
  return mutex;
}

// Taken by the cleanup before anything else, and held by a step that must
// finish before the process may end.
std::mutex& HoldMutex() {
  static std::mutex mutex;
  return mutex;
}

// Guarded by RegistryMutex().
std::map<std::uint64_t, InterruptEntry>& Registry() {
  static std::map<std::uint64_t, InterruptEntry> registry;
  return registry;
}
std::uint64_t nextId = 1;

}  // namespace

void RemoveRegisteredForGood(void (*remove)(const InterruptEntry& entry)) {
  // Neither lock is ever released: a job thread that wants to register
  // another file, or to start a step that must not be cut, now waits until
  // the process is gone.
  HoldMutex().lock();
  RegistryMutex().lock();
  for (auto it = Registry().rbegin(); it != Registry().rend(); ++it) {
    if (it->second.batch == nullptr) {
      remove(it->second);
      continue;
    }
    InterruptEntry one = it->second;
    one.batch = nullptr;
    for (auto number = it->second.batch->rbegin(); number != it->second.batch->rend(); ++number) {
      one.temporaryNumber = *number;
      remove(one);
    }
  }
}

std::string InterruptEntry::Name() const {
  return isFolder || !name.empty() ? name : TemporaryFileName(temporaryNumber);
}

RemoveOnInterrupt::RemoveOnInterrupt(const OpenFolder& folder, std::string name) {
  InterruptEntry entry;
  entry.folderHandle = folder.Handle();
  entry.folderPath = &folder.Path();
  entry.name = std::move(name);
  const std::lock_guard<std::mutex> lock(RegistryMutex());
  id_ = nextId++;
  Registry().emplace(id_, std::move(entry));
}

RemoveOnInterrupt::RemoveOnInterrupt(const OpenFolder& folder, std::uint64_t number) {
  InterruptEntry entry;
  entry.folderHandle = folder.Handle();
  entry.folderPath = &folder.Path();
  entry.temporaryNumber = number;
  const std::lock_guard<std::mutex> lock(RegistryMutex());
  id_ = nextId++;
  Registry().emplace(id_, std::move(entry));
}

RemoveOnInterrupt::RemoveOnInterrupt(FolderTag /*tag*/, std::string path) {
  InterruptEntry entry;
  entry.name = std::move(path);
  entry.isFolder = true;
  // The caller holds the registry's lock.
  id_ = nextId++;
  Registry().emplace(id_, std::move(entry));
}

std::unique_ptr<RemoveOnInterrupt> RemoveOnInterrupt::MakeFolder(const std::string& path) {
  // Made and registered under the lock: the cleanup either removes it or
  // runs before it exists, and a folder that was already there is never
  // registered.
  const std::lock_guard<std::mutex> lock(RegistryMutex());
  if (!MakeOneFolder(path)) {
    return nullptr;
  }
  return std::unique_ptr<RemoveOnInterrupt>(new RemoveOnInterrupt(FolderTag{}, path));
}

RemoveOnInterrupt::~RemoveOnInterrupt() {
  const std::lock_guard<std::mutex> lock(RegistryMutex());
  Registry().erase(id_);
}

RemoveBatchOnInterrupt::RemoveBatchOnInterrupt(const OpenFolder& folder) {
  InterruptEntry entry;
  entry.folderHandle = folder.Handle();
  entry.folderPath = &folder.Path();
  entry.batch = &numbers_;
  const std::lock_guard<std::mutex> lock(RegistryMutex());
  id_ = nextId++;
  Registry().emplace(id_, std::move(entry));
}

RemoveBatchOnInterrupt::~RemoveBatchOnInterrupt() {
  const std::lock_guard<std::mutex> lock(RegistryMutex());
  Registry().erase(id_);
}

void RemoveBatchOnInterrupt::Reserve(std::size_t count) {
  const std::lock_guard<std::mutex> lock(RegistryMutex());
  numbers_.reserve(count);
}

void RemoveBatchOnInterrupt::Add(std::uint64_t number) {
  const std::lock_guard<std::mutex> lock(RegistryMutex());
  numbers_.push_back(number);
}

void RemoveBatchOnInterrupt::DropLast() {
  const std::lock_guard<std::mutex> lock(RegistryMutex());
  numbers_.pop_back();
}

void RemoveBatchOnInterrupt::Clear() {
  const std::lock_guard<std::mutex> lock(RegistryMutex());
  numbers_.clear();
  numbers_.shrink_to_fit();
}

HoldInterrupts::HoldInterrupts() { HoldMutex().lock(); }

HoldInterrupts::~HoldInterrupts() { HoldMutex().unlock(); }

}  // namespace platform
