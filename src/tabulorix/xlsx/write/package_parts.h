#pragma once
// The bookkeeping of one save: the parts with their content types, the relationship lists, and
// the fixed order in which the archive holds them.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <vector>

#include "vexil/opc/archive_writer.h"

namespace tabulorix::xlsx {

// A finished part keeps only its deflated bytes; until then, its text.
struct PartData {
  std::string raw;
  std::expected<vexil::opc::PreparedEntry, vexil::opc::ArchiveError> prepared;
  bool large = false;  // ZIP64 sizes
};

struct PartEntry {
  std::string name;  // as stored in the archive, no leading "/"
  std::shared_ptr<PartData> data;
};

// The worker threads of one save: finished parts are deflated and rows of cells printed on
// them while the caller's thread goes on. Work is split the same way whatever the number of
// threads, so the bytes never depend on it. Threads start when work waits for one, up to the
// given number; with none, every job runs on the caller's thread as it is submitted.
class WorkPool {
 public:
  explicit WorkPool(std::size_t threads);
  ~WorkPool();
  WorkPool(const WorkPool&) = delete;
  WorkPool& operator=(const WorkPool&) = delete;
  // Urgent jobs (work the caller waits for) run before the others.
  void submit(std::function<void()> job, bool urgent = false);
  // Runs queued urgent jobs on this thread too until `done` holds (checked after each job
  // ends).
  void help_until(const std::function<bool()>& done);
  void wait();  // until every submitted job has ended

 private:
  void work(const std::stop_token& stop);
  void run_one(std::unique_lock<std::mutex>& lock, std::deque<std::function<void()>>& from);
  std::mutex mutex_;
  std::condition_variable_any ready_;
  std::condition_variable ended_;
  std::deque<std::function<void()>> urgent_;
  std::deque<std::function<void()>> queue_;
  std::size_t busy_ = 0;
  std::size_t max_threads_ = 0;
  std::vector<std::jthread> threads_;
};

void deflate_part(std::string_view name, PartData& data);

inline constexpr std::string_view kXmlDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

struct PackageParts {
  WorkPool* pool = nullptr;  // none: parts are deflated as they are added
  std::vector<PartEntry> entries;
  // Images under "xl/media/" by (extension, SHA-256 of the bytes): identical bytes are stored
  // once per extension.
  std::map<std::pair<std::string, std::string>, std::string> media_by_digest;
  std::uint32_t image_counter = 0;
  std::vector<std::pair<std::string, std::string>> overrides;  // "/name", content type
  std::map<std::string, std::string> defaults;                 // extension → content type
};

struct RelationshipEntry {
  std::string id;
  std::string type;
  std::string target;
  bool external = false;
};
using RelationshipList = std::vector<RelationshipEntry>;

// The full relationship type of a short kind ("worksheet", "styles", "core-properties", …).
std::string relationship_type(std::string_view kind);
// Appends the relationship and returns its Id ("rId" + its 1-based position).
std::string add_relationship(RelationshipList& list, std::string_view kind, std::string target,
                             bool external = false);
std::string write_rels_part(const RelationshipList& list);

void add_default_content_type(PackageParts& parts, std::string_view extension,
                              std::string_view content_type);
// An empty content type adds no Override.
void add_package_part(PackageParts& parts, std::string name, std::string text,
                      std::string_view content_type);
void add_package_part(PackageParts& parts, std::string name, std::span<const std::uint8_t> bytes,
                      std::string_view content_type);
std::string write_content_types(const PackageParts& parts);

// Stores an image under "xl/media/" and returns its name there ("image{n}.{extension}"); the
// same bytes with the same extension give the name they were stored under. The caller records
// the extension's content type.
std::string add_media_part(PackageParts& parts, std::string_view extension,
                           std::span<const std::uint8_t> bytes);

// The names that parts kept from the opened package take on saving.
struct KeptPartNames {
  std::unordered_set<std::string> used;  // ASCII lower case
  std::uint32_t counter = 0;
};
// Parts whose names other parts cite keep their name while it is free; others (and repeats)
// are named "kept{n}" (or "{stem}_{n}") in their folder, with a counter shared by the save.
std::string unique_kept_part_name(KeptPartNames& names, std::string_view wanted);

std::uint8_t package_entry_rank(std::string_view name) noexcept;
void order_package_entries(std::vector<PartEntry>& entries);

std::string percent_encode_path_segment(std::string_view text);

}  // namespace tabulorix::xlsx
