#include "tabulorix/xlsx/write/package_parts.h"

#include <fmt/format.h>
#include <openssl/evp.h>

#include <algorithm>

#include "base/unicode.h"
#include "vexil/xml/write.h"

namespace tabulorix::xlsx {
namespace {

constexpr std::string_view kOfficeRelationships =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

std::string sha256(std::span<const std::uint8_t> bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  // Without a digest the bytes themselves are the key: only equal images may share a name.
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr) != 1)
    return "bytes:" + std::string(bytes.begin(), bytes.end());
  return std::string(reinterpret_cast<const char*>(digest), size);
}

}  // namespace

std::string relationship_type(std::string_view kind) {
  if (kind == "vbaProject")
    return "http://schemas.microsoft.com/office/2006/relationships/vbaProject";
  if (kind == "core-properties")
    return "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties";
  if (kind.starts_with("http://") || kind.starts_with("https://")) return std::string(kind);
  return std::string(kOfficeRelationships) + std::string(kind);
}

std::string add_relationship(RelationshipList& list, std::string_view kind, std::string target,
                             bool external) {
  std::string id = fmt::format("rId{}", list.size() + 1);
  list.push_back({id, relationship_type(kind), std::move(target), external});
  return id;
}

std::string write_rels_part(const RelationshipList& list) {
  std::string out(kXmlDeclaration);
  out += "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (const RelationshipEntry& r : list) {
    out += "<Relationship Id=\"" + r.id + "\" Type=\"" + r.type + "\" Target=\"";
    vexil::xml::xml_escape_attr_into(out, r.target);
    out += r.external ? "\" TargetMode=\"External\"/>" : "\"/>";
  }
  out += "</Relationships>";
  return out;
}

void add_default_content_type(PackageParts& parts, std::string_view extension,
                              std::string_view content_type) {
  parts.defaults.try_emplace(std::string(extension), std::string(content_type));
}

WorkPool::WorkPool(std::size_t threads) : max_threads_(threads) {}

WorkPool::~WorkPool() {
  wait();
  for (auto& t : threads_) t.request_stop();
  ready_.notify_all();
}

void WorkPool::submit(std::function<void()> job, bool urgent) {
  if (max_threads_ == 0) {
    job();
    return;
  }
  {
    std::lock_guard lock(mutex_);
    (urgent ? urgent_ : queue_).push_back(std::move(job));
    if (urgent_.size() + queue_.size() > threads_.size() - busy_ && threads_.size() < max_threads_)
      threads_.emplace_back([this](const std::stop_token& stop) { work(stop); });
  }
  ready_.notify_one();
}

void WorkPool::help_until(const std::function<bool()>& done) {
  std::unique_lock lock(mutex_);
  while (!done()) {
    if (urgent_.empty())
      ended_.wait(lock);
    else
      run_one(lock, urgent_);
  }
}

void WorkPool::run_one(std::unique_lock<std::mutex>& lock,
                       std::deque<std::function<void()>>& from) {
  auto job = std::move(from.front());
  from.pop_front();
  ++busy_;
  lock.unlock();
  job();
  lock.lock();
  --busy_;
  ended_.notify_all();
}

void WorkPool::wait() {
  std::unique_lock lock(mutex_);
  ended_.wait(lock, [&] { return urgent_.empty() && queue_.empty() && busy_ == 0; });
}

void WorkPool::work(const std::stop_token& stop) {
  std::unique_lock lock(mutex_);
  while (ready_.wait(lock, stop, [&] { return !urgent_.empty() || !queue_.empty(); }))
    run_one(lock, urgent_.empty() ? queue_ : urgent_);
}

void deflate_part(std::string_view name, PartData& data) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.raw.data());
  data.large = data.raw.size() >= 0x7FFF'FFFFu;
  data.prepared = vexil::opc::archive_prepare_entry(name, {bytes, data.raw.size()},
                                                    vexil::opc::kDeflateDefault, 6);
  std::string().swap(data.raw);
}

void add_package_part(PackageParts& parts, std::string name, std::string text,
                      std::string_view content_type) {
  if (!content_type.empty()) parts.overrides.emplace_back("/" + name, std::string(content_type));
  if (name.starts_with("xl/media/image")) {
    const std::string_view image = std::string_view(name).substr(9);
    if (const std::size_t dot = image.rfind('.'); dot != std::string_view::npos)
      parts.media_by_digest.try_emplace(
          {std::string(image.substr(dot + 1)),
           sha256(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()))},
          std::string(image));
  }
  auto data = std::make_shared<PartData>();
  data->raw = std::move(text);
  // Small parts cost less to deflate here than to hand over.
  if (parts.pool && data->raw.size() >= (std::size_t{64} << 10))
    parts.pool->submit([name, data] { deflate_part(name, *data); });
  else
    deflate_part(name, *data);
  parts.entries.push_back({std::move(name), std::move(data)});
}

