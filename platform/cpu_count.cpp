// The CPUs a process may use, from its affinity mask and CPU quota.
#include "platform/cpu_count.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace platform {

namespace {

// Works out how many CPUs a process may use from its affinity, the machine's count and a cgroup
// CPU quota. CgroupQuota() goes through the text of a process's cgroup list, picks the v2 or v1
// file layout for each line, and has QuotaOfHierarchy() read the limits from the group up to the
// root. Tighter() merges what is found, an absent value meaning no limit. CpusToUse() turns the
// limits into a whole count.
std::optional<long long> Integer(std::string_view text) {
  // Kernel files end their value with a newline, which would otherwise fail the end check below.
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
    text.remove_suffix(1);
  }
  const std::string copy(text);
  if (copy.empty()) {
    return std::nullopt;
  }
  char* end = nullptr;
  const long long value = std::strtoll(copy.c_str(), &end, 10);
  if (*end != '\0') {
    return std::nullopt;
  }
  return value;
}

std::optional<std::string> FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// None never beats a number: none and 1.5 give 1.5, and so do 2 and 1.5.
std::optional<double> Tighter(std::optional<double> a, std::optional<double> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

// The group's path and its ancestors, the group's own first: "/a/b", "/a", "".
std::vector<std::string> GroupAndAbove(std::string path) {
  while (!path.empty() && path.back() == '/') path.pop_back();
  std::vector<std::string> paths;
  for (;;) {
    // The empty path is added before the loop ends, so the hierarchy's top folder is read as well.
    paths.push_back(path);
    if (path.empty()) break;
    // A path without a slash becomes empty at once, which ends the loop.
    path.resize(path.rfind('/') == std::string::npos ? 0 : path.rfind('/'));
  }
  return paths;
}

// The tightest quota of one hierarchy over the group and every group above
// it; `read` gives the quota set in one folder, none where it has no file.
template <typename Read>
std::optional<double> QuotaOfHierarchy(const std::string& base, const std::string& group,
                                       const Read& read) {
  // A group is also bound by the groups above it: 4 CPUs of its own under a parent with 2 gives 2.
  std::optional<double> quota;
  for (const std::string& path : GroupAndAbove(group)) {
    quota = Tighter(quota, read(base + path));
  }
  return quota;
}

}  // namespace

unsigned CpusToUse(const CpuLimits& limits) {
  // An affinity of 0 counts as unknown, and the machine's count stands in.
  unsigned cpus = limits.affinity > 0 ? limits.affinity : limits.machine;
  if (limits.quota && *limits.quota > 0) {
    // Rounded up so that a part of a CPU still counts: 1.5 allows 2, and 0.5 allows 1.
    const double allowed = std::ceil(*limits.quota);
    if (cpus == 0 || allowed < cpus) {
      cpus = static_cast<unsigned>(allowed);
    }
  }
  // With nothing known, the answer is still one CPU.
  return std::max(cpus, 1U);
}

// The text holds quota and period in that order: "150000 100000" gives 1.5.
std::optional<double> CgroupV2Quota(std::string_view cpuMax) {
  const std::size_t blank = cpuMax.find(' ');
  if (blank == std::string_view::npos) {
    return std::nullopt;
  }
  const auto quota = Integer(cpuMax.substr(0, blank));  // "max" is no integer: unlimited
  const auto period = Integer(cpuMax.substr(blank + 1));
  if (!quota || !period || *quota <= 0 || *period <= 0) {
    return std::nullopt;
  }
  return static_cast<double>(*quota) / static_cast<double>(*period);
}

// The kernel writes -1 for an unlimited quota, which the test for values of zero or less turns
// into none.
std::optional<double> CgroupV1Quota(std::string_view quotaUs, std::string_view periodUs) {
  const auto quota = Integer(quotaUs);
  const auto period = Integer(periodUs);
  if (!quota || !period || *quota <= 0 || *period <= 0) {
    return std::nullopt;
  }
  return static_cast<double>(*quota) / static_cast<double>(*period);
}

std::optional<double> CgroupQuota(const std::string& root, std::string_view selfCgroup) {
  std::optional<double> quota;
  std::size_t start = 0;
  while (start < selfCgroup.size()) {
    std::size_t end = selfCgroup.find('\n', start);
    if (end == std::string_view::npos) end = selfCgroup.size();
    const std::string_view line = selfCgroup.substr(start, end - start);
    // For a last line without a newline this passes the end of the text, which stops the loop.
    start = end + 1;
    // "hierarchy-ID:controllers:path"; v2 is "0::path".
    const std::size_t first = line.find(':');
    // Just the first two colons divide the line, so a path that holds a colon stays whole.
    const std::size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
    if (second == std::string_view::npos) continue;
    const std::string controllers(line.substr(first + 1, second - first - 1));
    const std::string group(line.substr(second + 1));
    if (line.substr(0, first) == "0" && controllers.empty()) {
      quota = Tighter(quota, QuotaOfHierarchy(root, group, [](const std::string& folder) {
                        const auto text = FileText(folder + "/cpu.max");
                        return text ? CgroupV2Quota(*text) : std::nullopt;
                      }));
      continue;
    }
    // v1: the cpu controller, mounted alone or with cpuacct.
    bool cpu = false;
    // Names are compared whole between commas, so "cpuset" and "cpuacct" do not pass for "cpu".
    for (std::size_t at = 0; at <= controllers.size();) {
      std::size_t comma = controllers.find(',', at);
      if (comma == std::string::npos) comma = controllers.size();
      cpu = cpu || controllers.compare(at, comma - at, "cpu") == 0;
      at = comma + 1;
    }
    if (!cpu) continue;
    // The first mount with a period file at its top is used, and the break skips the other names.
    for (const char* mount : {"/cpu,cpuacct", "/cpuacct,cpu", "/cpu"}) {
      const std::string base = root + mount;
      if (!std::ifstream(base + "/cpu.cfs_period_us")) continue;
      quota = Tighter(quota, QuotaOfHierarchy(base, group, [](const std::string& folder) {
                        const auto q = FileText(folder + "/cpu.cfs_quota_us");
                        const auto p = FileText(folder + "/cpu.cfs_period_us");
                        // Quota and period mean something only as a pair; a folder lacking either
                        // sets no limit.
                        return q && p ? CgroupV1Quota(*q, *p) : std::nullopt;
                      }));
      break;
    }
  }
  return quota;
}

}  // namespace platform
