#pragma once
// The platform's services, each optional: the interface checks a service before it calls it and
// takes another road when it is absent. Start-up fills the record; tests pass fakes.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tabulorix::interface {

struct ClipboardImage {
  std::vector<std::uint8_t> pixels;  // RGBA, row by row from the top
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct PrintJobSettings {
  std::string printer;
  std::uint32_t copies = 1;
  bool two_sided = false;
  bool grayscale = false;
};

struct IncomingFile {
  std::string name;
  std::vector<std::uint8_t> bytes;
};
struct IncomingFiles {
  std::mutex mutex;
  std::vector<IncomingFile> files;
};

struct PlatformHooks {
  std::function<void()> discover_printers;  // 0
  // Starts the job; the returned poll answers (submitted, receipt or error) once it is known.
  std::function<std::function<std::optional<std::pair<bool, std::string>>()>(
      std::vector<std::uint8_t>, PrintJobSettings)>
      submit_print;                                                                       // 1
  std::function<std::optional<std::string>()> choose_open_file;                           // 2
  std::function<std::optional<std::string>(const std::string&)> choose_save_file;         // 3
  std::function<std::optional<std::string>()> choose_picture;                             // 4
  std::function<void(std::shared_ptr<std::optional<std::string>>)> choose_picture_async;  // 5
  std::function<void(const std::string&)> open_link;                                      // 6
  std::function<std::expected<void, std::string>(const std::string& html, const std::string& text)>
      clipboard_write_html;                                                            // 7
  std::function<std::optional<std::string>()> clipboard_read_html;                     // 8
  std::function<std::optional<std::string>()> clipboard_read_text;                     // 9
  std::function<std::optional<ClipboardImage>()> clipboard_read_image;                 // 10
  std::function<void(const std::string& name, std::vector<std::uint8_t>)> save_bytes;  // 11
  std::function<void()> choose_open_file_async;                                        // 12
  std::function<void(std::vector<std::uint8_t>)> print_pdf;                            // 13
  std::shared_ptr<IncomingFiles> incoming_files;                                       // 14
};

}  // namespace tabulorix::interface