void add_package_part(PackageParts& parts, std::string name, std::span<const std::uint8_t> bytes,
                      std::string_view content_type) {
  add_package_part(parts, std::move(name), std::string(bytes.begin(), bytes.end()), content_type);
}

std::string write_content_types(const PackageParts& parts) {
  using vexil::xml::xml_escape_attr;
  std::string out(kXmlDeclaration);
  out += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">";
  for (const auto& [extension, type] : parts.defaults)
    out += "<Default Extension=\"" + xml_escape_attr(extension) + "\" ContentType=\"" +
           xml_escape_attr(type) + "\"/>";
  for (const auto& [name, type] : parts.overrides)
    out += "<Override PartName=\"" + xml_escape_attr(name) + "\" ContentType=\"" +
           xml_escape_attr(type) + "\"/>";
  out += "</Types>";
  return out;
}

std::uint8_t package_entry_rank(std::string_view name) noexcept {
  if (name == "_rels/.rels") return 0;
  if (name == "xl/_rels/workbook.xml.rels") return 1;
  if (name == "xl/workbook.xml") return 2;
  if (name.starts_with("docProps/")) return 4;
  return 3;
}

void order_package_entries(std::vector<PartEntry>& entries) {
  std::stable_sort(entries.begin(), entries.end(), [](const PartEntry& a, const PartEntry& b) {
    return package_entry_rank(a.name) < package_entry_rank(b.name);
  });
}

std::string add_media_part(PackageParts& parts, std::string_view extension,
                           std::span<const std::uint8_t> bytes) {
  const std::pair<std::string, std::string> key{std::string(extension), sha256(bytes)};
  if (const auto it = parts.media_by_digest.find(key); it != parts.media_by_digest.end())
    return it->second;
  if (parts.image_counter < UINT32_MAX) ++parts.image_counter;
  std::string name = fmt::format("image{}.{}", parts.image_counter, extension);
  parts.media_by_digest.emplace(key, name);
  add_package_part(parts, "xl/media/" + name, bytes, "");
  return name;
}

std::string unique_kept_part_name(KeptPartNames& names, std::string_view wanted) {
  static constexpr std::string_view kNamedByOthers[] = {
      "customxml/",     "customui/",       "docprops/custom.xml", "xl/externallinks/",
      "xl/xmlmaps.xml", "xl/querytables/", "xl/ctrlprops/",       "xl/connections.xml",
      "xl/embeddings/", "xl/activex/",     "xl/webextensions/",   "xl/printersettings/"};
  const std::string lower = base::ascii_to_lower(wanted);
  std::string_view path = wanted;
  while (path.starts_with('/')) path.remove_prefix(1);
  const std::size_t slash = path.rfind('/');
  const std::string_view folder = slash == std::string_view::npos ? "" : path.substr(0, slash);
  const std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = file.rfind('.');
  const std::string_view extension = dot == std::string_view::npos ? "" : file.substr(dot);
  std::string stem = "kept";
  if (std::any_of(std::begin(kNamedByOthers), std::end(kNamedByOthers),
                  [&](std::string_view p) { return lower.starts_with(p); })) {
    if (names.used.insert(lower).second) return std::string(wanted);
    stem = std::string(file.substr(0, dot)) + "_";
  }
  while (true) {
    if (names.counter < UINT32_MAX) ++names.counter;
    std::string candidate = fmt::format("{}{}{}", stem, names.counter, extension);
    if (!folder.empty()) candidate = std::string(folder) + "/" + candidate;
    if (names.used.insert(base::ascii_to_lower(candidate)).second || names.counter == UINT32_MAX)
      return candidate;
  }
}

std::string percent_encode_path_segment(std::string_view text) {
  static constexpr std::string_view kKept = "!$&'()*+,-.;=@_~";
  std::string out;
  for (const char ch : text) {
    const auto u = static_cast<unsigned char>(ch);
    if (u >= 0x80 || (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
        kKept.find(ch) != std::string_view::npos)
      out += ch;
    else
      out += fmt::format("%{:02X}", u);
  }
  return out;
}

}  // namespace tabulorix::xlsx
